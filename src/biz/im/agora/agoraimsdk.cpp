/*
 * Connects the signalling SDK with the rest of the program: calls go through the login, channel
 * and message managers to the SDK, and its callbacks come back through them, or directly, as
 * signals of this object. init() has to run first, since it obtains the SDK, registers this object
 * for callbacks and starts the thread that runs the network loop. The callbacks arrive on that
 * thread, so state the managers share with it has a lock of its own. stop() ends the loop and is
 * called by the destructor too.
 */
#include "biz/im/agora/agoraimsdk.h"

#include "biz/im/agora/agoraimchannelmgr.h"
#include "biz/im/agora/agoraloginmgr.h"
#include "biz/im/agora/agoramsgmgr.h"
#include "biz/im/imserverconfig.h"
#include "biz/im/imtext.h"

#include <QDebug>
#include <QMetaObject>
#include <QMetaType>

namespace {
// A text from the SDK, read as UTF-8 up to its NUL.
QString sdkText(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

AgoraIMSdk::AgoraIMSdk()
    : m_networkThread(this)
    , m_loginMgr(std::make_unique<AgoraLoginMgr>(this))
    , m_channelMgr(std::make_unique<AgoraIMChannelMgr>(this))
    , m_msgMgr(std::make_unique<AgoraMsgMgr>(this))
{
    // A queued connection copies its arguments by type name, and signal_onLoginSuccess declares
    // uint32_t, so that spelling has to be registered.
    qRegisterMetaType<uint32_t>("uint32_t");
}

AgoraIMSdk::~AgoraIMSdk()
{
    // The loop must end and its thread be joined before the SDK and the managers it calls go away.
    stop();
    // Members are destroyed in reverse order of declaration, which would take the managers away
    // before the SDK; the explicit reset lets the SDK go first.
    m_sdk.reset();
}

// May run twice, once by an explicit call and again from the destructor; the second time the
// thread is no longer running and the wait is skipped. m_sdk stays set, so a later init() returns
// early and does not start the loop again.
void AgoraIMSdk::stop()
{
    if (m_sdk) {
        // Callbacks are detached first, then the loop is told to end, and only then is the thread
        // awaited: wait() has no time limit here and returns once runNetworkThread() does.
        m_sdk->registerCallback(nullptr);
        m_sdk->stop();
    }
    if (m_networkThread.isRunning()) {
        qInfo().noquote() << "stopping the signalling network thread";
        m_networkThread.wait();
    }
}

void AgoraIMSdk::init()
{
    qInfo().noquote() << "init";
    qWarning().noquote() << "initAgora";
    // A failed attempt leaves m_sdk null, so init() can be called again after one; after a success
    // it does nothing more.
    if (m_sdk) {
        qCritical().noquote() << "agoraAPI is already inited";
        return;
    }
    m_appId = ImServerConfig::appId().toUtf8();
    const QByteArray serverUri = ImServerConfig::signalServerUri().toUtf8();
    qInfo().noquote() << "signalling server:" << (serverUri.isEmpty() ? QByteArray("(none)") : serverUri);
    m_sdk.reset(
        agora_sdk_win::getAgoraSDKInstanceWin(m_appId.constData(), m_appId.size(), serverUri.constData()));
    if (!m_sdk) {
        // Without signalling the lesson still runs on the other transports.
        qCritical().noquote()
            << "getAgoraSDKInstanceWin failed; signalling is unavailable (check the application id"
            << "and the signalling server" << serverUri << ")";
        return;
    }
    // Callback and size limit are set before the thread starts, so the loop's first events already
    // find a receiver and the limit in place.
    m_sdk->registerCallback(this);
    m_sdk->setMaxReceivedBytes(unsigned(ImServerConfig::maxMessageBytes()));
    m_networkThread.start(QThread::InheritPriority);
    qWarning().noquote() << "initAgora ok";
}

void AgoraIMSdk::login(const QString& uid, const QString& token)
{
    if (!m_sdk) {
        qCritical().noquote() << "login: the signalling SDK is not available";
        // Queued, so that signal_onLoginFailed is emitted after login() has returned, from the
        // event loop of this object's thread; with this as context the call is dropped if the
        // object is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { m_loginMgr->onLoginFailed(-1); }, Qt::QueuedConnection);
        return;
    }
    m_loginMgr->login(uid, token);
}

void AgoraIMSdk::logout()
{
    if (!m_sdk) {
        qCritical().noquote() << "logout: the signalling SDK is not available";
        return;
    }
    m_loginMgr->logout();
}

void AgoraIMSdk::joinChannel(const QString& channelId)
{
    if (!m_sdk) {
        qCritical().noquote() << "joinChannel: the signalling SDK is not available";
        return;
    }
    m_channelMgr->joinChannel(channelId);
}

void AgoraIMSdk::leaveChannel()
{
    // No SDK check is needed: the manager makes its own, and with no channel joined it returns
    // before reaching the SDK.
    m_channelMgr->leaveChannel();
}

bool AgoraIMSdk::isInChannel() const
{
    return m_channelMgr->isInChannel();
}

QString AgoraIMSdk::getChannelId() const
{
    return m_channelMgr->getChannelId();
}

QString AgoraIMSdk::sendChannelMsg(const QString& text)
{
    return m_msgMgr->sendChannelMsg(text);
}

QString AgoraIMSdk::sendPeerMsg(const QString& peerId, const QString& text)
{
    // AgoraMsgMgr::sendPeerMsg uses the SDK pointer at once, unlike sendChannelMsg, which tests it
    // itself, so this check has to come first.
    if (!m_sdk) {
        qCritical().noquote() << "sendPeerMsg: the signalling SDK is not available";
        return QString();
    }
    return m_msgMgr->sendPeerMsg(peerId, text);
}

bool AgoraIMSdk::reSendChannelMsg(const QString& msgId)
{
    return m_msgMgr->reSendChannelMsg(msgId);
}

bool AgoraIMSdk::getSentMsg(const QString& msgId, AgoraMsgRecord& record) const
{
    return m_msgMgr->getSentMsg(msgId, record);
}

void AgoraIMSdk::removeSentMsg(const QString& msgId)
{
    m_msgMgr->removeSentMsg(msgId);
}

void AgoraIMSdk::clearSentMsgs()
{
    m_msgMgr->clearSentMsgs();
}

// Body of AgoraNetworkThread: it blocks for as long as runNetworkLoop() runs, and its return ends
// the thread and releases the wait() in stop().
void AgoraIMSdk::runNetworkThread()
{
    qInfo().noquote() << "begin runAgoraNetworkThread";
    if (m_sdk)
        m_sdk->runNetworkLoop();
    qInfo().noquote() << "end runAgoraNetworkThread";
}

// ---- SDK callbacks (network thread) ----

void AgoraIMSdk::onReconnecting(unsigned int nretry)
{
    qCritical().noquote() << QStringLiteral("onReconnecting nretry:%1").arg(nretry);
    m_loginMgr->onReconnecting(nretry);
}

void AgoraIMSdk::onReconnected(int fd)
{
    qWarning().noquote() << QStringLiteral("onReconnected fd:%1").arg(fd);
    m_loginMgr->onReconnected(fd);
}

void AgoraIMSdk::onLoginSuccess(unsigned int uid, int fd)
{
    qWarning().noquote() << QStringLiteral("onLoginSuccess uid:%1, fd:%2").arg(uid).arg(fd);
    m_loginMgr->onLoginSuccess(uid, fd);
}

void AgoraIMSdk::onLogout(int ecode)
{
    qWarning().noquote() << QStringLiteral("onLogout ecode:%1").arg(ecode);
    m_loginMgr->onLogout(ecode);
}

void AgoraIMSdk::onLoginFailed(int ecode)
{
    qCritical().noquote() << QStringLiteral("onLoginFailed ecode:%1").arg(ecode);
    m_loginMgr->onLoginFailed(ecode);
}

void AgoraIMSdk::onChannelJoined(const char* channelId, unsigned int)
{
    // A null id would turn into an empty string, which m_channelId uses for not being in a
    // channel.
    if (!channelId) {
        qCritical().noquote() << "channleId is null";
        return;
    }
    qInfo().noquote() << QStringLiteral("onChannelJoined, channelId:%1").arg(sdkText(channelId));
    m_channelMgr->onChannelJoined(sdkText(channelId));
}

void AgoraIMSdk::onChannelJoinFailed(const char* channelId, unsigned int, int ecode)
{
    if (!channelId) {
        qCritical().noquote() << "channleId is null";
        return;
    }
    qInfo()
        << QStringLiteral("onChannelJoinFailed, channelId:%1, ecode:%2").arg(sdkText(channelId)).arg(ecode);
    m_channelMgr->onChannelJoinFailed(sdkText(channelId), ecode);
}

void AgoraIMSdk::onChannelLeaved(const char* channelId, unsigned int, int ecode)
{
    if (!channelId) {
        qCritical().noquote() << "channleId is null";
        return;
    }
    qInfo().noquote()
        << QStringLiteral("onChannelLeaved, channelId:%1, ecode:%2").arg(sdkText(channelId)).arg(ecode);
    m_channelMgr->onChannelLeaved(sdkText(channelId), ecode);
}

void AgoraIMSdk::onChannelUserJoined(const char* account, unsigned int, unsigned int)
{
    if (!account) {
        qCritical().noquote() << "account is null";
        return;
    }
    qInfo().noquote() << QStringLiteral("onChannelUserJoined, uid:%1").arg(ImText::cut(sdkText(account)));
    m_channelMgr->onChannelUserJoined(sdkText(account));
}

void AgoraIMSdk::onChannelUserLeaved(const char* account, unsigned int, unsigned int)
{
    if (!account) {
        qCritical().noquote() << "account is null";
        return;
    }
    qInfo().noquote() << QStringLiteral("onChannelUserLeaved, uid:%1").arg(ImText::cut(sdkText(account)));
    m_channelMgr->onChannelUserLeaved(sdkText(account));
}

void AgoraIMSdk::onMessageSendError(const char* messageId, unsigned int, int ecode)
{
    if (!messageId)
        return;
    qCritical().noquote()
        << QStringLiteral("onMessageSendError msgID:%1, ecode:%2").arg(sdkText(messageId)).arg(ecode);
    // The record of the message is left alone: AgoraMsgMgr keeps its records without a lock for
    // the GUI thread, and this runs on the network thread. A receiver there can use the id with
    // reSendChannelMsg() or removeSentMsg().
    emit signal_onMessageSendError(sdkText(messageId), ecode);
}

void AgoraIMSdk::onMessageSendSuccess(const char* messageId, unsigned int)
{
    if (!messageId)
        return;
    qInfo().noquote() << QStringLiteral("onMessageSendSuccess msgID:%1").arg(sdkText(messageId));
    emit signal_onMessageSendSuccess(sdkText(messageId));
}

void AgoraIMSdk::onMessageInstantReceive(
    const char* account, unsigned int, unsigned int, const char* msg, unsigned int)
{
    if (!account || !msg)
        return;
    qInfo().noquote() << QStringLiteral("onMessageInstantReceive uid:%1, msg:%2")
                             .arg(ImText::cut(sdkText(account)), ImText::cut(sdkText(msg)));
    m_msgMgr->onMessagePeerReceive(sdkText(account), sdkText(msg));
}

void AgoraIMSdk::onMessageChannelReceive(const char* channelId, unsigned int, const char* account,
    unsigned int, unsigned int, const char* msg, unsigned int)
{
    if (!channelId || !account || !msg)
        return;
    const QString text = sdkText(msg);
    qInfo().noquote() << QStringLiteral("onMessageChannelReceive channelID:%1, uid:%2, msg:%3")
                             .arg(sdkText(channelId), ImText::cut(sdkText(account)), ImText::cut(text));
    // Channel messages are signalled from here, peer messages through AgoraMsgMgr. The signal
    // carries the whole text, while the log line gets what ImText::cut returns.
    emit signal_onMessageChannelReceive(sdkText(channelId), sdkText(account), text);
}

void AgoraIMSdk::onLog(const char* text, unsigned int)
{
    if (!text)
        return;
    qDebug().noquote() << QStringLiteral("agora im log:%1").arg(ImText::cut(sdkText(text)));
}

// Ends in the log without a signal; login, channel and message failures reach receivers through
// their own callbacks.
void AgoraIMSdk::onError(const char* name, unsigned int, int ecode, const char* desc, unsigned int)
{
    if (!name || !desc) {
        qCritical().noquote() << "onError";
        return;
    }
    qCritical().noquote() << QStringLiteral("agora:onError, name:%1, ecode:%2, desc:%3")
                                 .arg(sdkText(name))
                                 .arg(ecode)
                                 .arg(ImText::cut(sdkText(desc)));
}
