#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class QWebSocket;

// One session with the Janus media server over its WebSocket API ("janus-protocol"): creates the
// session, attaches plugin handles, sends requests and hands back their replies, routes the
// server's unsolicited events to their handles and keeps the session alive. Every request has a
// bounded wait for its reply; a connection that closes, or a server that stops answering
// keepalives, ends the session with signal_connectionLost. Lives on one thread (the channel's).
class JanusClient : public QObject
{
    Q_OBJECT
public:
    // A request's final reply: the server's whole message ("success", "event" or "error"). On a
    // time-out or a lost connection an "error" message is made up here with code -1.
    using Reply = std::function<void(const QJsonObject& message)>;

    struct Settings
    {
        int keepaliveMs = 4000; // below the server's session time-out
        int replyTimeoutMs = 10000;
        int connectTimeoutMs = 8000;
        int silenceLimitMs = 9000; // nothing at all from the server for this long: the session is lost
        qint64 maxMessageBytes = 1 << 20;
    };

    explicit JanusClient(QObject* parent = nullptr);
    ~JanusClient() override;

    void setSettings(const Settings& settings) { m_settings = settings; }
    // The credential every request carries from now on ("token"; empty: none).
    void setToken(const QString& token) { m_token = token; }

    // Connects and creates a session: signal_sessionReady, or signal_connectionLost on failure.
    void open(const QUrl& url);
    // Destroys the session (when one exists) and closes the connection. No signal follows.
    void close();
    bool isReady() const { return m_sessionId != 0; }
    // The local address of the connection to the server (null before it is connected).
    QString localAddress() const;

    // Attaches a plugin handle; done gets the handle id, or 0 and the reason.
    void attach(const QString& plugin, std::function<void(qint64 handle, const QString& error)> done);
    // Sends a plugin request (with an SDP when jsep is not empty). reply gets the final answer:
    // the synchronous "success", the asynchronous "event" carrying this transaction, or "error".
    void message(qint64 handle, const QJsonObject& body, const QJsonObject& jsep, Reply reply);
    // Hands one local ICE candidate to the server; an empty candidate says gathering completed.
    void trickle(qint64 handle, int mlineIndex, const QString& candidate);
    // Detaches a handle; its events stop.
    void detach(qint64 handle);

    // Reads the plugin error of an answer: its code (0 when the answer is no error) and reason.
    static int errorCode(const QJsonObject& message, QString* reason = nullptr);

signals:
    void signal_sessionReady();
    void signal_connectionLost(const QString& reason);
    // The server itself answered the session's creation with a refusal (403: no valid credential);
    // the connection is closed and no other signal follows.
    void signal_sessionRefused(int code, const QString& reason);
    // An event of the server for one handle that answers no request of ours: plugin data (may be
    // empty) with its SDP, or a core event ("webrtcup", "hangup", "media", "slowlink", "detached").
    void signal_handleEvent(qint64 handle, const QString& kind, const QJsonObject& pluginData,
        const QJsonObject& jsep, const QJsonObject& message);

private:
    struct Pending
    {
        Reply reply;
        qint64 deadlineMs = 0;
    };

    void send(QJsonObject request, Reply reply);
    void onConnected();
    void onDisconnected();
    void onTextMessage(const QString& text);
    void onTick();
    void fail(const QString& reason);
    void failPending(const QString& reason);
    QString nextTransaction();

    Settings m_settings;
    QString m_token;
    std::unique_ptr<QWebSocket> m_socket;
    QTimer m_keepalive;
    QTimer m_tick;
    QHash<QString, Pending> m_pending;
    qint64 m_sessionId = 0;
    qint64 m_lastHeardMs = 0;
    qint64 m_connectDeadlineMs = 0;
    quint64 m_transactionCounter = 0;
    bool m_open = false;
};
