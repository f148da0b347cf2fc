/*
 * Runs one Janus session over a WebSocket, exchanging JSON text messages. open() starts the
 * socket, onConnected() asks for a session, and the id in the answer makes the client ready; from
 * then on send() puts that id on requests. Answers find their callback in m_pending by transaction
 * string, and messages that match none become handle events, end the session or are dropped.
 * m_tick enforces the connect, silence and reply limits. fail() ends the session with a signal,
 * close() without one, and both answer the pending callbacks with a made-up error.
 */
#include "live/janusclient.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QWebSocket>

namespace {

// Milliseconds since the first call, on a clock shared by all clients. Deadlines built on it do
// not move when the system time is changed.
qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// Shaped like an error of the server, so errorCode() reads both alike and callbacks need no second
// path for local failures.
QJsonObject madeUpError(const QString& transaction, const QString& reason)
{
    return QJsonObject {{"janus", "error"}, {"transaction", transaction},
        {"error", QJsonObject {{"code", -1}, {"reason", reason}}}};
}

// Text from the server, cut to a size fit for a log line.
QString forLog(const QString& text)
{
    constexpr int kLimit = 2000;
    return text.size() <= kLimit ? text : text.left(kLimit) + QStringLiteral("...");
}

} // namespace

JanusClient::JanusClient(QObject* parent)
    : QObject(parent)
{
    m_keepalive.setTimerType(Qt::CoarseTimer);
    connect(&m_keepalive, &QTimer::timeout, this, [this] {
        if (m_sessionId == 0)
            return;
        // Its "ack" counts as hearing from the server; no reply is waited for.
        send(QJsonObject {{"janus", "keepalive"}}, {});
    });
    // Deadlines are checked four times a second, so a time-out is noticed roughly up to 250 ms
    // late.
    m_tick.setInterval(250);
    connect(&m_tick, &QTimer::timeout, this, &JanusClient::onTick);
}

JanusClient::~JanusClient()
{
    close();
}

// The counter keeps the strings distinct within this client, for example "t7-" and a random hex
// number. It is not reset between sessions, so a late answer to an old request cannot match a new
// one.
QString JanusClient::nextTransaction()
{
    return QStringLiteral("t%1-%2")
        .arg(++m_transactionCounter)
        .arg(QRandomGenerator::global()->generate(), 0, 16);
}

void JanusClient::open(const QUrl& url)
{
    // Ends a previous session first, answering its pending callbacks. m_open is set only
    // afterwards because close() clears it.
    close();
    m_open = true;
    m_socket = std::make_unique<QWebSocket>();
    // The media server is reached directly, never through a proxy of the environment.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setMaxAllowedIncomingMessageSize(quint64(m_settings.maxMessageBytes));
    m_socket->setMaxAllowedIncomingFrameSize(quint64(m_settings.maxMessageBytes));
    connect(m_socket.get(), &QWebSocket::connected, this, &JanusClient::onConnected);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &JanusClient::onDisconnected);
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &JanusClient::onTextMessage);
    QNetworkRequest request(url);
    request.setRawHeader("Sec-WebSocket-Protocol", "janus-protocol");
    // One deadline covers both the connection and the creation of the session: it is lifted when
    // the session id arrives, not when the socket connects.
    m_connectDeadlineMs = nowMs() + m_settings.connectTimeoutMs;
    m_lastHeardMs = nowMs();
    m_tick.start();
    qInfo().noquote() << "janus: connecting to" << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    m_socket->open(request);
}

void JanusClient::close()
{
    m_open = false;
    m_keepalive.stop();
    m_tick.stop();
    if (m_socket) {
        if (m_sessionId != 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
            QJsonObject destroy {
                {"janus", "destroy"}, {"session_id", m_sessionId}, {"transaction", nextTransaction()}};
            if (!m_token.isEmpty())
                destroy.insert("token", m_token);
            m_socket->sendTextMessage(
                QString::fromUtf8(QJsonDocument(destroy).toJson(QJsonDocument::Compact)));
            // The text may still be buffered, and abort() below would throw it away.
            m_socket->flush();
        }
        // Cut off before abort(), so the socket does not call back into onDisconnected() while it
        // is being torn down.
        m_socket->disconnect(this);
        m_socket->abort();
        // Deleted later: close() may run inside one of the socket's own signals.
        m_socket.release()->deleteLater();
    }
    m_sessionId = 0;
    // Comes last, when socket and session are already gone: a callback that sends again gets a
    // queued "not connected" error.
    failPending(QStringLiteral("session closed"));
}

QString JanusClient::localAddress() const
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return QString();
    return m_socket->localAddress().toString();
}

void JanusClient::onConnected()
{
    m_lastHeardMs = nowMs();
    send(QJsonObject {{"janus", "create"}}, [this](const QJsonObject& answer) {
        // Read through a variant because toInt() cannot hold an id beyond 32 bits. A missing id
        // becomes 0, which is the mark for no session.
        const qint64 id = answer.value("data").toObject().value("id").toVariant().toLongLong();
        if (answer.value("janus").toString() != QLatin1String("success") || id == 0) {
            QString reason;
            const int code = errorCode(answer, &reason);
            // A positive code came from the server: a 403 closes the connection and is reported as
            // a refusal. A made-up error, such as a time-out, has -1 and counts as a lost
            // connection below.
            if (code > 0) {
                qWarning().noquote() << "janus: the server refused a session:" << code << reason;
                close();
                emit signal_sessionRefused(code, reason);
                return;
            }
            // When close() or fail() itself answers this callback, m_open is already false and
            // this call returns without a second signal.
            fail(QStringLiteral("session not created: %1").arg(reason));
            return;
        }
        m_sessionId = id;
        m_connectDeadlineMs = 0;
        m_keepalive.start(m_settings.keepaliveMs);
        qInfo().noquote() << "janus: session ready";
        emit signal_sessionReady();
    });
}

void JanusClient::onDisconnected()
{
    const QString reason = m_socket ? m_socket->errorString() : QString();
    fail(QStringLiteral("connection closed (%1)").arg(reason));
}

void JanusClient::fail(const QString& reason)
{
    // The first cause wins. m_open is cleared before any callback runs, so a nested or later call
    // stops here and one open() leads to at most one loss signal.
    if (!m_open)
        return;
    qWarning().noquote() << "janus: session lost:" << reason;
    m_open = false;
    m_keepalive.stop();
    m_tick.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }
    m_sessionId = 0;
    failPending(reason);
    // Emitted after the pending callbacks have been answered, so listeners find no request of the
    // lost session still waiting.
    emit signal_connectionLost(reason);
}

void JanusClient::failPending(const QString& reason)
{
    // Replies may send new requests: take the whole table first.
    const QHash<QString, Pending> pending = std::exchange(m_pending, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        if (it.value().reply)
            it.value().reply(madeUpError(it.key(), reason));
    }
}

void JanusClient::onTick()
{
    const qint64 now = nowMs();
    if (m_connectDeadlineMs != 0 && now > m_connectDeadlineMs) {
        fail(QStringLiteral("no session within %1 ms").arg(m_settings.connectTimeoutMs));
        return;
    }
    // With the default settings keepalives leave about 4000 and 8000 ms after the session starts;
    // if both stay unanswered and nothing else arrives, the 9000 ms limit ends the session. Any
    // incoming text restarts the count.
    if (m_sessionId != 0 && now - m_lastHeardMs > m_settings.silenceLimitMs) {
        fail(QStringLiteral("the server has been silent for %1 ms").arg(now - m_lastHeardMs));
        return;
    }
    // The keys are collected first because a callback may send or close, which changes m_pending
    // during the walk.
    QStringList expired;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (now > it.value().deadlineMs)
            expired.append(it.key());
    }
    for (const QString& transaction : expired) {
        // An earlier callback may have emptied the table. take() then returns an entry without a
        // reply, and the check below skips it.
        const Pending pending = m_pending.take(transaction);
        qWarning().noquote() << "janus: no reply to" << transaction << "within" << m_settings.replyTimeoutMs
                             << "ms";
        if (pending.reply)
            pending.reply(madeUpError(transaction, QStringLiteral("no reply")));
    }
}

void JanusClient::send(QJsonObject request, Reply reply)
{
    const QString transaction = nextTransaction();
    request.insert("transaction", transaction);
    // The "create" request goes out without an id, since no session exists yet.
    if (m_sessionId != 0 && !request.contains("session_id"))
        request.insert("session_id", m_sessionId);
    if (!m_token.isEmpty())
        request.insert("token", m_token);
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        if (reply) {
            // Answer later, as a reply from the server would come: callers may not expect reentry.
            QMetaObject::invokeMethod(
                this,
                [reply, transaction] { reply(madeUpError(transaction, QStringLiteral("not connected"))); },
                Qt::QueuedConnection);
        }
        return;
    }
    // Only requests with a callback are recorded and timed. Keepalives and trickled candidates
    // pass none, so a missing answer to them expires nothing here.
    if (reply)
        m_pending.insert(transaction, Pending {std::move(reply), nowMs() + m_settings.replyTimeoutMs});
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
}

void JanusClient::attach(const QString& plugin, std::function<void(qint64, const QString&)> done)
{
    send(QJsonObject {{"janus", "attach"}, {"plugin", plugin}}, [done](const QJsonObject& answer) {
        const qint64 id = answer.value("data").toObject().value("id").toVariant().toLongLong();
        if (answer.value("janus").toString() == QLatin1String("success") && id != 0) {
            done(id, QString());
            return;
        }
        // A "success" without an id also ends here: errorCode() finds no error, so done gets 0
        // with an empty reason.
        QString reason;
        errorCode(answer, &reason);
        done(0, reason);
    });
}

void JanusClient::message(qint64 handle, const QJsonObject& body, const QJsonObject& jsep, Reply reply)
{
    QJsonObject request {{"janus", "message"}, {"handle_id", handle}, {"body", body}};
    if (!jsep.isEmpty())
        request.insert("jsep", jsep);
    send(request, std::move(reply));
}

void JanusClient::trickle(qint64 handle, int mlineIndex, const QString& candidate)
{
    QJsonObject body;
    // Completion is sent as a flag alone; mlineIndex is not used then.
    if (candidate.isEmpty())
        body = QJsonObject {{"completed", true}};
    else
        body = QJsonObject {{"sdpMLineIndex", mlineIndex}, {"candidate", candidate}};
    send(QJsonObject {{"janus", "trickle"}, {"handle_id", handle}, {"candidate", body}}, {});
}

void JanusClient::detach(qint64 handle)
{
    // Handles belong to their session, so without one there is nothing left to detach.
    if (m_sessionId == 0 || handle == 0)
        return;
    // The empty callback still registers the transaction, so the server's answer is consumed in
    // onTextMessage() instead of going on to the handle events.
    send(QJsonObject {{"janus", "detach"}, {"handle_id", handle}}, [](const QJsonObject&) {});
}

// Errors come in two shapes: a core "error" message with its own error object, or an ordinary
// answer whose plugin data holds error_code or error. A missing or zero code becomes -1, which
// keeps 0 free to mean no error. reason is written only when an error is found.
int JanusClient::errorCode(const QJsonObject& message, QString* reason)
{
    const QString kind = message.value("janus").toString();
    if (kind == QLatin1String("error")) {
        const QJsonObject error = message.value("error").toObject();
        if (reason)
            *reason = forLog(error.value("reason").toString());
        const int code = error.value("code").toInt();
        return code == 0 ? -1 : code;
    }
    const QJsonObject data = message.value("plugindata").toObject().value("data").toObject();
    if (data.contains("error_code") || data.contains("error")) {
        if (reason)
            *reason = forLog(data.value("error").toString());
        const int code = data.value("error_code").toInt();
        return code == 0 ? -1 : code;
    }
    return 0;
}

void JanusClient::onTextMessage(const QString& text)
{
    // Set before parsing, so even a malformed message shows that the server is alive.
    m_lastHeardMs = nowMs();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (!document.isObject()) {
        qCritical().noquote() << "janus: malformed message dropped:" << parseError.errorString()
                              << forLog(text);
        return;
    }
    const QJsonObject message = document.object();
    const QString kind = message.value("janus").toString();
    const QString transaction = message.value("transaction").toString();
    if (kind == QLatin1String("ack")) {
        // A keepalive is answered by its ack; an asynchronous request's ack only says "received".
        return;
    }
    // An event that carries a waiting transaction goes to its callback and is not signalled as
    // well. If the entry has already expired, the same event continues below and reaches the
    // handle's listeners.
    if (!transaction.isEmpty() && m_pending.contains(transaction)) {
        const Pending pending = m_pending.take(transaction);
        if (pending.reply)
            pending.reply(message);
        return;
    }
    if (kind == QLatin1String("timeout")) {
        fail(QStringLiteral("the server timed the session out"));
        return;
    }
    const qint64 handle = message.value("sender").toVariant().toLongLong();
    if (handle == 0) {
        qWarning().noquote() << "janus: message for no handle ignored:" << forLog(text);
        return;
    }
    const QJsonObject pluginData = message.value("plugindata").toObject().value("data").toObject();
    const QJsonObject jsep = message.value("jsep").toObject();
    emit signal_handleEvent(handle, kind, pluginData, jsep, message);
}
