#pragma once

#include "mgr/message/receivedenvelope.h"

#include <MQTTAsync.h>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct MqttClientContext;

// A publish of the client: its token, topic and text; replayable when a member who joins again
// after a broker outage may be sent it once more (the classroom's own messages, not presence).
struct MqttOutgoing
{
    int token = 0;
    QByteArray topic;
    QByteArray payload;
    bool replayable = false;
};

// The MQTT transport of the classroom messages: one Paho asynchronous client per process, logged in
// for one lesson at a time. It subscribes to the lesson's class topic and the user's own peer topic,
// announces itself with presence 111 (and 112 on leaving, also its last will), answers another
// user's 111 with 113, and publishes texts on the class topic, another user's peer topic or the
// server topic.
//
// Library callbacks run on Paho's threads; each only emits one internal signal, which reaches its
// slot queued on the GUI thread, where every field and flag is read and written and every public
// signal is emitted. No call waits for the network. It never reconnects by itself.
//
// A received message larger than im/max_message_bytes is dropped on the library thread with one log
// line; the others are read once there (text, JSON object, header) and handed on as that one
// ReceivedEnvelope. The client itself looks only at what its topics and presence need: a sender
// that is not a valid topic level is dropped, its own presence coming back from the broker is
// dropped, another member's presence is answered. The rest (presence too) goes on to the message
// layer, which filters each copy once (own messages too).
//
// Publishes beyond the window of messages in flight wait in the client's own queue; each completion
// (on the library's thread) hands the next one to the library. The token a send returns is the
// client's own.
//
// When the connection is lost, the broker is away: what was not yet confirmed and everything sent
// until the client has joined the class topic again waits in a bounded queue (kMaxWaitingWhileAway
// messages; a send beyond it is refused with -1) and goes out, in order and under its own token,
// once it has. Receivers drop a repeated uuid, so a message that reached the broker before its
// confirmation was lost does no harm when it goes again. A member whose own relogin comes after
// ours missed what went out meanwhile: while the outage lasts and for kReplayWindowMs after our
// rejoin, the classroom messages sent are kept, and a member who announces its join (presence 111)
// gets them again on its peer topic. A logout or destory() ends the wait; what still waits is then
// reported failed.
//
// The password (the session value of the operator's API) lives in memory only and is never logged.
class MqttImSdk : public QObject
{
    Q_OBJECT
public:
    // Builds the envelope text of a presence message (type 111 to 113) for classId from uid; set by
    // the message layer, which numbers every message of this process.
    using PresenceBuilder = std::function<QString(int type, const QString& classId, const QString& uid)>;

    MqttImSdk();
    ~MqttImSdk() override;

    void setPresenceBuilder(PresenceBuilder builder) { m_presenceBuilder = std::move(builder); }

    // Makes the library client for uid's client id (call destory() first when one exists).
    void init(const QString& uid);
    void destory();
    void login(const QString& classId, const QString& uid, const QString& password);
    // Disconnects; a login waiting for an earlier logout is dropped, and a logout under way is not
    // asked for twice.
    void logout();
    bool isConnected();
    bool isInChannel();
    void joinChannel(const QString& classId, const QString& uid);
    void leaveChannel();
    // The token of the publish (reported again by signal_sendMsgSuccess or signal_sendMsgFailure),
    // or -1 when it was refused at once (no connection, or the library refused it).
    int innerSendMsg(const QString& topic, const QString& text);
    int sendMsg(const QString& text);
    int sendPeerMsg(const QString& dstUid, const QString& text);
    int sendMsgToServer(const QString& text);

    QString classTopic() const;
    QString ownP2pTopic() const;
    QString p2pTopic(const QString& dstUid) const;
    static QString serverTopic();
    static QString clientIdFor(const QString& uid);
    static QString userNameFor(const QString& uid);

    bool isDoingLogin() const { return m_isDoingLogin; }
    bool isDoingLogout() const { return m_isDoingLogout; }
    bool isLoginInFuture() const { return m_isLoginInFuture; }

    // Publishes handed to the library and not yet completed, and those waiting for room.
    int sendsInFlight() const;
    int sendsQueued() const;
    static constexpr int kMaxInflight = 10;
    // Messages waiting for the broker to come back.
    int sendsWaitingWhileAway() const { return int(m_waiting.size()); }
    bool isBrokerAway() const { return m_away; }
    static constexpr int kMaxWaitingWhileAway = 2000;
    static constexpr int kReplayWindowMs = 60000;
    static constexpr int kJoinAnswerIntervalMs = 1000;
    // The bound of the waiting queue (tests make it small).
    void setMaxWaitingWhileAway(int count) { m_maxWaiting = qMax(1, count); }

signals:
    // A message from the client's topics, read once on the library's thread.
    void signal_messageArrived(ReceivedEnvelope envelope);
    void signal_connectionLost(QString lostCause);
    void signal_loginSuccess(QString uid);
    void signal_loginFailure(int errCode, QString errMsg);
    void signal_logoutSuccess(QString uid);
    void signal_logoutFailure(int errCode, QString errMsg);
    void signal_sendMsgSuccess(int token);
    void signal_sendMsgFailure(int token, int errCode, QString errMsg);
    void signal_joinChannelSuccess(QString classId);
    void signal_joinChannelFailure(int errCode, QString errMsg);
    void signal_channelUserJoined(QString uid);
    void signal_channelUserLeaved(QString uid);

    // Internal: emitted from the library's threads, handled by the slot of the same stem.
    void signalLoginSuccess();
    void signalLoginFailure(int errCode, QString errMsg);
    void signalLogoutSuccess();
    void signalLogoutFailure(int errCode, QString errMsg);
    void signalJoinChannelSuccess(QString topic);
    void signalJoinChannelFailure(QString topic, int errCode, QString errMsg);
    void signalLeaveChannelSuccess(QString topic);
    void signalLeaveChannelFailure(QString topic, int errCode, QString errMsg);
    void signalSendMsgSuccess(int token);
    void signalSendMsgFailure(int token, int errCode, QString errMsg);
    void signalMessageArrived(ReceivedEnvelope envelope);
    void signalMessageDelivered(int token);
    void signalConnectionLost(QString lostCause);

private slots:
    void slot_loginSuccess();
    void slot_loginFailure(int errCode, QString errMsg);
    void slot_logoutSuccess();
    void slot_logoutFailure(int errCode, QString errMsg);
    void slot_joinChannelSuccess(QString topic);
    void slot_joinChannelFailure(QString topic, int errCode, QString errMsg);
    void slot_leaveChannelSuccess(QString topic);
    void slot_leaveChannelFailure(QString topic, int errCode, QString errMsg);
    void slot_sendMsgSuccess(int token);
    void slot_sendMsgFailure(int token, int errCode, QString errMsg);
    void slot_messageArrived(ReceivedEnvelope envelope);
    void slot_messageDelivered(int token);
    void slot_connectionLost(QString lostCause);
    void slot_channelUserJoined(QString uid);
    void slot_channelUserLeaved(QString uid);

private:
    void loginImpl();
    // Publishes or, while the broker is away, queues; the token, or -1 when refused.
    int send(const QString& topic, const QString& text, bool replayable);
    // The client's own token for the next publish: 1 .. 0x7fffffff, then 1 again.
    int nextToken();
    // Hands a publish to the window or its queue; false when the library refused it at once.
    bool hand(const MqttOutgoing& message);
    // The broker is away from here on: the unconfirmed publishes of context wait again.
    void beginAway(MqttClientContext* context);
    // The class topic is joined again: the waiting messages go out.
    void flushWaiting();
    // The wait ends without the broker: what waits is reported failed.
    void failWaiting(const QString& reason);
    void keepForReplay(const MqttOutgoing& message);
    // A member announced its join: what it may have missed goes to its peer topic.
    void replayTo(const QString& uid);
    // Makes the library client for m_clientId with a fresh callback context.
    void createClient();
    // Destroys the library client; its callbacks reach nobody from here on.
    void releaseClient();
    void subscribe(const QString& topic);
    void unsubscribe(const QString& topic);
    void topicRequest(const QString& topic, bool subscribing);
    QString buildPresence(int type) const;
    void sendPresence(const QString& topic, int type);
    // uid is in the lesson's member list; a stranger's presence is logged (a few lines a flood).
    bool isLessonMember(const QString& uid);
    // A join (111) is answered only for a member, at most once per kJoinAnswerIntervalMs each.
    bool answersJoinOf(const QString& uid);
    // Reports every waiting and unfinished publish of context as failed (the connection is gone).
    void failAllSends(MqttClientContext* context, int errCode, const QString& errMsg);
    // Takes every waiting and unfinished publish of context, oldest first; their completions, should
    // the library still report any, are ignored.
    std::vector<MqttOutgoing> takeUnsent(MqttClientContext* context);
    QString flagsText() const;
    void connectInternalSignals();

    MQTTAsync m_client = nullptr;
    QByteArray m_clientId;
    bool m_hasConnected = false; // the current library client has been connected
    bool m_connectFailed = false; // a connect of the current library client has failed
    PresenceBuilder m_presenceBuilder;
    QHash<QString, qint64> m_joinAnsweredMs; // per member, when its last join was answered
    qint64 m_strangersIgnored = 0; // presence of non-members, counted
    qint64 m_strangerLoggedMs = 0; // when one was last logged
    int m_lastToken = 0;
    QString m_classId;
    QString m_uid;
    bool m_classTopicSubscribed = false;
    bool m_p2pTopicSubscribed = false;
    bool m_isDoingLogout = false;
    bool m_isLoginInFuture = false;
    bool m_isDoingLogin = false;
    QByteArray m_serverUri;
    QByteArray m_userName;
    QByteArray m_password;

    // The texts handed to the library for the running connect request; replaced only when the
    // next request starts, so a later login cannot pull them from under the library.
    QByteArray m_connectUserName;
    QByteArray m_connectPassword;
    QByteArray m_connectWillTopic;
    QByteArray m_connectWillText;
    QByteArray m_caFile;

    // The callback context of the current client, and those of earlier clients: callbacks still
    // running for a destroyed client find their owner gone and do nothing.
    MqttClientContext* m_context = nullptr;
    std::vector<std::unique_ptr<MqttClientContext>> m_contexts;

    // The broker outage (GUI thread only).
    bool m_away = false;
    QString m_awayClassId; // the lesson the waiting messages belong to
    std::deque<MqttOutgoing> m_waiting;
    int m_maxWaiting = kMaxWaitingWhileAway;
    std::deque<MqttOutgoing> m_replay;
    qint64 m_replayUntilMs = 0; // while not away: the end of the replay window (monotonic clock)
};
