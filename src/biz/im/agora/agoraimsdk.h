#pragma once

#include "biz/im/agora/agoramsgrecord.h"
#include "biz/im/agora/agoranetworkthread.h"
#include "biz/im/agora/sdk/agorasigsdk.h"
#include "mgr/singletonmgrbase.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class AgoraLoginMgr;
class AgoraIMChannelMgr;
class AgoraMsgMgr;

// The signalling transport: logs in with the lesson's signalling key, joins the lesson's channel,
// sends channel and peer messages under message ids of its own and keeps a record of each until the
// service confirms it. The SDK's callbacks arrive on its network thread and become the signals
// below; GUI-thread receivers get them queued.
//
// Without a usable SDK (bad configuration) every operation logs its failure and does nothing; a
// login reports signal_onLoginFailed.
class AgoraIMSdk : public SingletonMgrBase, public agora_sdk_win::ICallBack
{
    Q_OBJECT
public:
    AgoraIMSdk();
    ~AgoraIMSdk() override;

    // Obtains the SDK instance (once) and starts its network loop.
    void init() override;

    void login(const QString& uid, const QString& token);
    void logout();
    void joinChannel(const QString& channelId);
    void leaveChannel();
    bool isInChannel() const;
    QString getChannelId() const;
    // The message id, or an empty text when not in a channel (nothing is sent then).
    QString sendChannelMsg(const QString& text);
    QString sendPeerMsg(const QString& peerId, const QString& text);
    bool reSendChannelMsg(const QString& msgId);
    bool getSentMsg(const QString& msgId, AgoraMsgRecord& record) const;
    void removeSentMsg(const QString& msgId);
    // Forgets every sent message still kept (those not confirmed, failed ones included): the
    // lesson they were sent in ended. A later report on one of them finds nothing.
    void clearSentMsgs();

    // On the network thread: runs the SDK's loop until the wrapper ends.
    void runNetworkThread();
    // Ends the SDK's network loop and joins its thread (before the process ends; also done by the
    // destructor). Signalling is unavailable afterwards.
    void stop();

    bool hasSdk() const { return m_sdk != nullptr; }
    bool isNetworkThreadRunning() const { return m_networkThread.isRunning(); }
    agora_sdk_win::IAgoraAPI* sdk() const { return m_sdk.get(); }
    QByteArray appId() const { return m_appId; }

    // agora_sdk_win::ICallBack, on the SDK's thread.
    void onReconnecting(unsigned int nretry) override;
    void onReconnected(int fd) override;
    void onLoginSuccess(unsigned int uid, int fd) override;
    void onLogout(int ecode) override;
    void onLoginFailed(int ecode) override;
    void onChannelJoined(const char* channelId, unsigned int channelIdSize) override;
    void onChannelJoinFailed(const char* channelId, unsigned int channelIdSize, int ecode) override;
    void onChannelLeaved(const char* channelId, unsigned int channelIdSize, int ecode) override;
    void onChannelUserJoined(const char* account, unsigned int accountSize, unsigned int uid) override;
    void onChannelUserLeaved(const char* account, unsigned int accountSize, unsigned int uid) override;
    void onMessageSendError(const char* messageId, unsigned int messageIdSize, int ecode) override;
    void onMessageSendSuccess(const char* messageId, unsigned int messageIdSize) override;
    void onMessageInstantReceive(const char* account, unsigned int accountSize, unsigned int uid,
        const char* msg, unsigned int msgSize) override;
    void onMessageChannelReceive(const char* channelId, unsigned int channelIdSize, const char* account,
        unsigned int accountSize, unsigned int uid, const char* msg, unsigned int msgSize) override;
    void onLog(const char* text, unsigned int textSize) override;
    void onError(
        const char* name, unsigned int nameSize, int ecode, const char* desc, unsigned int descSize) override;

signals:
    void signal_onLoginSuccess(uint32_t uid, int fd);
    void signal_onLoginFailed(int ecode);
    void signal_onNormalLogut();
    void signal_onKicked();
    void signal_onDisconnected(int ecode);
    void signal_networkStatusChanged(bool isConnected);
    void signal_onChannelJoined(QString channelId);
    void signal_onChannelJoinFailed(QString channelId, int ecode);
    void signal_onChannelLeaved(QString channelId, int ecode);
    void signal_onChannelUserJoined(QString uid);
    void signal_onChannelUserLeaved(QString uid);
    void signal_onMessageSendError(QString msgId, int ecode);
    void signal_onMessageSendSuccess(QString msgId);
    void signal_onMessageChannelReceive(QString channelId, QString uid, QString msg);
    void signal_onMessagePeerReceive(QString peerId, QString msg);

private:
    std::unique_ptr<agora_sdk_win::IAgoraAPI> m_sdk;
    AgoraNetworkThread m_networkThread;
    std::unique_ptr<AgoraLoginMgr> m_loginMgr;
    std::unique_ptr<AgoraIMChannelMgr> m_channelMgr;
    std::unique_ptr<AgoraMsgMgr> m_msgMgr;
    QByteArray m_appId;
};
