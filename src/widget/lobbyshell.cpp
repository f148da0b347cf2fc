/*
 * Handles the events that end or restart the program from outside the lobby window. A kick and
 * three live events all run into raiseFatal, which passes on the first of them as signal_fatal
 * with the text to show. A refresh order takes another path: slot_receiveRefreshApp checks its
 * sender, waits, and then has the lesson re-entered or the program restarted. A restart means
 * leaving the event loop with kRestartExitCode. The rules for closing and logging out depend on
 * their arguments alone.
 */
#include "widget/lobbyshell.h"

#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "biz/im/agora/agoraimsdk.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/logeventmgr.h"
#include "mgr/message/memberordercheck.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "utility/translatelanguage.h"

#include <QApplication>
#include <QTimer>
#include <QtDebug>

namespace {
const char* const kForceOffline = ZoLiveEvent::UserForceOffline;
const char* const kEngineInitFail = ZoLiveEvent::EngineInitFail;
const char* const kNetworkDisconnect = ZoLiveEvent::UserNetworkDisconnect;

// The payload of the lobby's live events is a text; anything else reads as an empty one.
QString payloadText(const KxAny& data)
{
    // Only a QString counts as a text. A number, for example, is logged and gives an empty string,
    // while an event without a payload gives one silently.
    if (data.type() == typeid(QString))
        return kxAnyCast<QString>(data);
    if (!data.isEmpty())
        qWarning("live event payload is not a text");
    return QString();
}
} // namespace

LobbyShell::CloseButtonAction LobbyShell::closeButtonAction(int remember, int quit)
{
    // The remembered choice is looked at only when remember is 1: (0, 1) asks, (1, 1) quits and
    // (1, 0) minimises.
    if (remember != 1)
        return CloseButtonAction::AskQuitDialog;
    return quit == 1 ? CloseButtonAction::Quit : CloseButtonAction::Minimise;
}

bool LobbyShell::acceptsClose(bool trayIconVisible)
{
    return !trayIconVisible;
}

bool LobbyShell::logoutAllowed(bool lessonOpen)
{
    return !lessonOpen;
}

LobbyShell::LobbyShell(QObject* parent)
    : QObject(parent)
{
    connect(
        Singleton<AgoraIMSdk>::instance(), &AgoraIMSdk::signal_onKicked, this, &LobbyShell::slot_onKicked);
    connect(Singleton<SendAndReceiveMsg>::instance(), &SendAndReceiveMsg::signal_receiveRefreshApp, this,
        &LobbyShell::slot_receiveRefreshApp);
    ZoLiveUtils* live = ZoLiveUtils::instance();
    // The dispatcher is handed this object's pointer, so each handler registered here needs its
    // matching removal in the destructor, with the same event, method and object.
    live->registEventHandle(QLatin1String(kForceOffline), &LobbyShell::onUserForceOffline, this);
    live->registEventHandle(QLatin1String(kEngineInitFail), &LobbyShell::onEngineInitFail, this);
    live->registEventHandle(QLatin1String(kNetworkDisconnect), &LobbyShell::onUserNetworkDisconnect, this);
}

LobbyShell::~LobbyShell()
{
    // At process exit the dispatcher may already be gone.
    if (!ZoLiveUtils::exists())
        return;
    ZoLiveUtils* live = ZoLiveUtils::instance();
    live->removeEventHandle(QLatin1String(kForceOffline), &LobbyShell::onUserForceOffline, this);
    live->removeEventHandle(QLatin1String(kEngineInitFail), &LobbyShell::onEngineInitFail, this);
    live->removeEventHandle(QLatin1String(kNetworkDisconnect), &LobbyShell::onUserNetworkDisconnect, this);
}

void LobbyShell::logLoginOkEvent()
{
    qInfo("logLoginOkEvent");
    LogEventEntity event;
    event.type = Singleton<LogEventMgr>::instance()->getEventType();
    event.key = QStringLiteral("user/login");
    event.value = QStringLiteral("1");
    // The handle deletes itself when the request ends.
    Singleton<StudentApis>::instance()->logEvent(nullptr, {event});
}

void LobbyShell::exitForRestart()
{
    qInfo("<AppRestart> exit with %d", kRestartExitCode);
    // This only asks the event loop to end: the call returns, the functions above it finish, and
    // exec then hands the code to its caller.
    QCoreApplication::exit(kRestartExitCode);
}

void LobbyShell::slot_onKicked()
{
    // The same text as for UserForceOffline. If both reports come for one sign-in elsewhere,
    // raiseFatal lets only the first through.
    raiseFatal("kicked", Translatelanguage::instance()->getText(QStringLiteral("loginedonanotherdevice")));
}

void LobbyShell::onUserForceOffline(const QString& eventType, const KxAny& data)
{
    Q_UNUSED(eventType)
    Q_UNUSED(data)
    raiseFatal(
        kForceOffline, Translatelanguage::instance()->getText(QStringLiteral("loginedonanotherdevice")));
}

void LobbyShell::onEngineInitFail(const QString& eventType, const KxAny& data)
{
    // The text is empty when the payload is not a string; the log line in raiseFatal still names
    // the cause.
    Q_UNUSED(eventType)
    raiseFatal(kEngineInitFail, payloadText(data));
}

void LobbyShell::onUserNetworkDisconnect(const QString& eventType, const KxAny& data)
{
    Q_UNUSED(eventType)
    Q_UNUSED(data)
    raiseFatal(kNetworkDisconnect, QStringLiteral("network disconnected!"));
}

void LobbyShell::raiseFatal(const char* cause, const QString& text)
{
    if (m_fatalRaised) {
        // One box and one exit: the first cause already ends the process.
        qWarning("lobby: %s while the process is already ending", cause);
        return;
    }
    // Set before the signal goes out: a receiver that opens a message box runs an event loop of
    // its own, in which a second cause can arrive and must find the flag set. Nothing here resets
    // it.
    m_fatalRaised = true;
    qCritical("lobby: %s, the program restarts", cause);
    // This only reports the cause; showing the text and ending the process are left to the
    // receiver of the signal.
    emit signal_fatal(text);
}

void LobbyShell::slot_receiveRefreshApp(const ImMsgInfo& info, const RefreshApp& data)
{
    // Only the server or the lesson's teacher may make this program re-enter or restart.
    if (!MemberOrderCheck::mayObey(info, data.uid, "RefreshApp")) {
        qInfo("RefreshApp ignored, type:%d", data.type);
        return;
    }
    qInfo("RefreshApp type:%d, in %d ms", data.type, m_refreshDelayMs);
    switch (data.type) {
    case kRefreshReEnter:
        // Bound to this object: dropped when the lobby goes first.
        QTimer::singleShot(m_refreshDelayMs, this,
            [] { Singleton<SignalQueueMgr>::instance()->signalLogoutMqttToReEnterClassroom(); });
        break;
    case kRefreshRestart:
        // Bound to this object as well, so a lobby that goes during the delay cancels the restart.
        QTimer::singleShot(m_refreshDelayMs, this, &LobbyShell::slot_restartApp);
        break;
    // An unknown type has been logged above and has no other effect.
    default:
        break;
    }
}

void LobbyShell::slot_restartApp()
{
    qInfo("<AppRestart> slot_restartApp");
    // Closing comes first, while the event loop still runs and the windows can handle their close
    // events. A window may refuse, which makes closeAllWindows return false; the exit follows
    // either way, so a refusal does not hold up the restart.
    QApplication::closeAllWindows();
    exitForRestart();
}
