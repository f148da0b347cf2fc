/*
 * Turns a termination signal into an orderly quit on the event loop. onSignal closes the classroom
 * windows first, because their closing can put messages in the queue, then starts the clock and
 * hands over to quitWhenSent. That method calls itself again through a timer until nothing is left
 * to send or the wait is used up. Only then are the live engine released and the application quit.
 */
#include "widget/apptermination.h"

#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/actionlog.h"
#include "mgr/singleton.h"
#include "platform/terminationsignals.h"
#include "utility/widget/widgetquit.h"
#include "widget/widgetclassroom.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

namespace {
constexpr int kPollMs = 50;

bool mqttStillSending()
{
    // Asked before instance(), so that a program without the messaging client just counts as
    // having nothing to send.
    if (!Singleton<MqttImSdk>::exists())
        return false;
    const MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    return mqtt->sendsInFlight() > 0 || mqtt->sendsQueued() > 0;
}
} // namespace

std::unique_ptr<TerminationSignals> AppTermination::catchSignals(AppTermination* answer)
{
    auto termination = std::make_unique<TerminationSignals>(kExitDeadlineMs);
    QObject::connect(
        termination.get(), &TerminationSignals::signal_received, answer, &AppTermination::onSignal);
    return termination;
}

void AppTermination::onSignal(int signo)
{
    const QString name = TerminationSignals::nameOf(signo);
    if (m_ending) {
        qWarning().noquote() << QStringLiteral("received %1 while already ending: ignored").arg(name);
        return;
    }
    // Set before any window closes, so a second signal arriving during the closing is already
    // ignored; nothing here resets it.
    m_ending = true;
    qWarning().noquote() << QStringLiteral("received %1: leaving the lesson and quitting").arg(name);
    ActionLog::instance()->NormalInfo(
        QStringLiteral("app_signal_quit"), QStringLiteral("{signal:%1}").arg(name));
    QList<QPointer<WidgetClassRoom>> rooms;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* room = qobject_cast<WidgetClassRoom*>(window))
            rooms.append(room);
    }
    for (const QPointer<WidgetClassRoom>& room : qAsConst(rooms)) {
        if (room) // closing one may have deleted another
            room->close();
    }
    qInfo("%d classroom window(s) closed", int(rooms.size()));
    m_clock.start();
    quitWhenSent();
}

void AppTermination::quitWhenSent()
{
    if (mqttStillSending()) {
        // Polling by timer keeps the event loop running between checks. The limit is tested only
        // at a poll: one at 990 ms still waits another 50 ms, so the quit comes at about 1040 ms,
        // inside the 1500 ms deadline.
        if (m_clock.elapsed() < kFlushWaitMs) {
            QTimer::singleShot(kPollMs, this, &AppTermination::quitWhenSent);
            return;
        }
        qWarning("messages still on their way to the broker after %d ms: quitting anyway", kFlushWaitMs);
    }
    WidgetQuit::releaseLiveEngine();
    qInfo("application quit (signal)");
    QCoreApplication::quit();
}
