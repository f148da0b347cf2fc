/*
 * Turns Paho's callback-driven client into blocking calls: a request is started through wait(),
 * which sleeps until the library's thread reports success or failure. The public connect variants
 * end in connectAs(), which drops the former client before it makes a new one. Arriving messages
 * come in on the library's thread, pass the hook and then join a mutex-guarded list that the test
 * reads as a copy. That list survives a reconnect and is emptied by clear().
 */
#include "support/rawmqtt.h"

#include "standin-server/brokeraccess.h"
#include "support/mosquittobroker.h"

#include <MQTTAsync.h>
#include <chrono>
#include <future>
#include <memory>

namespace {
constexpr int kWaitMs = 10000;

// The completion of one request, shared with the library's callback thread.
struct Completion
{
    std::promise<bool> done;
};

// Paho hands back the context placed in the request's options; setting the promise wakes the
// thread in wait().
void onSuccess(void* context, MQTTAsync_successData*)
{
    static_cast<Completion*>(context)->done.set_value(true);
}
void onFailure(void* context, MQTTAsync_failureData*)
{
    static_cast<Completion*>(context)->done.set_value(false);
}
} // namespace

RawMqtt::RawMqtt() = default;

RawMqtt::~RawMqtt()
{
    // The library's thread calls into this object, so the client has to go before the mutex, the
    // list and the hook do.
    disconnect();
}

// Returning 1 tells Paho that the message was taken. Ownership of the message and the topic then
// lies here, which is why both are freed after copying.
int RawMqtt::onArrived(void* context, char* topicName, int topicLength, void* message)
{
    auto* self = static_cast<RawMqtt*>(context);
    auto* mqttMessage = static_cast<MQTTAsync_message*>(message);
    Message copy;
    // A length of 0 means an ordinary zero-terminated topic; Paho gives a length only when the
    // topic contains zero bytes.
    copy.topic = topicLength > 0 ? QString::fromUtf8(topicName, topicLength) : QString::fromUtf8(topicName);
    // The payload has no terminator, so its length must be passed along.
    copy.text = QString::fromUtf8(static_cast<const char*>(mqttMessage->payload), mqttMessage->payloadlen);
    // Called without the lock held, so a hook may call messages() without a deadlock; it will not
    // find the current message there yet.
    if (self->m_hook)
        self->m_hook(copy);
    {
        QMutexLocker locker(&self->m_mutex);
        self->m_messages.append(copy);
    }
    MQTTAsync_freeMessage(&mqttMessage);
    MQTTAsync_free(topicName);
    return 1;
}

template <typename Request> bool RawMqtt::wait(Request request)
{
    // The completion outlives a time-out: the library may still call back later.
    auto* completion = new Completion;
    std::future<bool> result = completion->done.get_future();
    // A request that was not accepted gets no callback, so its completion can be deleted at once.
    if (!request(completion)) {
        delete completion;
        return false;
    }
    if (result.wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready)
        return false;
    const bool ok = result.get();
    delete completion;
    return ok;
}

bool RawMqtt::connect(
    const QString& serverUri, const QString& clientId, const QString& userName, const QString& password)
{
    // Without a user name the observer's login is used, and a password passed alongside is
    // ignored.
    if (userName.isEmpty()) {
        return connectAs(serverUri, clientId, QLatin1String(MosquittoBroker::kObserverUser),
            QLatin1String(MosquittoBroker::kObserverPassword));
    }
    return connectAs(serverUri, clientId, userName, password);
}

bool RawMqtt::connectAsMember(const QString& serverUri, const QString& userName, const QString& password)
{
    return connectAs(serverUri, BrokerAccess::clientIdOf(userName), userName, password);
}

bool RawMqtt::isConnected() const
{
    return m_client && MQTTAsync_isConnected(m_client);
}

bool RawMqtt::connectAnonymously(const QString& serverUri, const QString& clientId)
{
    // Goes to connectAs() directly, because connect() would replace the empty user name with the
    // observer.
    return connectAs(serverUri, clientId, QString(), QString());
}

bool RawMqtt::connectAs(
    const QString& serverUri, const QString& clientId, const QString& userName, const QString& password)
{
    disconnect();
    MQTTAsync client = nullptr;
    if (MQTTAsync_create(&client, serverUri.toUtf8().constData(), clientId.toUtf8().constData(),
            MQTTCLIENT_PERSISTENCE_NONE, nullptr)
        != MQTTASYNC_SUCCESS)
        return false;
    // Stored before the connection attempt, so that disconnect() can destroy the client even if
    // the attempt fails. A non-null m_client therefore does not mean connected; isConnected()
    // tells that.
    m_client = client;
    // Callbacks have to be set before connecting. The context given here is what onArrived() casts
    // back to RawMqtt.
    MQTTAsync_setCallbacks(
        client, this, nullptr, reinterpret_cast<MQTTAsync_messageArrived*>(&RawMqtt::onArrived), nullptr);
    const QByteArray user = userName.toUtf8();
    const QByteArray secret = password.toUtf8();
    return wait([client, &user, &secret](Completion* completion) {
        MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
        // For an anonymous connection both fields stay null, so the connect packet carries no
        // login at all.
        if (!user.isEmpty()) {
            options.username = user.constData();
            options.password = secret.constData();
        }
        // The broker keeps no subscriptions from an earlier connection, so subscribe() is needed
        // again after each connect.
        options.cleansession = 1;
        options.keepAliveInterval = 30;
        options.MQTTVersion = MQTTVERSION_3_1_1;
        options.onSuccess = &onSuccess;
        options.onFailure = &onFailure;
        options.context = completion;
        return MQTTAsync_connect(client, &options) == MQTTASYNC_SUCCESS;
    });
}

bool RawMqtt::subscribe(const QString& topicFilter)
{
    MQTTAsync client = m_client;
    if (!client)
        return false;
    const QByteArray filter = topicFilter.toUtf8();
    return wait([client, &filter](Completion* completion) {
        MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
        options.onSuccess = &onSuccess;
        options.onFailure = &onFailure;
        options.context = completion;
        // The 1 is the requested quality of service, at least once: a message may be delivered,
        // and recorded, twice.
        return MQTTAsync_subscribe(client, filter.constData(), 1, &options) == MQTTASYNC_SUCCESS;
    });
}

bool RawMqtt::publish(const QString& topic, const QString& text)
{
    MQTTAsync client = m_client;
    if (!client)
        return false;
    const QByteArray topicBytes = topic.toUtf8();
    QByteArray payload = text.toUtf8();
    return wait([client, &topicBytes, &payload](Completion* completion) {
        MQTTAsync_message message = MQTTAsync_message_initializer;
        message.payload = payload.data();
        // Counted in UTF-8 bytes, not characters: "é" has a length of 2.
        message.payloadlen = payload.size();
        // At this level success is reported after the broker's acknowledgement. True thus means
        // that the broker has the message, not that a subscriber has received it.
        message.qos = 1;
        MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
        options.onSuccess = &onSuccess;
        options.onFailure = &onFailure;
        options.context = completion;
        return MQTTAsync_sendMessage(client, topicBytes.constData(), &message, &options) == MQTTASYNC_SUCCESS;
    });
}

void RawMqtt::disconnect()
{
    if (!m_client)
        return;
    MQTTAsync client = m_client;
    // A client that never connected or has lost its connection skips the handshake and is just
    // destroyed.
    if (MQTTAsync_isConnected(client)) {
        wait([client](Completion* completion) {
            MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
            // Milliseconds that Paho may spend on finishing messages in flight before it
            // disconnects.
            options.timeout = 200;
            options.onSuccess = &onSuccess;
            options.onFailure = &onFailure;
            options.context = completion;
            return MQTTAsync_disconnect(client, &options) == MQTTASYNC_SUCCESS;
        });
    }
    // Done whatever the handshake's outcome; the null pointer then makes a repeated call return
    // early.
    MQTTAsync_destroy(&client);
    m_client = nullptr;
}

QVector<RawMqtt::Message> RawMqtt::messages() const
{
    // The copy is taken under the lock, so the caller can walk through it while further messages
    // arrive.
    QMutexLocker locker(&m_mutex);
    return m_messages;
}

QVector<RawMqtt::Message> RawMqtt::messagesOn(const QString& topic) const
{
    QVector<Message> found;
    for (const Message& message : messages()) {
        // Topics are compared literally: a filter such as "a/#" does not find a message on "a/b".
        if (message.topic == topic)
            found.append(message);
    }
    return found;
}

void RawMqtt::clear()
{
    QMutexLocker locker(&m_mutex);
    m_messages.clear();
}
