#pragma once

#include "biz/im/agora/sdk/agorasigsdk.h"
#include "biz/im/agora/sdk/signalpacket.h"

#include <MQTTClient.h>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace agora_sdk_win {

// The SDK instance. Operations called by the application only queue a command and wake the
// network loop, which runs the commands in order on its own thread with Paho's synchronous MQTT
// client and reports through the registered callback object. Paho's own thread only hands what it
// receives (messages, acknowledgements, a lost connection) to the loop, which sleeps until a
// command, such an event or a timer is due.
//
// Publishes at QoS 1 wait in the loop's queue while the window of messages in flight (at most the
// broker's receive maximum) is full and go out as acknowledgements return, the messages waiting for
// one topic together in one packet ("msgs"); the loop itself never waits for the network to send. The
// connection speaks MQTT 5 and subscribes with "no local": what a session publishes is not sent back to it
// (Paho's one thread for every synchronous client would otherwise read and acknowledge a whole burst a second
// time).
//
// Topics under the root "nvsig/<application id>":
//   peer/<account>/<sender>         one-to-one messages for an account
//   session/<account>               login notices; an older session of the account ends as kicked
//   presence                        "gone" notices (the last will of every session)
//   channel/<id>/msg/<sender>       channel messages
//   channel/<id>/presence/<sender>  "join", "here" (answer to joins) and "leave" of channel members
//
// The broker's ACL lets an account write only the topics whose last level is its own name (and only
// its own session topic), so the last level is the verified sender: a packet whose "from" names
// another account is dropped with a log line, and every message handed on names its publisher.
class SignalClient final : public IAgoraAPI
{
public:
    // Messages handed to Paho and not yet acknowledged, at most.
    static constexpr int kSendWindow = 32;
    // Messages that wait for room in the window go, when room comes, as one packet with the others
    // waiting for the same topic: at most this many, and this many bytes (far below the size limit
    // a receiver sets, 1 MiB by default). Each is confirmed when the packet is.
    static constexpr int kMaxBatchMessages = 256;
    static constexpr int kMaxBatchBytes = 16 * 1024;
    // Messages kept while the connection is being made again, at most; a send beyond fails at once.
    static constexpr int kMaxWaitingSends = 2000;
    // After a lost connection, channel messages sent within this time are kept and sent again when
    // another member (re)joins the channel: one that came back after this client did has missed them.
    static constexpr std::chrono::seconds kKeepSentAfterLoss {60};
    // Channel members kept; joins beyond are not reported.
    static constexpr int kMaxMembers = 256;
    // How long a "here" answer waits, so that one answers every join of a burst.
    static constexpr std::chrono::milliseconds kHereDelay {100};
    // The first wait between reconnect attempts after the immediate one.
    static constexpr std::chrono::seconds kFirstRetryWait {1};

    SignalClient(const QByteArray& appId, const QByteArray& serverUri);
    ~SignalClient() override;

    // The MQTT client id of an account's signalling connection. The broker admits the account's
    // login only under this id (and no other account under it), so nobody can take the connection
    // over; a second connection of the same login replaces the first.
    static QByteArray clientIdFor(const QString& account);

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
    void setMaxReceivedBytes(unsigned int bytes) override;

    // The number an account is known by when login passes uid 0: the account itself when it is a
    // decimal number that fits, else a 32-bit FNV-1a hash of its UTF-8 bytes.
    static unsigned int accountNumber(const QString& account);

    // The wait before reconnect attempt `attempt` (1 is the first, at once), capped at capSeconds.
    static std::chrono::milliseconds retryWait(int attempt, int capSeconds);

    // For tests: channel members known now (read on the loop's thread only; a snapshot otherwise).
    int memberCount() const { return m_memberCount.load(); }

private:
    struct LoginCommand
    {
        QByteArray appId;
        QString account;
        QByteArray token;
        unsigned int uid = 0;
        int retryIntervalSeconds = 0;
        int retryCount = 0;
    };
    struct LogoutCommand
    {
    };
    struct JoinCommand
    {
        QString channelId;
    };
    struct LeaveCommand
    {
        QString channelId;
    };
    struct SendPeerCommand
    {
        QString account;
        QByteArray text;
        QByteArray messageId;
    };
    struct SendChannelCommand
    {
        QString channelId;
        QByteArray text;
        QByteArray messageId;
    };
    using Command = std::variant<LoginCommand, LogoutCommand, JoinCommand, LeaveCommand, SendPeerCommand,
        SendChannelCommand>;

    // What Paho's thread hands to the loop, tagged with the connection it belongs to.
    struct Arrived
    {
        QString topic;
        QByteArray payload;
    };
    struct Oversized
    {
        QString topic;
        QString sender;
        qint64 bytes = 0;
    };
    struct Delivered
    {
        int token = 0;
    };
    struct Lost
    {
    };
    struct Event
    {
        int connection = 0;
        std::variant<Arrived, Oversized, Delivered, Lost> what;
    };
    // The context of Paho's callbacks for one connection. Paho may still be inside a callback while
    // the client is destroyed: the owner is cleared under the mutex, and the link itself is kept
    // until the SDK instance goes.
    struct Link
    {
        std::mutex mutex;
        SignalClient* owner = nullptr; // guarded by mutex
        int connection = 0;
        unsigned int maxReceivedBytes = 0;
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
    struct Outgoing
    {
        QByteArray topic;
        QByteArray payload; // the packet when it goes alone
        QByteArray messageId; // empty for the SDK's own notices and kept copies
        QString text; // an application's message: its text, which may share a packet
        bool message = false;
    };

    static int onArrived(void* context, char* topicName, int topicLength, MQTTClient_message* message);
    static void onDelivered(void* context, MQTTClient_deliveryToken token);
    static void onLost(void* context, char* cause);
    // Runs on Paho's thread: hands event to the loop unless the link's client is gone.
    static void post(Link* link, Event event);

    void enqueue(Command command);
    void execute(Command& command);
    void handle(Event& event);
    void runTimers();
    std::optional<std::chrono::steady_clock::time_point> nextTimer() const;

    void doLogin(LoginCommand& command);
    void doLogout();
    void doJoin(const QString& channelId);
    void doLeave(const QString& channelId);
    void doSendPeer(const QString& account, const QByteArray& text, const QByteArray& messageId);
    void doSendChannel(const QString& channelId, const QByteArray& text, const QByteArray& messageId);
    // Queues one message (or reports targetError, or another refusal) under messageId.
    void sendMessage(
        const QString& topic, int targetError, const QByteArray& text, const QByteArray& messageId);

    int connectSession(); // MQTT connect code, 0 on success
    bool subscribeChannel(const QString& channelId);
    void handleIncoming(const QString& topic, const QByteArray& payload);
    void handleChannelPresence(const SignalPacket& packet);
    void connectionLost();
    void tryReconnect();
    void endLogin(int code);
    void closeConnection(bool announceLeave);
    void destroyClient();

    // Queues a QoS 1 publish and sends what the window allows.
    void queuePublish(const QString& topic, const QJsonObject& object, const QByteArray& messageId);
    void flushOutbox();
    // Takes the front of the outbox and, when it is a message, the messages waiting behind it for the
    // same topic that fit into one packet with it.
    std::vector<Outgoing> takeNextPacket(QByteArray* payload);
    void failPendingSends(int code);
    // Keeps a channel message just handed to the broker, while within kKeepSentAfterLoss of a loss.
    void keepIfAfterLoss(const Outgoing& message);
    // Sends the kept channel messages again (another member joined).
    void sendKeptAgain();
    void announce(const QString& channelId, const char* op);
    QJsonObject presenceNotice(const char* op) const;
    void addMember(const QString& session, const QString& account, unsigned int uid);
    void removeMember(const QString& session);
    void clearMembers();

    QString topicRoot() const;
    QString channelTopic(const QString& channelId, const char* kind) const;
    // The topic this account publishes on in a channel, and the filter that reads every member's.
    QString ownChannelTopic(const QString& channelId, const char* kind) const;
    QString channelFilter(const QString& channelId, const char* kind) const;

    // Callback helpers: no-ops while no callback object is registered or the loop is stopping.
    ICallBack* callback() const;
    void log(const QString& text) const;
    void error(const char* name, int code, const QString& description) const;

    const QByteArray m_appId;
    const QByteArray m_serverUri;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands; // guarded by m_mutex
    std::deque<Event> m_events; // guarded by m_mutex
    bool m_stopping = false; // guarded by m_mutex
    std::atomic<bool> m_quiet {false};
    std::atomic<ICallBack*> m_callback {nullptr};
    std::atomic<unsigned int> m_maxReceivedBytes {0};
    std::atomic<int> m_memberCount {0};

    // Used by the network loop only.
    MQTTClient m_client = nullptr;
    Link* m_link = nullptr;
    std::vector<std::unique_ptr<Link>> m_links;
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
    QHash<QString, Member> m_members; // by session
    bool m_memberLimitLogged = false;
    std::optional<std::chrono::steady_clock::time_point> m_hereDue;
    int m_sendWindow = kSendWindow; // at most the broker's receive maximum
    std::deque<Outgoing> m_outbox;
    QHash<int, std::vector<Outgoing>> m_inflight; // publish token -> what it carries, until acknowledged
    std::deque<Outgoing> m_keptSends; // channel messages sent since the last lost connection
    std::chrono::steady_clock::time_point m_keepSendsUntil {};
};

} // namespace agora_sdk_win
