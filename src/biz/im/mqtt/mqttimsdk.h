#pragma once

#include <MQTTAsync.h>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct MqttClientContext;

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
// line; the others are parsed once there and handed on with their parsed envelope. Publishes beyond
// the window of messages in flight wait in the client's own queue; each completion (on the
// library's thread) hands the next one to the library. The token a send returns is the client's own.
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

signals:
    // envelope: the text's top-level JSON object (empty when the text is not one).
    void signal_messageArrived(QString strMsg, QJsonObject envelope);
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
    void signalMessageArrived(QString strMsg, QJsonObject envelope);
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
    void slot_messageArrived(QString strMsg, QJsonObject envelope);
    void slot_messageDelivered(int token);
    void slot_connectionLost(QString lostCause);
    void slot_channelUserJoined(QString uid);
    void slot_channelUserLeaved(QString uid);

private:
    void loginImpl();
    // Makes the library client for m_clientId with a fresh callback context.
    void createClient();
    // Destroys the library client; its callbacks reach nobody from here on.
    void releaseClient();
    void subscribe(const QString& topic);
    void unsubscribe(const QString& topic);
    void topicRequest(const QString& topic, bool subscribing);
    QString buildPresence(int type) const;
    void sendPresence(const QString& topic, int type);
    // Reports every waiting and unfinished publish of context as failed (the connection is gone).
    void failAllSends(MqttClientContext* context, int errCode, const QString& errMsg);
    QString flagsText() const;
    void connectInternalSignals();

    MQTTAsync m_client = nullptr;
    QByteArray m_clientId;
    bool m_hasConnected = false; // the current library client has been connected
    PresenceBuilder m_presenceBuilder;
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
};
