/*
 * Sets up an MQTT broker's accounts through Mosquitto's dynamic security plugin: who may sign in,
 * and which topics each member may publish or subscribe to. The free functions only build JSON:
 * memberRole() lists a member's topic rights, and the command functions wrap roles and clients
 * into batches. Admin sends such a batch with run(), which publishes it on the control topic and
 * blocks until the matching answer arrives. The MQTT library calls back on its own threads, so
 * completions and answers pass through AdminState under its mutex, and request() turns each
 * asynchronous call into a bounded wait.
 */
#include "standin-server/brokeraccess.h"

#include <MQTTAsync.h>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace BrokerAccess {

namespace {
constexpr const char* kControlTopic = "$CONTROL/dynamic-security/v1";
constexpr const char* kResponseTopic = "$CONTROL/dynamic-security/v1/response";
// Bounds each wait separately. On a live connection run() can block for up to twice this time,
// once for the sending and once for the answer.
constexpr int kAnswerTimeoutMs = 5000;
const QString kStudentPrefix = QStringLiteral("username_student_");
const QString kTeacherPrefix = QStringLiteral("username_teacher_");

QJsonObject acl(const char* type, const QString& topic)
{
    return QJsonObject {{"acltype", QLatin1String(type)}, {"topic", topic}, {"allow", true}};
}

// Grants both directions on one topic. The two rights are separate entries, so a topic given only
// one of them stays one-way for this role.
void readWrite(QJsonArray& acls, const QString& topic)
{
    acls.append(acl("publishClientSend", topic));
    acls.append(acl("subscribePattern", topic));
}

// The role and the client that refers to it both take the name from here, so the two cannot drift
// apart.
QString roleName(const QString& uid)
{
    return QStringLiteral("member-") + uid;
}
} // namespace

// Returns the first of the usual install places that exists, or an empty string when the plugin is
// in none of them.
QString pluginPath()
{
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/mosquitto_dynamic_security.so",
             "/usr/lib/aarch64-linux-gnu/mosquitto_dynamic_security.so",
             "/usr/lib/mosquitto_dynamic_security.so"}) {
        if (QFileInfo::exists(QLatin1String(path)))
            return QLatin1String(path);
    }
    return QString();
}

// Builds seven rights that do not depend on lessons, plus eight for each lesson, so a member with
// one lesson gets 15 entries. With an empty lesson list only the first seven remain.
QJsonObject memberRole(const QString& uid, const QStringList& lessons)
{
    QJsonArray acls;
    const QString sig = QStringLiteral("nvsig/+/");
    readWrite(acls, sig + QStringLiteral("session/") + uid);
    // In peer topics the receiver comes first and the sender last. Member 42 may therefore
    // subscribe to peer/42/+ and publish to peer/+/42, which means it reads only its own inbox and
    // sends only under its own id.
    acls.append(acl("subscribePattern", sig + QStringLiteral("peer/%1/+").arg(uid)));
    acls.append(acl("publishClientSend", sig + QStringLiteral("peer/+/") + uid));
    readWrite(acls, sig + QStringLiteral("presence"));
    acls.append(acl("publishClientSend", QStringLiteral("tp/mirelo/signal/server")));
    for (const QString& lesson : lessons) {
        for (const char* kind : {"msg", "presence"}) {
            // For uid 42 and lesson 9001 the msg round allows subscribing to
            // nvsig/+/channel/9001/msg/+ and publishing to nvsig/+/channel/9001/msg/42. Everyone
            // in the lesson is heard, but each member writes only to the topic that ends in its
            // own uid.
            const QString channel = sig + QStringLiteral("channel/%1/%2/").arg(lesson, QLatin1String(kind));
            acls.append(acl("subscribePattern", channel + QLatin1Char('+')));
            acls.append(acl("publishClientSend", channel + uid));
        }
        readWrite(acls, QStringLiteral("tp/mirelo/signal/channel/%1/message").arg(lesson));
        // Point-to-point messages of a lesson may go to any member, while the subscription below
        // covers only those addressed to this uid.
        acls.append(
            acl("publishClientSend", QStringLiteral("tp/mirelo/signal/p2p/+/channel/%1").arg(lesson)));
        acls.append(
            acl("subscribePattern", QStringLiteral("tp/mirelo/signal/p2p/%1/channel/%2").arg(uid, lesson)));
    }
    return QJsonObject {{"rolename", roleName(uid)}, {"acls", acls}};
}

// Strips a known prefix, so "username_student_42" gives "42". A name with neither prefix is
// returned whole and serves as the uid itself.
QString uidOfUserName(const QString& userName)
{
    for (const QString& prefix : {kStudentPrefix, kTeacherPrefix}) {
        if (userName.startsWith(prefix))
            return userName.mid(prefix.size());
    }
    return userName;
}

// Ties each user name to one client id: "username_teacher_7" gives "client_teacher_7", and a name
// without a known prefix, such as "abc", gives "nvsig-abc". clientCommands() puts this id into the
// account, so the client has to connect with exactly the same one.
QString clientIdOf(const QString& userName)
{
    if (userName.startsWith(kStudentPrefix))
        return QStringLiteral("client_student_") + userName.mid(kStudentPrefix.size());
    if (userName.startsWith(kTeacherPrefix))
        return QStringLiteral("client_teacher_") + userName.mid(kTeacherPrefix.size());
    return QStringLiteral("nvsig-") + userName;
}

// Deletes before creating, so the same batch works for a new member and for one whose lessons have
// changed. The delete fails for a new member, and run() tolerates that.
QJsonArray roleCommands(const QString& uid, const QStringList& lessons)
{
    QJsonObject role = memberRole(uid, lessons);
    role.insert(QStringLiteral("command"), QStringLiteral("createRole"));
    return QJsonArray {QJsonObject {{"command", "deleteRole"}, {"rolename", roleName(uid)}}, role};
}

QJsonArray clientCommands(const QString& userName, const QString& password, const QString& uid)
{
    return QJsonArray {QJsonObject {{"command", "deleteClient"}, {"username", userName}},
        QJsonObject {{"command", "createClient"}, {"username", userName}, {"password", password},
            {"clientid", clientIdOf(userName)},
            {"roles", QJsonArray {QJsonObject {{"rolename", roleName(uid)}}}}}};
}

// The role commands come first because createClient refers to the role by name, and the role has
// to exist by then. The full order is deleteRole, createRole, deleteClient, createClient.
QJsonArray memberCommands(
    const QString& userName, const QString& password, const QString& uid, const QStringList& lessons)
{
    QJsonArray commands = roleCommands(uid, lessons);
    for (const QJsonValue& command : clientCommands(userName, password, uid))
        commands.append(command);
    return commands;
}

// ---- the administrator's client ----

namespace {
// What the library's threads hand over: completions of requests and the plugin's answers.
struct AdminState
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> answers;
    // Set when the connection drops, so that run() stops waiting at once instead of using up its
    // whole timeout. connect() clears it.
    bool lost = false;
};

// The result of one request. It lives on the stack of request() and is handed to the library as
// the callback context, with a pointer to the shared state whose mutex guards it.
struct Completion
{
    AdminState* state = nullptr;
    bool done = false;
    bool ok = false;
};

// Everything that reads the Completion, including the notify through its state pointer, happens
// under the lock. Once the lock is free, request() can return and the Completion is gone.
void completed(void* context, bool ok)
{
    auto* completion = static_cast<Completion*>(context);
    std::lock_guard<std::mutex> lock(completion->state->mutex);
    completion->done = true;
    completion->ok = ok;
    completion->state->changed.notify_all();
}

void onSuccess(void* context, MQTTAsync_successData*)
{
    completed(context, true);
}

void onFailure(void* context, MQTTAsync_failureData*)
{
    completed(context, false);
}

void onSubscribed(void* context, MQTTAsync_successData* response)
{
    // A refused subscription comes back as granted QoS 0x80.
    completed(context, !response || response->alt.qos != 0x80);
}

int onArrived(void* context, char* topicName, int, MQTTAsync_message* message)
{
    auto* state = static_cast<AdminState*>(context);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // The payload is copied with its explicit length, as MQTT payloads carry no terminating
        // zero. The copy has to be made before the message is freed below.
        state->answers.emplace_back(static_cast<const char*>(message->payload), message->payloadlen);
        state->changed.notify_all();
    }
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topicName);
    // Tells the library that the message has been dealt with; 0 would make it deliver the message
    // again. Returning 1 also makes this function responsible for freeing the message and the
    // topic name.
    return 1;
}

void onLost(void* context, char*)
{
    auto* state = static_cast<AdminState*>(context);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->lost = true;
    state->changed.notify_all();
}

// Starts a request and waits (bounded) for its completion.
template <typename Start> bool request(AdminState* state, Start start)
{
    Completion completion {state};
    // Called without the lock, because the callback takes the same mutex. When the start itself is
    // refused no callback will follow, so there is nothing to wait for.
    if (!start(&completion))
        return false;
    std::unique_lock<std::mutex> lock(state->mutex);
    // The condition is tested before sleeping, so a completion that arrived between the start and
    // this line is not missed. A timeout and a reported failure both give false.
    return state->changed.wait_for(lock, std::chrono::milliseconds(kAnswerTimeoutMs), [&] {
        return completion.done;
    }) && completion.ok;
}
} // namespace

struct Admin::Private
{
    // Null whenever there is no client; connect() and disconnect() keep it so, and the other
    // methods test it.
    MQTTAsync client = nullptr;
    AdminState state;
};

Admin::Admin()
    : d(std::make_unique<Private>())
{
}

Admin::~Admin()
{
    disconnect();
}

// Signs in and then subscribes to the plugin's answers; only when both succeed does it return
// true. Otherwise it sets the error text, drops the client and returns false. Calling it while
// connected replaces the old connection.
bool Admin::connect(const QString& serverUri, const QString& user, const QString& password, QString* error,
    const QString& caFile)
{
    disconnect();
    // Kept even if the sign-in fails, so that run() can try again later. On such a retry the
    // arguments refer to these very members, so the disconnect() above must not clear them.
    m_serverUri = serverUri;
    m_user = user;
    m_password = password;
    m_caFile = caFile;
    {
        // Drops what an earlier connection left behind. A stale lost flag would make the next
        // run() give up before its answer came.
        std::lock_guard<std::mutex> lock(d->state.mutex);
        d->state.lost = false;
        d->state.answers.clear();
    }
    const QByteArray uri = serverUri.toUtf8();
    // A broker drops an existing connection when another arrives with the same client id, so each
    // sign-in takes a random one. It has 20 characters: the prefix of 8 and 12 hex digits.
    const QByteArray clientId
        = QByteArrayLiteral("nvadmin-") + QUuid::createUuid().toByteArray(QUuid::Id128).left(12);
    if (MQTTAsync_create(
            &d->client, uri.constData(), clientId.constData(), MQTTCLIENT_PERSISTENCE_NONE, nullptr)
        != MQTTASYNC_SUCCESS) {
        d->client = nullptr;
        *error = QStringLiteral("cannot make an MQTT client for %1").arg(serverUri);
        return false;
    }
    // The callbacks have to be in place before connecting. The null is the delivery callback,
    // which is not needed because each send reports through its own response options.
    MQTTAsync_setCallbacks(d->client, &d->state, &onLost, &onArrived, nullptr);
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    const QByteArray caBytes = caFile.toUtf8();
    MQTTAsync client = d->client;
    const bool connected = request(&d->state, [&](Completion* completion) {
        MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
        ssl.enableServerCertAuth = 1;
        if (!caBytes.isEmpty())
            ssl.trustStore = caBytes.constData();
        MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
        options.keepAliveInterval = 60;
        options.cleansession = 1;
        options.connectTimeout = 3; // within the wait for its completion
        options.username = userBytes.constData();
        options.password = passwordBytes.constData();
        options.ssl = serverUri.startsWith(QLatin1String("ssl://")) ? &ssl : nullptr;
        options.onSuccess = &onSuccess;
        options.onFailure = &onFailure;
        options.context = completion;
        return MQTTAsync_connect(client, &options) == MQTTASYNC_SUCCESS;
    });
    // Subscribing before any command is sent matters, since an answer published earlier would not
    // reach this client and run() would time out.
    const bool subscribed = connected && request(&d->state, [&](Completion* completion) {
        MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
        options.onSuccess = &onSubscribed;
        options.onFailure = &onFailure;
        options.context = completion;
        return MQTTAsync_subscribe(client, kResponseTopic, 1, &options) == MQTTASYNC_SUCCESS;
    });
    if (!subscribed) {
        *error = QStringLiteral("the broker's administrator could not sign in at %1").arg(serverUri);
        disconnect();
        return false;
    }
    return true;
}

bool Admin::isConnected() const
{
    return d->client && MQTTAsync_isConnected(d->client);
}

// Sends the commands as one batch and waits for the plugin's verdict on it. Returns true when no
// command other than a delete reports an error; otherwise it fills in the error text and returns
// false.
bool Admin::run(const QJsonArray& commands, QString* error)
{
    if (!isConnected() && !m_serverUri.isEmpty()) {
        // The broker was restarted: sign in again.
        if (!connect(m_serverUri, m_user, m_password, error, m_caFile))
            return false;
    }
    // Reached when connect() was never called, so there is no stored address to sign in to.
    if (!d->client) {
        *error = QStringLiteral("no broker administrator connection");
        return false;
    }
    // Marks this batch c1, c2 and so on. The counter is not reset on a new sign-in, so an answer
    // to an earlier batch cannot match a later one.
    const QString correlation = QStringLiteral("c%1").arg(++m_sequence);
    QJsonArray tagged;
    for (const QJsonValue& value : commands) {
        QJsonObject command = value.toObject();
        command.insert(QStringLiteral("correlationData"), correlation);
        tagged.append(command);
    }
    QByteArray payload = QJsonDocument(QJsonObject {{"commands", tagged}}).toJson(QJsonDocument::Compact);
    MQTTAsync client = d->client;
    const bool sent = request(&d->state, [&](Completion* completion) {
        MQTTAsync_message message = MQTTAsync_message_initializer;
        message.payload = payload.data();
        message.payloadlen = payload.size();
        message.qos = 1;
        MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
        options.onSuccess = &onSuccess;
        options.onFailure = &onFailure;
        options.context = completion;
        return MQTTAsync_sendMessage(client, kControlTopic, &message, &options) == MQTTASYNC_SUCCESS;
    });
    if (!sent) {
        *error = QStringLiteral("control command not sent");
        return false;
    }
    // One deadline covers the whole loop, so answers that belong to other batches do not extend
    // the wait. The minimum of 1 ms below still lets an answer that is already queued be picked
    // up.
    QDeadlineTimer deadline(kAnswerTimeoutMs);
    for (;;) {
        QByteArray answerText;
        {
            std::unique_lock<std::mutex> lock(d->state.mutex);
            if (!d->state.changed.wait_for(lock,
                    std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime())),
                    [this] { return !d->state.answers.empty() || d->state.lost; })) {
                *error = QStringLiteral("the broker did not answer a control command within %1 ms")
                             .arg(kAnswerTimeoutMs);
                return false;
            }
            // Queued answers are used up first, so a lost connection counts as a failure only when
            // no answer is left to read.
            if (d->state.answers.empty()) {
                *error = QStringLiteral("the broker's administrator lost its connection");
                return false;
            }
            answerText = d->state.answers.front();
            d->state.answers.pop_front();
        }
        const QJsonArray responses
            = QJsonDocument::fromJson(answerText).object().value(QStringLiteral("responses")).toArray();
        // Every command in a batch carries the same mark, so looking at the first response is
        // enough. Text that is not valid JSON gives an empty list and is passed over in the same
        // way.
        if (responses.isEmpty()
            || responses.first().toObject().value(QStringLiteral("correlationData")).toString()
                != correlation)
            continue;
        for (const QJsonValue& value : responses) {
            const QJsonObject response = value.toObject();
            const QString failure = response.value(QStringLiteral("error")).toString();
            const QString command = response.value(QStringLiteral("command")).toString();
            // Errors of delete commands are ignored because the batches delete before they create.
            // For a new member deleteRole reports an error while createRole does not, and the
            // batch counts as a success.
            if (failure.isEmpty() || command.startsWith(QLatin1String("delete")))
                continue;
            *error = QStringLiteral("%1: %2").arg(command, failure);
            return false;
        }
        return true;
    }
}

// Does nothing without a client, so connect() and the destructor can call it at any time. The
// stored address and sign-in data stay, which means a later run() connects again by itself.
void Admin::disconnect()
{
    if (!d->client)
        return;
    MQTTAsync client = d->client;
    if (MQTTAsync_isConnected(client)) {
        // The result is not looked at: whether or not the broker was told goodbye in time, the
        // client is destroyed next.
        request(&d->state, [client](Completion* completion) {
            MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
            options.timeout = 100;
            options.onSuccess = &onSuccess;
            options.onFailure = &onFailure;
            options.context = completion;
            return MQTTAsync_disconnect(client, &options) == MQTTASYNC_SUCCESS;
        });
    }
    MQTTAsync_destroy(&d->client);
    d->client = nullptr;
}

} // namespace BrokerAccess
