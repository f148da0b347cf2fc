#pragma once

#include "biz/im/agora/sdk/agorasigsdk.h"
#include "biz/im/agora/sdk/signalpacket.h"

#include <MQTTClient.h>
#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace agora_sdk_win {

// The SDK instance. Operations called by the application only queue a command; the network loop
// runs the commands in order on its own thread with Paho's synchronous MQTT client (no Paho
// callbacks, so the library does all its work inside the loop's calls) and reports through the
// registered callback object.
//
// Topics under the root "nvsig/<application id>":
//   peer/<account>             one-to-one messages for an account
//   session/<account>          login notices; an older session of the account ends as kicked
//   presence                   "gone" notices (the last will of every session)
//   channel/<id>/msg           channel messages
//   channel/<id>/presence      "join", "here" (answer to a join) and "leave" of channel members
class SignalClient final : public IAgoraAPI
{
public:
    SignalClient(const QByteArray& appId, const QByteArray& serverUri);
    ~SignalClient() override;

    void registerCallback(ICallBack* callback) override;
    void loginWithRetry(const char* appId, unsigned int appIdSize, const char* account,
        unsigned int accountSize, const char* token, unsigned int tokenSize, unsigned int uid,
        const char* deviceId, unsigned int deviceIdSize, int retryIntervalSeconds, int retryCount) override;
    void logout() override;
    void joinChannel(const char* channelId, unsigned int channelIdSize) override;
    void leaveChannel(const char* channelId, unsigned int channelIdSize) override;
    void sendInstantMessage(const char* account, unsigned int accountSize, unsigned int uid, const char* msg,
        unsigned int msgSize, const char* messageId, unsigned int messageIdSize) override;
    void sendChannelMessage(const char* channelId, unsigned int channelIdSize, const char* msg,
        unsigned int msgSize, const char* messageId, unsigned int messageIdSize) override;
    void runNetworkLoop() override;
    void stop() override;

    // The number an account is known by when login passes uid 0: the account itself when it is a
    // decimal number that fits, else a 32-bit FNV-1a hash of its UTF-8 bytes.
    static unsigned int accountNumber(const QString& account);

private:
    enum class CommandKind
    {
        Login,
        Logout,
        Join,
        Leave,
        SendPeer,
        SendChannel,
    };
    struct Command
    {
        CommandKind kind = CommandKind::Logout;
        QByteArray first; // app id, channel id or peer account
        QByteArray second; // account or message text
        QByteArray third; // token or message id
        unsigned int uid = 0;
        int retryIntervalSeconds = 0;
        int retryCount = 0;
    };
    enum class State
    {
        LoggedOut,
        LoggedIn,
        Reconnecting,
    };
    struct Member
    {
        QString account;
        unsigned int uid = 0;
    };

    void enqueue(Command command);
    void execute(const Command& command);
    void doLogin(const Command& command);
    void doLogout();
    void doJoin(const QString& channelId);
    void doLeave(const QString& channelId);
    void doSendPeer(const QString& account, const QByteArray& text, const QByteArray& messageId);
    void doSendChannel(const QString& channelId, const QByteArray& text, const QByteArray& messageId);
    // Publishes one message (or reports targetError, or another refusal) under messageId.
    void sendMessage(
        const QString& topic, int targetError, const QByteArray& text, const QByteArray& messageId);

    int connectSession(); // MQTT connect code, 0 on success
    bool subscribeChannel(const QString& channelId);
    void pump();
    void handleIncoming(const QString& topic, const QByteArray& payload);
    void handleChannelPresence(const SignalPacket& packet);
    void checkCompletedSends();
    void failPendingSends(int code);
    void connectionLost();
    void tryReconnect();
    void endLogin(int code);
    void closeConnection(bool announceLeave);
    int publish(const QString& topic, const QJsonObject& object, int qos, int* token);
    void announce(const QString& channelId, const char* op);
    void addMember(const QString& session, const QString& account, unsigned int uid);

    QString topicRoot() const;
    QString channelTopic(const QString& channelId, const char* kind) const;

    // Callback helpers: no-ops while no callback object is registered or the loop is stopping.
    ICallBack* callback() const;
    void log(const QString& text) const;
    void error(const char* name, int code, const QString& description) const;

    const QByteArray m_appId;
    const QByteArray m_serverUri;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands; // guarded by m_mutex
    bool m_stopping = false; // guarded by m_mutex
    std::atomic<bool> m_quiet {false};
    std::atomic<ICallBack*> m_callback {nullptr};

    // Used by the network loop only.
    MQTTClient m_client = nullptr;
    State m_state = State::LoggedOut;
    QString m_account;
    unsigned int m_uid = 0;
    QByteArray m_token;
    QString m_session;
    int m_retryIntervalSeconds = 0;
    int m_retryCount = 0;
    int m_retriesDone = 0;
    std::chrono::steady_clock::time_point m_nextRetry;
    int m_connectionNumber = 0;
    QString m_channel;
    QMap<QString, Member> m_members; // by session
    QMap<int, QByteArray> m_pendingSends; // publish token -> message id
};

} // namespace agora_sdk_win
