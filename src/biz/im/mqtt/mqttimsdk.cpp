/*
 * Connects one classroom member to an MQTT broker through the Paho asynchronous C library and
 * turns its callbacks into signals of MqttImSdk. Callbacks run on library threads, find their
 * request by number and emit under the context's mutex; the slots then run on the object's own
 * thread and keep the login, subscription and outage state. Publishes pass through a window of
 * kMaxInflight with an outbox behind it, which completions drain. After a lost connection,
 * unconfirmed and new messages wait until the class topic is subscribed again. The expected order
 * is init, login, joinChannel, leaveChannel, logout.
 */
#include "biz/im/mqtt/mqttimsdk.h"

#include "biz/im/imserverconfig.h"
#include "biz/im/imtext.h"
#include "biz/im/topiclevel.h"
#include "mgr/actionlog.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/message/immsgtype.h"
#include "mgr/singleton.h"
#include "platform/tcpnodelay.h"
#include "role/buildrole.h"
#include "utility/userlist.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>
#include <QWaitCondition>
#include <algorithm>
#include <deque>
#include <map>
#include <set>

// What a library callback needs: the object to signal, cleared when the client is destroyed; and
// the publishes of the client, sent through a window of kMaxInflight: a completion on the library's
// thread hands the next waiting message to the library at once.
struct MqttClientContext
{
    using Outgoing = MqttOutgoing;
    // One call to the library that is still open. It is reachable from two places, the registry by
    // number and the client's set by address, and whoever gets it from the registry must also
    // erase it from the set before deleting it.
    struct Request
    {
        // Stays valid for as long as the library may call back, because createClient keeps the
        // contexts of replaced clients in m_contexts instead of freeing them.
        MqttClientContext* client = nullptr;
        QString topic; // the topic of a subscribe or unsubscribe, formed when it was requested
        int token = 0; // of a publish: its own token (the library's is not known until it returns)
        bool abandoned = false; // a publish already taken back (the connection went)
        Outgoing outgoing; // of a publish: what it sends, should it have to go again
        quintptr id = 0; // the library's context of the request (see RequestRegistry)
    };

    ~MqttClientContext();

    // Not recursive: code that holds it must not call pumpOutbox, hand or the counters, which lock
    // it themselves.
    QMutex mutex;
    MqttImSdk* owner = nullptr; // guarded by mutex
    qsizetype maxMessageBytes = ImServerConfig::kDefaultMaxMessageBytes; // set before callbacks run
    std::set<Request*> requests; // guarded by mutex: requests whose completion has not come yet
    MQTTAsync handle = nullptr; // guarded by mutex: the library client, null once destroyed
    std::deque<Outgoing> outbox; // guarded by mutex: publishes waiting for room in the window
    // Raised before the library is called and not after, so a slot is reserved while the mutex is
    // free and two threads cannot both take the last one.
    int inflight = 0; // guarded by mutex: publishes handed to the library and not completed
    bool handingOn = false; // guarded by mutex: a waiting publish is being handed to the library
    // releaseClient waits on this, so the library client is not destroyed while pumpOutbox still
    // uses a copy of its handle.
    QWaitCondition handedOn; // woken when handingOn is cleared
};

namespace {

// The library hands a request's completion back with the context given to it. That context is a
// number, never reused, rather than the request's address: a completion that comes for a request
// already finished (or given up because the library refused it) finds nothing and is ignored,
// instead of reading freed memory. Whoever takes a request out of the registry deletes it.
class RequestRegistry
{
public:
    // Numbers start at 1, so a request's context is never null. The registry's lock is released
    // before a client's mutex is taken, here and in the callers; keep the two from nesting.
    static void* add(MqttClientContext::Request* request)
    {
        QMutexLocker locker(&mutex());
        request->id = ++lastId();
        live().emplace(request->id, request);
        return reinterpret_cast<void*>(request->id);
    }
    // The request of context, now the caller's; null when it is finished already.
    static MqttClientContext::Request* take(void* context)
    {
        QMutexLocker locker(&mutex());
        // Lookup and erase happen under one lock, so when a completion and a refused call race for
        // the same request, exactly one of them gets it and the other sees null.
        const auto found = live().find(reinterpret_cast<quintptr>(context));
        if (found == live().end())
            return nullptr;
        MqttClientContext::Request* request = found->second;
        live().erase(found);
        return request;
    }
    // Reads the id through the pointer, so the request must still be alive; the destructor below
    // can rely on that because requests leave the set before they are deleted.
    static MqttClientContext::Request* take(MqttClientContext::Request* request)
    {
        return take(reinterpret_cast<void*>(request->id));
    }

private:
    // Made on first use and never deleted: the library reports the requests still open when a
    // client is destroyed, which for the client of a singleton happens at exit, after the statics
    // made later than the singleton are gone.
    static QMutex& mutex()
    {
        static QMutex* const instance = new QMutex;
        return *instance;
    }
    static quintptr& lastId()
    {
        static quintptr value = 0;
        return value;
    }
    static std::map<quintptr, MqttClientContext::Request*>& live()
    {
        static auto* const requests = new std::map<quintptr, MqttClientContext::Request*>;
        return *requests;
    }
};

} // namespace

MqttClientContext::~MqttClientContext()
{
    // Frees the requests whose completion never came. Once they are out of the registry, a late
    // completion finds nothing under its number and touches neither the request nor this context.
    for (Request* request : requests) {
        if (RequestRegistry::take(request))
            delete request;
    }
}

namespace {
using Request = MqttClientContext::Request;

constexpr int kKeepAliveSeconds = 60;
constexpr int kMaxInflight = MqttImSdk::kMaxInflight;
constexpr int kConnectTimeoutSeconds = 30;
// The time the library may spend on open publishes before it disconnects, so a logout practically
// does not wait for them.
constexpr int kDisconnectTimeoutMs = 1;
// At least once: a publish completes when the broker has acknowledged it, and a receiver may see
// the same message twice.
constexpr int kQos = 1;

// The library's message, else its text for the code (a refused or unreachable broker comes without
// a message).
QString failureText(const MQTTAsync_failureData* response)
{
    if (!response)
        return QString();
    if (response->message && *response->message)
        return QString::fromUtf8(response->message);
    return QString::fromUtf8(MQTTAsync_strerror(response->code));
}

// Runs emitter with the owner while the client's object is still there.
template <typename F> void withOwner(void* context, F emitter)
{
    // The emitter runs with the mutex held, so releaseClient cannot clear the owner halfway: a
    // callback either emits before that or finds null. This relies on the signals being queued to
    // another thread. Run directly, slot_connectionLost would lock the same mutex again in
    // takeUnsent and hang.
    auto* client = static_cast<MqttClientContext*>(context);
    if (!client)
        return;
    QMutexLocker locker(&client->mutex);
    if (client->owner)
        emitter(client->owner);
}

// Runs emitter with the owner and the request's topic, and frees the request.
template <typename F> void finishRequest(void* context, F emitter)
{
    // Null means that the request was completed or given up earlier, and nothing of it may be read
    // any more.
    Request* request = RequestRegistry::take(context);
    if (!request)
        return;
    MqttClientContext* client = request->client;
    QMutexLocker locker(&client->mutex);
    client->requests.erase(request);
    // With the owner gone the completion is swallowed, but the request is still freed. The emitter
    // gets a reference to the request's topic, so the delete has to come last.
    if (client->owner)
        emitter(client->owner, request->topic);
    delete request;
}

void onConnectSuccess(void* context, MQTTAsync_successData*)
{
    withOwner(context, [](MqttImSdk* owner) { emit owner->signalLoginSuccess(); });
}

void onConnectFailure(void* context, MQTTAsync_failureData* response)
{
    // -1 stands for a failure that the library reports without details; failureText gives an empty
    // text for it.
    const int code = response ? response->code : -1;
    const QString message = failureText(response);
    withOwner(context, [&](MqttImSdk* owner) { emit owner->signalLoginFailure(code, message); });
}

void onDisconnectSuccess(void* context, MQTTAsync_successData*)
{
    withOwner(context, [](MqttImSdk* owner) { emit owner->signalLogoutSuccess(); });
}

void onDisconnectFailure(void* context, MQTTAsync_failureData* response)
{
    const int code = response ? response->code : -1;
    const QString message = failureText(response);
    withOwner(context, [&](MqttImSdk* owner) { emit owner->signalLogoutFailure(code, message); });
}

void onSubscribeSuccess(void* context, MQTTAsync_successData*)
{
    finishRequest(
        context, [](MqttImSdk* owner, const QString& topic) { emit owner->signalJoinChannelSuccess(topic); });
}

void onSubscribeFailure(void* context, MQTTAsync_failureData* response)
{
    const int code = response ? response->code : -1;
    const QString message = failureText(response);
    finishRequest(context, [&](MqttImSdk* owner, const QString& topic) {
        emit owner->signalJoinChannelFailure(topic, code, message);
    });
}

void onUnsubscribeSuccess(void* context, MQTTAsync_successData*)
{
    finishRequest(context,
        [](MqttImSdk* owner, const QString& topic) { emit owner->signalLeaveChannelSuccess(topic); });
}

void onUnsubscribeFailure(void* context, MQTTAsync_failureData* response)
{
    const int code = response ? response->code : -1;
    const QString message = failureText(response);
    finishRequest(context, [&](MqttImSdk* owner, const QString& topic) {
        emit owner->signalLeaveChannelFailure(topic, code, message);
    });
}

// Declared ahead because the calls form a circle: startPublish registers the send callbacks, these
// end in finishPublish, and that calls pumpOutbox, which starts the next publish.
void pumpOutbox(MqttClientContext* client);

// Hands one publish to the library (the request carries its own token); false when refused at once.
bool startPublish(
    MqttClientContext* client, MQTTAsync handle, const MqttClientContext::Outgoing& outgoing, int* rc);

// A publish completed: its slot in the window is free, the next waiting message goes out from here.
void finishPublish(void* context, bool success, int code, const QString& message)
{
    Request* request = RequestRegistry::take(context);
    if (!request)
        return;
    MqttClientContext* client = request->client;
    {
        QMutexLocker locker(&client->mutex);
        client->requests.erase(request);
        // Copied out because the request is deleted before the values are used.
        const int token = request->token;
        const bool abandoned = request->abandoned;
        delete request;
        // failAllSends or takeUnsent has already reset the window to 0 and dealt with this
        // message. Going on would push the count below zero and report the token a second time.
        if (abandoned)
            return;
        --client->inflight;
        if (client->owner) {
            if (success)
                emit client->owner->signalSendMsgSuccess(token);
            else
                emit client->owner->signalSendMsgFailure(token, code, message);
        }
    }
    // Called after the block has released the mutex, since pumpOutbox takes it again. A failed
    // publish frees its slot just like a successful one.
    pumpOutbox(client);
}

void onSendSuccess(void* context, MQTTAsync_successData*)
{
    finishPublish(context, true, 0, QString());
}

void onSendFailure(void* context, MQTTAsync_failureData* response)
{
    finishPublish(context, false, response ? response->code : -1, failureText(response));
}

bool startPublish(
    MqttClientContext* client, MQTTAsync handle, const MqttClientContext::Outgoing& outgoing, int* rc)
{
    // The request is entered in the registry and in the set before the library is called, because
    // the completion can arrive on another thread before MQTTAsync_sendMessage returns. It carries
    // a copy of the message so that takeUnsent can hand it back after a lost connection.
    auto* request = new Request {client, QString(), outgoing.token, false, outgoing};
    void* requestContext = RequestRegistry::add(request);
    {
        QMutexLocker locker(&client->mutex);
        client->requests.insert(request);
    }
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.payload = const_cast<char*>(outgoing.payload.constData());
    message.payloadlen = outgoing.payload.size();
    message.qos = kQos;
    message.retained = 0;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &onSendSuccess;
    options.onFailure = &onSendFailure;
    options.context = requestContext;
    // Called without the context's lock: the library calls back (and takes that lock) while it
    // holds its own.
    *rc = MQTTAsync_sendMessage(handle, outgoing.topic.constData(), &message, &options);
    if (*rc == MQTTASYNC_SUCCESS)
        return true;
    // If take finds nothing, a completion has freed the request already and the pointer must not
    // be touched. The slot in the window is not given back here: on false, that is the caller's
    // part, in pumpOutbox and in hand.
    if (RequestRegistry::take(requestContext)) {
        QMutexLocker locker(&client->mutex);
        client->requests.erase(request);
        delete request;
    }
    return false;
}

// Hands waiting publishes to the library while the window has room. One caller at a time takes
// messages from the queue (handingOn), so they reach the library in the order they were sent.
void pumpOutbox(MqttClientContext* client)
{
    // Each round sends one message, or reports it as failed, and then looks at the state afresh.
    // If two completions come together, the second returns because handingOn is set, but it has
    // lowered inflight before, so the next round of the first caller sees both free slots.
    for (;;) {
        MqttClientContext::Outgoing outgoing;
        MQTTAsync handle = nullptr;
        {
            QMutexLocker locker(&client->mutex);
            // A null handle means that releaseClient has begun; what is still in the outbox is
            // then left for failAllSends.
            if (client->handingOn || client->outbox.empty() || client->inflight >= kMaxInflight
                || !client->handle)
                return;
            outgoing = std::move(client->outbox.front());
            client->outbox.pop_front();
            // The slot and handingOn are both taken before the mutex is dropped. Otherwise hand
            // could send a newer message directly and overtake the one just removed from the
            // outbox.
            ++client->inflight;
            client->handingOn = true;
            handle = client->handle;
        }
        int rc = MQTTASYNC_SUCCESS;
        const bool started = startPublish(client, handle, outgoing, &rc);
        QMutexLocker locker(&client->mutex);
        // Cleared for a refused publish too, or releaseClient would wait forever and no later
        // message would leave the outbox.
        client->handingOn = false;
        client->handedOn.wakeAll();
        if (!started) {
            // No completion follows a refused publish, so its slot is returned and its failure
            // reported here; the loop then goes on with the next message.
            --client->inflight;
            if (client->owner) {
                emit client->owner->signalSendMsgFailure(
                    outgoing.token, rc, QString::fromUtf8(MQTTAsync_strerror(rc)));
            }
        }
    }
}

void onConnectionLost(void* context, char* cause)
{
    const QString text = cause ? QString::fromUtf8(cause) : QString();
    withOwner(context, [&](MqttImSdk* owner) { emit owner->signalConnectionLost(text); });
}

// Returning 1 tells the library that the message is dealt with. From then on this side owns the
// message and the topic name, so each path out frees both; returning 0 would make the library
// deliver the message again.
int onMessageArrived(void* context, char* topicName, int topicLength, MQTTAsync_message* message)
{
    if (!context || !message) {
        if (message)
            MQTTAsync_freeMessage(&message);
        if (topicName)
            MQTTAsync_free(topicName);
        return 1;
    }
    // A length of 0 means that the topic is a plain null-terminated string; a positive length
    // covers topics with a null character inside.
    const QString topic
        = topicLength > 0 ? QString::fromUtf8(topicName, topicLength) : QString::fromUtf8(topicName);
    const auto* payload = static_cast<const char*>(message->payload);
    const qsizetype size = message->payloadlen;
    // The limit is read without the mutex because createClient sets it before it registers the
    // callbacks. It is inclusive: with 1048576 configured, a message of exactly that size passes
    // and one of 1048577 is dropped.
    if (size > static_cast<MqttClientContext*>(context)->maxMessageBytes) {
        // Dropped before it is copied, parsed or logged: one line says what it was.
        qWarning().noquote() << QStringLiteral("dropped an mqtt message above the size limit, topic:%1, "
                                               "sender:%2, bytes:%3, limit:%4")
                                    .arg(ImText::cut(topic), ImText::peekString(payload, size, "sender"))
                                    .arg(size)
                                    .arg(static_cast<MqttClientContext*>(context)->maxMessageBytes);
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topicName);
        return 1;
    }
    qDebug().noquote() << "mqtt message arrived, topic:" << ImText::cut(topic) << "bytes:" << size;
    // Read once, here off the GUI thread; everything after reads this record.
    const ReceivedEnvelope envelope = ReceivedEnvelope::read(QByteArray::fromRawData(payload, int(size)));
    // Freed only after the read above, whose byte view points straight into the library's message.
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topicName);
    withOwner(context, [&](MqttImSdk* owner) { emit owner->signalMessageArrived(envelope); });
    return 1;
}

// This token is the library's own number and has nothing to do with the tokens that send returns,
// so it cannot be matched with signal_sendMsgSuccess.
void onDeliveryComplete(void* context, MQTTAsync_token token)
{
    withOwner(context, [&](MqttImSdk* owner) { emit owner->signalMessageDelivered(token); });
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

MqttImSdk::MqttImSdk()
{
    // Queued from the library's threads.
    qRegisterMetaType<ReceivedEnvelope>("ReceivedEnvelope");
}

MqttImSdk::~MqttImSdk()
{
    // Ends the library client while the contexts still exist; they are freed afterwards together
    // with the members.
    destory();
}

// For uid "42" this gives "client_student_42" when isStudentApp() is 1, otherwise
// "client_teacher_42", so a student and a teacher with the same uid stay apart. By the MQTT
// standard a broker drops an existing connection when the same client id connects again.
QString MqttImSdk::clientIdFor(const QString& uid)
{
    return (isStudentApp() == 1 ? QStringLiteral("client_student_") : QStringLiteral("client_teacher_"))
        + uid;
}

QString MqttImSdk::userNameFor(const QString& uid)
{
    return (isStudentApp() == 1 ? QStringLiteral("username_student_") : QStringLiteral("username_teacher_"))
        + uid;
}

QString MqttImSdk::classTopic() const
{
    return QStringLiteral("tp/mirelo/signal/channel/%1/message").arg(m_classId);
}

QString MqttImSdk::ownP2pTopic() const
{
    return p2pTopic(m_uid);
}

// In class "42", peer "7" is reached on a topic ending in "p2p/7/channel/42". The class is part of
// it, so all topics but the server's change as soon as m_classId does.
QString MqttImSdk::p2pTopic(const QString& dstUid) const
{
    return QStringLiteral("tp/mirelo/signal/p2p/%1/channel/%2").arg(dstUid, m_classId);
}

QString MqttImSdk::serverTopic()
{
    return QStringLiteral("tp/mirelo/signal/server");
}

QString MqttImSdk::flagsText() const
{
    return QStringLiteral("isDoingLogout:%1, isLoginInFuture:%2, isDoingLogin:%3")
        .arg(flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin));
}

void MqttImSdk::connectInternalSignals()
{
    // Unique: init runs again after every sign-in, and each library event must reach its slot once.
    const auto type = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    connect(this, &MqttImSdk::signalLoginSuccess, this, &MqttImSdk::slot_loginSuccess, type);
    connect(this, &MqttImSdk::signalLoginFailure, this, &MqttImSdk::slot_loginFailure, type);
    connect(this, &MqttImSdk::signalLogoutSuccess, this, &MqttImSdk::slot_logoutSuccess, type);
    connect(this, &MqttImSdk::signalLogoutFailure, this, &MqttImSdk::slot_logoutFailure, type);
    connect(this, &MqttImSdk::signalJoinChannelSuccess, this, &MqttImSdk::slot_joinChannelSuccess, type);
    connect(this, &MqttImSdk::signalJoinChannelFailure, this, &MqttImSdk::slot_joinChannelFailure, type);
    connect(this, &MqttImSdk::signalLeaveChannelSuccess, this, &MqttImSdk::slot_leaveChannelSuccess, type);
    connect(this, &MqttImSdk::signalLeaveChannelFailure, this, &MqttImSdk::slot_leaveChannelFailure, type);
    connect(this, &MqttImSdk::signalSendMsgSuccess, this, &MqttImSdk::slot_sendMsgSuccess, type);
    connect(this, &MqttImSdk::signalSendMsgFailure, this, &MqttImSdk::slot_sendMsgFailure, type);
    connect(this, &MqttImSdk::signalMessageArrived, this, &MqttImSdk::slot_messageArrived, type);
    connect(this, &MqttImSdk::signalMessageDelivered, this, &MqttImSdk::slot_messageDelivered, type);
    connect(this, &MqttImSdk::signalConnectionLost, this, &MqttImSdk::slot_connectionLost, type);
}

// Reads the broker address and CA file once; fresh clients made later by loginImpl reuse them, so
// a changed setting takes effect at the next init. The message size limit, by contrast, is read
// again for each client.
void MqttImSdk::init(const QString& uid)
{
    qInfo().noquote() << "init MqttImSdk.";
    m_classTopicSubscribed = false;
    m_p2pTopicSubscribed = false;
    m_isDoingLogout = false;
    m_isLoginInFuture = false;
    m_isDoingLogin = false;
    // The array has no count: an entry with a null name ends it.
    for (MQTTAsync_nameValue* info = MQTTAsync_getVersionInfo(); info && info->name; ++info) {
        qInfo().noquote() << QStringLiteral("[MQTT Client Library version] name:%1, value:%2")
                                 .arg(QString::fromUtf8(info->name), QString::fromUtf8(info->value));
    }
    m_serverUri = ImServerConfig::mqttServerUri().toUtf8();
    m_caFile = ImServerConfig::mqttCaFile().toUtf8();
    qInfo().noquote() << "server_url:" << QString::fromUtf8(m_serverUri);
    m_clientId = clientIdFor(uid).toUtf8();
    qInfo().noquote() << QStringLiteral("init mqtt client, clientId:%1").arg(QString::fromUtf8(m_clientId));

    // destory also fails the publishes still open on the old client and those waiting for the
    // broker, so nothing of an earlier sign-in carries over.
    if (m_client) {
        qWarning().noquote() << "init: a client exists already; it is destroyed first";
        destory();
    }
    createClient();
    connectInternalSignals();
}

void MqttImSdk::createClient()
{
    auto context = std::make_unique<MqttClientContext>();
    context->owner = this;
    context->maxMessageBytes = ImServerConfig::maxMessageBytes();
    m_context = context.get();
    // Older contexts are kept until the object goes, since callbacks of a replaced client may
    // still hold their address.
    m_contexts.push_back(std::move(context));
    // Both flags describe the current library client alone; while both are false, loginImpl
    // connects with it as it is.
    m_hasConnected = false;
    m_connectFailed = false;

    // Without library persistence, open publishes exist in memory only. The copies in the
    // context's requests are what allows them to be sent again through another client.
    int rc = MQTTAsync_create(
        &m_client, m_serverUri.constData(), m_clientId.constData(), MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    if (rc != MQTTASYNC_SUCCESS) {
        qCritical().noquote() << QStringLiteral("MQTTAsync_create error, errCode:%1, clientId:%2")
                                     .arg(rc)
                                     .arg(QString::fromUtf8(m_clientId));
        // Null marks the client as missing for the checks elsewhere: loginImpl then fails with
        // MQTTASYNC_FAILURE and send returns -1.
        m_client = nullptr;
    } else {
        {
            QMutexLocker locker(&m_context->mutex);
            m_context->handle = m_client;
        }
        rc = MQTTAsync_setCallbacks(
            m_client, m_context, &onConnectionLost, &onMessageArrived, &onDeliveryComplete);
        if (rc != MQTTASYNC_SUCCESS) {
            qCritical().noquote() << QStringLiteral("MQTTAsync_setCallbacks error, errCode:%1, clientId:%2")
                                         .arg(rc)
                                         .arg(QString::fromUtf8(m_clientId));
        }
    }
}

void MqttImSdk::releaseClient()
{
    if (m_context) {
        // From here on, callbacks of this client (also those already running) reach nobody. A
        // publish that a completion is handing to the library right now gets there before the
        // library client goes.
        QMutexLocker locker(&m_context->mutex);
        // Clearing the handle stops pumpOutbox from starting another publish, and the wait lets
        // one already started finish. The wait releases the mutex meanwhile; without that,
        // pumpOutbox could not clear handingOn.
        m_context->owner = nullptr;
        m_context->handle = nullptr;
        while (m_context->handingOn)
            m_context->handedOn.wait(&m_context->mutex);
    }
    m_context = nullptr;
    if (m_client) {
        // Called with the mutex free: the library can report open requests from inside this call,
        // and their callbacks lock the mutex.
        MQTTAsync_destroy(&m_client);
        m_client = nullptr;
    }
}

void MqttImSdk::destory()
{
    qInfo().noquote() << "destory mqtt client!";
    // releaseClient sets m_context to null, so the pointer is saved first; the context itself
    // lives on in m_contexts. The sends are failed after the owner is cleared, so no completion
    // can report one of these tokens again.
    MqttClientContext* context = m_context;
    releaseClient();
    failAllSends(context, MQTTASYNC_DISCONNECTED, QStringLiteral("client destroyed"));
    failWaiting(QStringLiteral("client destroyed"));
}

void MqttImSdk::login(const QString& classId, const QString& uid, const QString& password)
{
    // Messages waiting from an outage belong to the lesson in which it began. A login for the same
    // lesson is a reconnect and keeps them; one for another lesson fails them, and does so before
    // m_classId changes.
    if (m_away && classId != m_awayClassId)
        failWaiting(QStringLiteral("login for another lesson"));
    // Stored even when the login has to wait for a disconnect. If login is called twice meanwhile,
    // the one connect that follows uses the values of the last call.
    m_classId = classId;
    m_uid = uid;
    m_userName = userNameFor(uid).toUtf8();
    m_password = password.toUtf8();
    qInfo().noquote() << QStringLiteral(
        "connectMqtt: start login class:%1, uid:%2, isDoingLogout:%3, isLoginInFuture:%4")
                             .arg(classId, uid, flag(m_isDoingLogout), flag(m_isLoginInFuture));
    if (m_isDoingLogout) {
        // Runs when the disconnect completes.
        m_isLoginInFuture = true;
    } else {
        loginImpl();
        m_isLoginInFuture = false;
    }
    qInfo().noquote() << QStringLiteral("connectMqtt: end login class:%1, uid:%2, isLoginInFuture:%3")
                             .arg(classId, uid, flag(m_isLoginInFuture));
}

void MqttImSdk::loginImpl()
{
    const QString state
        = QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3,isDoingLogin:%4}")
              .arg(m_uid, flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin));
    ActionLog::instance()->NormalInfo(QStringLiteral("mqtt_login_start"), state);
    qInfo().noquote() << "connectMqtt: loginImpl" << state;
    // One connect at a time: the flag is cleared when a connect succeeds, fails or is refused at
    // once, and by init.
    if (m_isDoingLogin)
        return;
    m_isDoingLogin = true;
    if (m_client && (m_hasConnected || m_connectFailed) && !MQTTAsync_isConnected(m_client)) {
        // A client whose connection was lost, or whose connect failed, connects again only after a
        // second: the library's network thread checks a new socket for a completed TCP connect
        // before it waits (up to a second) for data on it, and only then sends the MQTT connect. A
        // fresh client starts fresh threads, which look again after 10 ms; ending the old ones costs
        // about 0.1 s.
        qInfo().noquote() << "connectMqtt: the earlier connection is gone; a fresh client connects";
        releaseClient();
        createClient();
    }

    // The options below hold bare pointers, so the bytes live in members of their own. A login
    // call during a running connect may replace m_userName and m_password without disturbing them.
    m_connectUserName = m_userName;
    m_connectPassword = m_password;
    // The broker publishes the will when the connection ends without a proper disconnect, so the
    // class hears of a leave even after a crash or a network loss. It is fixed at connect time,
    // with the class and uid of this login.
    m_connectWillTopic = classTopic().toUtf8();
    m_connectWillText = buildPresence(static_cast<int>(IMMsgType::LeaveChannel)).toUtf8();

    MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
    will.topicName = m_connectWillTopic.constData();
    will.message = m_connectWillText.constData();
    will.qos = 0;
    will.retained = 0;

    MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
    // The handshake fails unless the broker's certificate comes from a trusted CA, and verify adds
    // the check of the host name. Neither has an effect on a tcp connection, for which options.ssl
    // stays null.
    ssl.enableServerCertAuth = 1;
    ssl.verify = 1;
    if (!m_caFile.isEmpty())
        ssl.trustStore = m_caFile.constData();

    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.MQTTVersion = MQTTVERSION_3_1_1;
    options.keepAliveInterval = kKeepAliveSeconds;
    // The broker forgets the subscriptions of earlier connections, so joinChannel has to follow
    // each successful login.
    options.cleansession = 1;
    options.maxInflight = kMaxInflight;
    // Without presence text there is no will at all, rather than an empty message to the class.
    options.will = m_connectWillText.isEmpty() ? nullptr : &will;
    options.username = m_connectUserName.constData();
    options.password = m_connectPassword.constData();
    options.connectTimeout = kConnectTimeoutSeconds;
    options.retryInterval = 0;
    options.ssl = m_serverUri.startsWith("ssl://") ? &ssl : nullptr;
    options.serverURIcount = 0;
    options.serverURIs = nullptr;
    // Reconnecting is left to whoever receives signal_connectionLost or signal_loginFailure and
    // calls login again. The two retry intervals below matter only when this is on.
    options.automaticReconnect = 0;
    options.minRetryInterval = 1;
    options.maxRetryInterval = 60;
    options.onSuccess = &onConnectSuccess;
    options.onFailure = &onConnectFailure;
    options.context = m_context;

    // MQTTASYNC_SUCCESS here just means that the attempt has started; the outcome arrives in
    // slot_loginSuccess or slot_loginFailure.
    const int rc = m_client ? MQTTAsync_connect(m_client, &options) : MQTTASYNC_FAILURE;
    if (rc != MQTTASYNC_SUCCESS) {
        qCritical().noquote() << QStringLiteral("MQTTAsync_connect error, uid:%1").arg(m_uid)
                              << "errCode:" << rc;
        qCritical().noquote() << QStringLiteral("connectMqtt: cannot connect to %1: %2")
                                     .arg(m_serverUri.isEmpty() ? QStringLiteral("(no broker configured)")
                                                                : QString::fromUtf8(m_serverUri),
                                         QString::fromUtf8(MQTTAsync_strerror(rc)));
        // No callback follows a refused connect, so the flag is cleared here. Left set, it would
        // make each later loginImpl return at its check.
        m_isDoingLogin = false;
    }
    qInfo().noquote()
        << QStringLiteral("connectMqtt: end loginImpl, classId:%1, uid:%2").arg(m_classId, m_uid);
}

void MqttImSdk::slot_loginSuccess()
{
    m_isDoingLogin = false;
    // Once this client's connection ends, whether by loss or by logout, the flag makes loginImpl
    // build a fresh one.
    m_hasConnected = true;
    const QUrl broker(QString::fromUtf8(m_serverUri));
    TcpNoDelay::applyToConnectionsTo(broker.host(), broker.port(ImServerConfig::kDefaultMqttPort));
    qInfo().noquote() << "connectMqtt: connect success," << flagsText();
    ActionLog::instance()->NormalInfo(QStringLiteral("mqtt_login_success"),
        QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3,isDoingLogin:%4}")
            .arg(m_uid, flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin)));
    // Connected is not yet joined: messages that wait from an outage stay waiting until the class
    // topic is subscribed.
    emit signal_loginSuccess(m_uid);
}

void MqttImSdk::slot_loginFailure(int errCode, QString errMsg)
{
    // Makes the next loginImpl replace the client. The messages waiting for the broker are not
    // touched, so a later attempt that succeeds can still send them.
    m_connectFailed = true;
    m_isDoingLogout = false;
    m_isLoginInFuture = false;
    m_isDoingLogin = false;
    qCritical().noquote() << QStringLiteral("connectMqtt: cannot connect to %1: %2 (code %3)")
                                 .arg(QString::fromUtf8(m_serverUri), errMsg)
                                 .arg(errCode);
    qCritical().noquote() << QStringLiteral("connectMqtt: connectFailure, code:%1, msg:%2, uid:%3, "
                                            "isDoingLogout:%4,isLoginInFuture:%5,isDoingLogin:%6")
                                 .arg(errCode)
                                 .arg(errMsg, QString::fromUtf8(m_userName), flag(m_isDoingLogout),
                                     flag(m_isLoginInFuture), flag(m_isDoingLogin));
    ActionLog::instance()->ErrorInfo(QStringLiteral("mqtt_login_failure"),
        QStringLiteral("{uid:%1,code:%2,errMsg:%3,isDoingLogout:%4,isLoginInFuture:%5,isDoingLogin:%6}")
            .arg(m_uid)
            .arg(errCode)
            .arg(errMsg, flag(m_isDoingLogout), flag(m_isLoginInFuture), flag(m_isDoingLogin)));
    emit signal_loginFailure(errCode, errMsg);
}

void MqttImSdk::logout()
{
    qInfo().noquote() << "connectMqtt: start logout, ";
    // Messages held back for the broker belong to the lesson being left, so they are failed before
    // anything else happens.
    failWaiting(QStringLiteral("logout"));
    ActionLog::instance()->NormalInfo(QStringLiteral("mqtt_logout_start"),
        QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3}")
            .arg(m_uid, flag(m_isDoingLogout), flag(m_isLoginInFuture)));
    // For the sequence logout, login, logout: the second logout cancels the login that waited for
    // the first one to finish.
    if (m_isLoginInFuture) {
        // The lesson that login was for is left before it ever ran: it does not run.
        m_isLoginInFuture = false;
        qInfo().noquote() << "connectMqtt: the login waiting for the earlier logout is dropped";
    }
    if (m_isDoingLogout) {
        // The disconnect under way ends the connection; a second one would only race it.
        qInfo().noquote() << "connectMqtt: end logout, a logout is under way already";
        return;
    }
    MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
    options.timeout = kDisconnectTimeoutMs;
    options.onSuccess = &onDisconnectSuccess;
    options.onFailure = &onDisconnectFailure;
    options.context = m_context;
    const int rc = m_client ? MQTTAsync_disconnect(m_client, &options) : MQTTASYNC_FAILURE;
    // Setting the flag after the call is early enough: the completion reaches slot_logoutSuccess
    // through the event queue of this object's thread, so it cannot run before this method
    // returns.
    if (rc == MQTTASYNC_SUCCESS)
        m_isDoingLogout = true;
    else
        qCritical().noquote() << QStringLiteral("MQTTAsync_disconnect, errCode:%1").arg(rc);
    qInfo().noquote() << QStringLiteral("connectMqtt: end logout, isDoingLogout:%1, this:%2")
                             .arg(m_isDoingLogout ? 1 : 0)
                             .arg(quintptr(this), 0, 16);
}

void MqttImSdk::slot_logoutSuccess()
{
    const QString state = QStringLiteral("{uid:%1,isDoingLogout:%2,isLoginInFuture:%3}")
                              .arg(m_uid, flag(m_isDoingLogout), flag(m_isLoginInFuture));
    qInfo().noquote() << "connectMqtt: logout success" << state;
    ActionLog::instance()->NormalInfo(QStringLiteral("mqtt_logout_success"), state);
    m_isDoingLogout = false;
    // Carries out a login that came while the disconnect was under way, with the class, uid and
    // password stored by then.
    if (m_isLoginInFuture) {
        loginImpl();
        m_isLoginInFuture = false;
    }
    emit signal_logoutSuccess(m_uid);
}

void MqttImSdk::slot_logoutFailure(int errCode, QString errMsg)
{
    m_isDoingLogout = false;
    qCritical().noquote() << QStringLiteral("connectMqtt: logout failure, code:%1, msg:%2, isDoingLogout:%3")
                                 .arg(errCode)
                                 .arg(errMsg, flag(m_isDoingLogout));
    ActionLog::instance()->ErrorInfo(QStringLiteral("mqtt_logout_failure"),
        QStringLiteral("{uid:%1, code:%2, errMsg:%3,isDoingLogout:%4,isLoginInFuture:%5}")
            .arg(m_uid)
            .arg(errCode)
            .arg(errMsg, flag(m_isDoingLogout), flag(m_isLoginInFuture)));
    emit signal_logoutFailure(errCode, errMsg);
}

bool MqttImSdk::isConnected()
{
    // Asks the library for its present state; m_hasConnected would not do, as it stays set after
    // the connection is lost.
    const bool connected = m_client && MQTTAsync_isConnected(m_client);
    qInfo().noquote() << "isConnected:" << connected;
    return connected;
}

bool MqttImSdk::isInChannel()
{
    // The two subscriptions complete separately, so after one of them the member is not yet in the
    // channel.
    const bool inChannel = m_classTopicSubscribed && m_p2pTopicSubscribed;
    qInfo().noquote() << QStringLiteral("isInChannel:%1").arg(inChannel ? 1 : 0);
    return inChannel;
}

void MqttImSdk::joinChannel(const QString& classId, const QString& uid)
{
    m_classId = classId;
    m_uid = uid;
    qInfo().noquote() << QStringLiteral("start joinChannel, classId:%1, uid:%2").arg(classId, uid);
    ActionLog::instance()->NormalInfo(
        QStringLiteral("mqtt_joinchannel_start"), QStringLiteral("{channelid:%1}").arg(classId));
    // The own peer topic is requested first. The class subscription triggers our join presence,
    // and other members answer that on the peer topic, which should be subscribed by then.
    subscribe(ownP2pTopic());
    subscribe(classTopic());
    qInfo().noquote() << QStringLiteral("end joinChannel, classId:%1, uid:%2").arg(classId, uid);
}

void MqttImSdk::subscribe(const QString& topic)
{
    topicRequest(topic, true);
}

void MqttImSdk::unsubscribe(const QString& topic)
{
    topicRequest(topic, false);
}

void MqttImSdk::topicRequest(const QString& topic, bool subscribing)
{
    // The topic travels with the request, so its completion reports the topic it was made for even
    // when classId or uid have changed since.
    const QByteArray topicBytes = topic.toUtf8();
    // Remains the result when there is no client, so that case ends in the same log line as a
    // refusal by the library.
    int rc = MQTTASYNC_FAILURE;
    if (m_client && m_context) {
        // Token 0 marks a request that is not a publish: failAllSends and takeUnsent pick up
        // positive tokens only and leave this one to its own completion.
        auto* request = new Request {m_context, topic, 0, false, {}};
        void* requestContext = RequestRegistry::add(request);
        {
            QMutexLocker locker(&m_context->mutex);
            m_context->requests.insert(request);
        }
        MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
        options.onSuccess = subscribing ? &onSubscribeSuccess : &onUnsubscribeSuccess;
        options.onFailure = subscribing ? &onSubscribeFailure : &onUnsubscribeFailure;
        options.context = requestContext;
        rc = subscribing ? MQTTAsync_subscribe(m_client, topicBytes.constData(), kQos, &options)
                         : MQTTAsync_unsubscribe(m_client, topicBytes.constData(), &options);
        // As in startPublish, the request may be deleted only by whoever gets it from the
        // registry; a null result means that a completion has freed it.
        if (rc != MQTTASYNC_SUCCESS && RequestRegistry::take(requestContext)) {
            QMutexLocker locker(&m_context->mutex);
            m_context->requests.erase(request);
            delete request;
        }
    }
    if (rc == MQTTASYNC_SUCCESS)
        return;
    if (subscribing)
        qCritical().noquote() << QStringLiteral("MQTTAsync_subscribe error, errCode:%1").arg(rc);
    else
        qCritical().noquote()
            << QStringLiteral("MQTTAsync_unsubscribe error, errCode:%1, topic:%2").arg(rc).arg(topic);
}

void MqttImSdk::slot_joinChannelSuccess(QString topic)
{
    qInfo().noquote() << QStringLiteral("join channel success, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->NormalInfo(QStringLiteral("mqtt_joinchannel_success"),
        QStringLiteral("{channelid:%1, topic:%2}").arg(m_classId, topic));
    // Compared with the topics of the present class and uid: a late completion for an earlier
    // lesson matches neither and sets no flag.
    const bool isClassTopic = topic == classTopic();
    if (isClassTopic)
        m_classTopicSubscribed = true;
    else if (topic == ownP2pTopic())
        m_p2pTopicSubscribed = true;
    if (isClassTopic) {
        // Ends the outage before the presence is sent. The other way round, send would still see
        // the broker as away and put the presence behind the waiting messages, or refuse it when
        // m_maxWaiting is reached.
        flushWaiting();
        sendPresence(classTopic(), static_cast<int>(IMMsgType::JoinChannel));
    }
    // Emitted for each subscribed topic, so a full join reports twice; isInChannel tells when both
    // are there.
    emit signal_joinChannelSuccess(m_classId);
}

void MqttImSdk::slot_joinChannelFailure(QString topic, int errCode, QString errMsg)
{
    qCritical().noquote()
        << QStringLiteral("join channel failure, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->ErrorInfo(QStringLiteral("mqtt_joinchannel_failure"),
        QStringLiteral("{channelid:%1,code:%2,errMsg:%3,topic:%4}")
            .arg(m_classId)
            .arg(errCode)
            .arg(errMsg, topic));
    emit signal_joinChannelFailure(errCode, errMsg);
}

void MqttImSdk::leaveChannel()
{
    qInfo().noquote() << "start leaveChannel";
    ActionLog::instance()->NormalInfo(
        QStringLiteral("mqtt_exitchannel_start"), QStringLiteral("{channelid:%1}").arg(m_classId));
    // Has to be sent explicitly: after an orderly disconnect the broker discards the will, so
    // without this message the class would not hear of the leave.
    sendPresence(classTopic(), static_cast<int>(IMMsgType::LeaveChannel));
    unsubscribe(classTopic());
    unsubscribe(ownP2pTopic());
}

void MqttImSdk::slot_leaveChannelSuccess(QString topic)
{
    qInfo().noquote() << QStringLiteral("leave channel success, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->NormalInfo(QStringLiteral("mqtt_exitchannel_success"),
        QStringLiteral("{channelid:%1,topic:%2}").arg(m_classId, topic));
    // Matches against the present class, as in slot_joinChannelSuccess, so a late answer for an
    // earlier lesson does not clear the flags of a new one.
    if (topic == classTopic())
        m_classTopicSubscribed = false;
    else if (topic == ownP2pTopic())
        m_p2pTopicSubscribed = false;
}

void MqttImSdk::slot_leaveChannelFailure(QString topic, int errCode, QString errMsg)
{
    qCritical().noquote()
        << QStringLiteral("leave channel failure, classId:%1, topic:%2").arg(m_classId, topic);
    ActionLog::instance()->ErrorInfo(QStringLiteral("mqtt_exitchannel_failure"),
        QStringLiteral("{channelid:%1,code:%2,errMsg:%3,topic:%4}")
            .arg(m_classId)
            .arg(errCode)
            .arg(errMsg, topic));
}

int MqttImSdk::innerSendMsg(const QString& topic, const QString& text)
{
    // Ordinary messages are replayable, meaning that keepForReplay may store them for members who
    // return late; presence goes through send with false.
    return send(topic, text, true);
}

// Returns a positive token, whose outcome follows in signal_sendMsgSuccess or
// signal_sendMsgFailure, or -1 when the message is refused at once. For -1 no signal follows, so
// the caller must handle it on the spot.
int MqttImSdk::send(const QString& topic, const QString& text, bool replayable)
{
    MqttOutgoing message;
    message.topic = topic.toUtf8();
    message.payload = text.toUtf8();
    message.replayable = replayable;
    // During an outage a missing connection is no error, as the message can wait. Away also covers
    // the time between reconnecting and the class subscription, so new messages cannot overtake
    // the waiting ones.
    if (!m_client || !m_context || (!m_away && !MQTTAsync_isConnected(m_client))) {
        qCritical().noquote() << QStringLiteral(
            "<SendMqttMsg> MQTTAsync_sendMessage error. token:%1, errCode:%2")
                                     .arg(0)
                                     .arg(MQTTASYNC_DISCONNECTED);
        return -1;
    }
    // A full queue refuses the new message and keeps the older ones, whose tokens have been given
    // out already.
    if (m_away && int(m_waiting.size()) >= m_maxWaiting) {
        qCritical().noquote() << QStringLiteral("<SendMqttMsg> the broker is away and %1 messages wait "
                                                "already: this one is refused, msgContent:%2")
                                     .arg(m_waiting.size())
                                     .arg(ImText::cut(text));
        return -1;
    }
    message.token = nextToken();
    keepForReplay(message);
    if (m_away) {
        m_waiting.push_back(message);
        qInfo().noquote() << QStringLiteral("<SendMqttMsg> the broker is away: token:%1 waits (%2 waiting), "
                                            "msgContent:%3")
                                 .arg(message.token)
                                 .arg(m_waiting.size())
                                 .arg(ImText::cut(text));
        return message.token;
    }
    if (!hand(message))
        return -1;
    qInfo().noquote() << QStringLiteral("<SendMqttMsg> after SendMsg msgId:%1, respToken:%2, msgContent:%3")
                             .arg(0)
                             .arg(message.token)
                             .arg(ImText::cut(text));
    return message.token;
}

int MqttImSdk::nextToken()
{
    // Tokens run from 1 to 2147483647 and then start at 1 again. They must stay positive, as 0
    // marks topic requests and -1 is the refusal that send returns.
    m_lastToken = m_lastToken >= 0x7fffffff ? 1 : m_lastToken + 1;
    return m_lastToken;
}

// Sends at once or puts the message in the outbox. True means that a signal will tell the outcome;
// false means that the library refused it, and no signal has been emitted. It needs a live client,
// since m_context is used unchecked.
bool MqttImSdk::hand(const MqttOutgoing& message)
{
    bool direct = false;
    {
        QMutexLocker locker(&m_context->mutex);
        // Room in the window alone is not enough: while older messages sit in the outbox or one is
        // just being handed over, a direct send would overtake them.
        if (m_context->inflight < kMaxInflight && m_context->outbox.empty() && !m_context->handingOn) {
            ++m_context->inflight;
            direct = true;
        } else {
            // The library would keep it queued and release it slowly: it waits here for room and
            // goes out as soon as an earlier one completes.
            m_context->outbox.push_back(message);
        }
    }
    if (!direct)
        return true;
    int rc = MQTTASYNC_SUCCESS;
    if (startPublish(m_context, m_client, message, &rc))
        return true;
    {
        // Gives back the slot reserved above, as a refused publish has no completion to do so.
        QMutexLocker locker(&m_context->mutex);
        --m_context->inflight;
    }
    qCritical().noquote() << QStringLiteral("<SendMqttMsg> MQTTAsync_sendMessage error. token:%1, errCode:%2")
                                 .arg(message.token)
                                 .arg(rc);
    return false;
}

namespace {
qint64 monotonicMs()
{
    // Started by the first call, so the values count from about 0 and serve for measuring
    // intervals only, not as a time of day.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
} // namespace

void MqttImSdk::beginAway(MqttClientContext* context)
{
    // Takes whatever the broker has not acknowledged. Some of it may have arrived there before the
    // loss, so receivers can get such a message twice. The tokens are kept, so the eventual signal
    // matches the number the caller got from send.
    std::vector<MqttOutgoing> unsent = takeUnsent(context);
    // A second loss before the class topic is back continues the same outage: the lesson it began
    // in and the messages kept for replay stay as they are.
    if (!m_away) {
        m_away = true;
        m_awayClassId = m_classId;
        m_replay.clear();
    }
    // The unconfirmed ones are older than anything waiting already.
    m_waiting.insert(m_waiting.begin(), unsent.begin(), unsent.end());
    QList<int> refused;
    // Cuts from the back, where the newest are. With a bound of 3, one message waiting already and
    // three unconfirmed put before it, the one that waited is failed.
    while (int(m_waiting.size()) > m_maxWaiting) {
        refused.append(m_waiting.back().token);
        m_waiting.pop_back();
    }
    qWarning().noquote() << QStringLiteral("<SendMqttMsg> the broker is away: %1 messages wait for it, %2 "
                                           "beyond the bound are failed")
                                .arg(m_waiting.size())
                                .arg(refused.size());
    // Emitted once m_waiting is settled, because a connected slot may call send and add to the
    // queue.
    for (const int token : qAsConst(refused))
        emit signal_sendMsgFailure(token, MQTTASYNC_DISCONNECTED, QStringLiteral("too many waiting"));
}

void MqttImSdk::flushWaiting()
{
    if (!m_away)
        return;
    m_away = false;
    // From here on, members who rejoin within kReplayWindowMs get the messages of the outage again
    // through replayTo.
    m_replayUntilMs = monotonicMs() + kReplayWindowMs;
    std::deque<MqttOutgoing> waiting;
    // Works on a local copy of the queue, so a slot that reacts to a failure signal with send or
    // logout cannot change the list being walked.
    waiting.swap(m_waiting);
    qInfo().noquote()
        << QStringLiteral("<SendMqttMsg> the broker is back: %1 waiting messages go out").arg(waiting.size());
    for (const MqttOutgoing& message : waiting) {
        // What exceeds the window goes to the outbox in the same order. Unlike in send, a refusal
        // needs a signal here, since the caller got its token long ago.
        if (!hand(message))
            emit signal_sendMsgFailure(message.token, MQTTASYNC_FAILURE, QStringLiteral("refused"));
    }
}

void MqttImSdk::failWaiting(const QString& reason)
{
    // Done even when no outage is on, since the kept messages belong to the lesson being left.
    // With the end time at 0, keepForReplay stores nothing until the next outage.
    m_replay.clear();
    m_replayUntilMs = 0;
    if (!m_away)
        return;
    // Cleared before the signals go out, so a slot that sends again takes the normal path instead
    // of joining a queue that has just been failed.
    m_away = false;
    std::deque<MqttOutgoing> waiting;
    waiting.swap(m_waiting);
    if (waiting.empty())
        return;
    qCritical().noquote() << QStringLiteral("<SendMqttMsg> %1 messages waited for the broker in vain: %2")
                                 .arg(waiting.size())
                                 .arg(reason);
    for (const MqttOutgoing& message : waiting)
        emit signal_sendMsgFailure(message.token, MQTTASYNC_DISCONNECTED, reason);
}

void MqttImSdk::keepForReplay(const MqttOutgoing& message)
{
    if (!message.replayable)
        return;
    // Outside an outage and the window after it, there is nothing to keep; the first such message
    // also drops what was left over.
    if (!m_away && monotonicMs() >= m_replayUntilMs) {
        m_replay.clear();
        return;
    }
    m_replay.push_back(message);
    // Discards the oldest beyond the bound, unlike the waiting queue, which turns away the newest:
    // nothing is failed by this, only the repetition is lost.
    while (int(m_replay.size()) > m_maxWaiting)
        m_replay.pop_front();
}

void MqttImSdk::replayTo(const QString& uid)
{
    // While the broker is away, the messages still wait and flushWaiting will send them; there is
    // nothing to repeat yet.
    if (m_away || m_replay.empty())
        return;
    if (monotonicMs() >= m_replayUntilMs) {
        m_replay.clear();
        return;
    }
    const QByteArray classTopicBytes = classTopic().toUtf8();
    const QByteArray ownTopicOfPeer = p2pTopic(uid).toUtf8();
    int count = 0;
    for (const MqttOutgoing& kept : m_replay) {
        // Suppose the outage left one message for the class, one for peer 7 and one for peer 8:
        // when 7 joins, it gets the first two. Messages to the server are stored as well but match
        // neither topic.
        if (kept.topic != classTopicBytes && kept.topic != ownTopicOfPeer)
            continue;
        MqttOutgoing again = kept;
        // Goes to the peer's own topic even when it was a class message, so the other members do
        // not receive it again. The repetition has its own token, which no caller of send has
        // seen.
        again.topic = ownTopicOfPeer;
        again.replayable = false;
        again.token = nextToken();
        if (hand(again))
            ++count;
    }
    qInfo().noquote() << QStringLiteral("<SendMqttMsg> %1 joined after the broker came back: %2 messages "
                                        "of the outage go to it again")
                             .arg(ImText::cut(uid))
                             .arg(count);
}

// Counts the reserved slots, including a publish that is just being handed over. sendsQueued
// covers the outbox alone; messages held back during an outage are in neither figure.
int MqttImSdk::sendsInFlight() const
{
    if (!m_context)
        return 0;
    QMutexLocker locker(&m_context->mutex);
    return m_context->inflight;
}

int MqttImSdk::sendsQueued() const
{
    if (!m_context)
        return 0;
    QMutexLocker locker(&m_context->mutex);
    return int(m_context->outbox.size());
}

void MqttImSdk::failAllSends(MqttClientContext* context, int errCode, const QString& errMsg)
{
    if (!context)
        return;
    QList<int> tokens;
    {
        QMutexLocker locker(&context->mutex);
        std::vector<int> started;
        for (Request* request : context->requests) {
            // Topic requests have token 0 and are passed over; a request already abandoned was
            // reported or taken back earlier.
            if (request->token > 0 && !request->abandoned) {
                // Its completion, should the library still report one, is ignored.
                request->abandoned = true;
                started.push_back(request->token);
            }
        }
        // The set is ordered by address, so sorting by token restores the order of sending. The
        // outbox follows, as its messages are younger than those already started.
        std::sort(started.begin(), started.end());
        for (const int token : started)
            tokens.append(token);
        for (const auto& message : context->outbox)
            tokens.append(message.token);
        context->outbox.clear();
        // Belongs together with the abandoned marks: finishPublish does not lower the count for
        // these requests, so it can start from 0 for new messages.
        context->inflight = 0;
    }
    if (tokens.isEmpty())
        return;
    qCritical().noquote()
        << QStringLiteral("<SendMqttMsg> %1 publishes failed: %2").arg(tokens.size()).arg(errMsg);
    // Emitted after the mutex is released, because a slot may call send or sendsInFlight, which
    // lock it.
    for (const int token : qAsConst(tokens))
        emit signal_sendMsgFailure(token, errCode, errMsg);
}

// The counterpart of failAllSends for an outage: it empties the window and the outbox in the same
// way, but returns the messages, oldest first, instead of reporting them as failed.
std::vector<MqttOutgoing> MqttImSdk::takeUnsent(MqttClientContext* context)
{
    std::vector<MqttOutgoing> unsent;
    if (!context)
        return unsent;
    QMutexLocker locker(&context->mutex);
    for (Request* request : context->requests) {
        if (request->token > 0 && !request->abandoned) {
            request->abandoned = true;
            // Copied, not moved out: the request stays in the set until its completion comes or
            // the context is destroyed.
            unsent.push_back(request->outgoing);
        }
    }
    std::sort(unsent.begin(), unsent.end(),
        [](const MqttOutgoing& a, const MqttOutgoing& b) { return a.token < b.token; });
    for (auto& message : context->outbox)
        unsent.push_back(std::move(message));
    context->outbox.clear();
    context->inflight = 0;
    return unsent;
}

int MqttImSdk::sendMsg(const QString& text)
{
    return innerSendMsg(classTopic(), text);
}

int MqttImSdk::sendPeerMsg(const QString& dstUid, const QString& text)
{
    // The uid becomes one level of the topic, so a slash in it would add levels and lead to a
    // different topic.
    if (!isSafeTopicLevel(dstUid)) {
        qCritical().noquote() << "<SendMqttMsg> refused: the peer uid is not a valid topic level:" << dstUid;
        return -1;
    }
    return innerSendMsg(p2pTopic(dstUid), text);
}

int MqttImSdk::sendMsgToServer(const QString& text)
{
    qInfo().noquote() << QStringLiteral("send topic:%1 msg:%2").arg(serverTopic(), ImText::cut(text));
    return innerSendMsg(serverTopic(), text);
}

void MqttImSdk::slot_sendMsgSuccess(int token)
{
    qInfo().noquote() << QStringLiteral("<SendMqttMsg> sendMsgSuccess token:%1").arg(token);
    emit signal_sendMsgSuccess(token);
}

void MqttImSdk::slot_sendMsgFailure(int token, int errCode, QString errMsg)
{
    qCritical().noquote()
        << QStringLiteral("<SendMqttMsg> sendMsgFailure, code:%1, msg:%2").arg(errCode).arg(errMsg);
    ActionLog::instance()->ErrorInfo(QStringLiteral("mqtt_message_send_failure"),
        QStringLiteral("{channelid:%1,code:%2,errMsg:%3}").arg(m_classId).arg(errCode).arg(errMsg));
    emit signal_sendMsgFailure(token, errCode, errMsg);
}

void MqttImSdk::slot_messageDelivered(int token)
{
    qInfo().noquote() << QStringLiteral("deliveryComplete, token:%1").arg(token);
}

void MqttImSdk::slot_connectionLost(QString lostCause)
{
    qInfo().noquote() << QStringLiteral("slot_connectionLost, {uid:%1, cause:%2}").arg(m_uid, lostCause);
    ActionLog::instance()->ErrorInfo(
        QStringLiteral("mqtt_connection_lost"), QStringLiteral("{uid:%1, cause:%2}").arg(m_uid, lostCause));
    // What was not confirmed waits for the broker with what is sent from now on.
    beginAway(m_context);
    // Emitted after beginAway, so a slot that sends or logs in at once finds the outage recorded
    // and its messages are queued instead of refused.
    emit signal_connectionLost(lostCause);
}

void MqttImSdk::slot_messageArrived(ReceivedEnvelope envelope)
{
    const BaseMessageEntity& header = envelope.header;
    // The sender names a peer topic below (and a member everywhere else): one that would change a
    // topic's shape is not a member's uid.
    if (!header.sender.isEmpty() && !isSafeTopicLevel(header.sender)) {
        qCritical().noquote() << "dropped an mqtt message whose sender is not a valid uid:"
                              << ImText::cut(header.sender);
        return;
    }
    const bool presence = header.type == static_cast<int>(IMMsgType::JoinChannel)
        || header.type == static_cast<int>(IMMsgType::LeaveChannel)
        || header.type == static_cast<int>(IMMsgType::UserJoin);
    // The class topic is one we subscribe to ourselves, so the broker returns our own messages.
    // Only presence is filtered out here; other messages of our own still reach
    // signal_messageArrived.
    if (presence && header.sender == Singleton<GlobalCurrentUser>::instance()->getUserId()) {
        // Our own presence, back from the broker: it announces nobody.
        qInfo().noquote() << "The msg that received is from current user.";
        return;
    }
    switch (header.type) {
    case static_cast<int>(IMMsgType::JoinChannel):
        // A newcomer cannot know who is there already, so each member answers with UserJoin on the
        // newcomer's own topic. A UserJoin is not answered in turn, which ends the exchange after
        // one round. The replay uses the same topic and goes out after the answer.
        if (answersJoinOf(header.sender)) {
            sendPresence(p2pTopic(header.sender), static_cast<int>(IMMsgType::UserJoin));
            replayTo(header.sender);
            slot_channelUserJoined(header.sender);
        }
        break;
    case static_cast<int>(IMMsgType::LeaveChannel):
        slot_channelUserLeaved(header.sender);
        break;
    case static_cast<int>(IMMsgType::UserJoin):
        if (isLessonMember(header.sender))
            slot_channelUserJoined(header.sender);
        break;
    default:
        break;
    }
    // Presence of others is passed on as well, including a join that was not answered.
    emit signal_messageArrived(envelope);
}

bool MqttImSdk::isLessonMember(const QString& uid)
{
    // An entry without a uid is how a failed search in the user list shows, hence the test of the
    // result's uid.
    if (!uid.isEmpty() && !UserList::instance()->findUserByUid(uid).uid.isEmpty())
        return true;
    // Logged once a second at most, with how many came meanwhile: a flood makes few lines.
    ++m_strangersIgnored;
    const qint64 now = monotonicMs();
    // 0 stands for nothing logged yet, so the first stranger is logged at once. The count is not
    // reset after a line and so gives the total.
    if (m_strangerLoggedMs == 0 || now - m_strangerLoggedMs >= kJoinAnswerIntervalMs) {
        qWarning().noquote() << QStringLiteral(
            "presence of %1, who is no member of the lesson: ignored (%2 so far)")
                                    .arg(ImText::cut(uid))
                                    .arg(m_strangersIgnored);
        m_strangerLoggedMs = now;
    }
    return false;
}

bool MqttImSdk::answersJoinOf(const QString& uid)
{
    if (!isLessonMember(uid))
        return false;
    const qint64 now = monotonicMs();
    auto answered = m_joinAnsweredMs.find(uid);
    // Measured from the last answered join. With an interval T, joins at 0, 0.6T and 1.1T are
    // answered, ignored and answered: the ignored one does not prolong the wait.
    if (answered != m_joinAnsweredMs.end() && now - answered.value() < kJoinAnswerIntervalMs) {
        qInfo().noquote() << QStringLiteral("join of %1 answered %2 ms ago: not again")
                                 .arg(ImText::cut(uid))
                                 .arg(now - answered.value());
        return false;
    }
    // Replaces the earlier time for this uid. Strangers have been turned away above, so the table
    // holds members' uids only.
    m_joinAnsweredMs.insert(uid, now);
    return true;
}

void MqttImSdk::slot_channelUserJoined(QString uid)
{
    qInfo().noquote() << QStringLiteral("onChannelUserJoined, uid:%1").arg(ImText::cut(uid));
    emit signal_channelUserJoined(uid);
}

void MqttImSdk::slot_channelUserLeaved(QString uid)
{
    qInfo().noquote() << QStringLiteral("onChannelUserLeaved, uid:%1").arg(ImText::cut(uid));
    emit signal_channelUserLeaved(uid);
}

QString MqttImSdk::buildPresence(int type) const
{
    // The builder has to be set before login, since loginImpl already needs its text for the will.
    // Without one, neither the will nor any presence is sent, while connecting still works.
    if (!m_presenceBuilder) {
        qCritical().noquote() << "no presence builder is set; presence" << type << "is not sent";
        return QString();
    }
    return m_presenceBuilder(type, m_classId, m_uid);
}

void MqttImSdk::sendPresence(const QString& topic, int type)
{
    const QString text = buildPresence(type);
    // Goes through send like other messages, so presence also waits during an outage and counts
    // towards m_maxWaiting, but it is not kept for replay.
    if (!text.isEmpty())
        send(topic, text, false);
}
