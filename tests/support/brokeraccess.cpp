/*
 * Builds the JSON commands that give a lesson member an account and a role in Mosquitto's dynamic
 * security plugin, and sends them to a running broker over an administrator's MQTT connection. The
 * builder functions keep no state: roles and clients are each made as a delete followed by a
 * create, and the role goes first because the new client refers to it by name. Admin remembers its
 * sign-in data, publishes a batch of commands and then reads until the answer bearing that batch's
 * mark arrives. Its calls block the calling thread.
 */
#include "support/brokeraccess.h"

#include <MQTTClient.h>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>

namespace BrokerAccess {

namespace {
constexpr const char* kControlTopic = "$CONTROL/dynamic-security/v1";
constexpr const char* kResponseTopic = "$CONTROL/dynamic-security/v1/response";
constexpr int kAnswerTimeoutMs = 5000;
const QString kStudentPrefix = QStringLiteral("username_student_");
const QString kTeacherPrefix = QStringLiteral("username_teacher_");

QJsonObject acl(const char* type, const QString& topic)
{
    return QJsonObject {{"acltype", QLatin1String(type)}, {"topic", topic}, {"allow", true}};
}

// The plugin grants sending and listening separately, so a topic used both ways needs two entries.
void readWrite(QJsonArray& acls, const QString& topic)
{
    acls.append(acl("publishClientSend", topic));
    acls.append(acl("subscribePattern", topic));
}

// The role depends on the uid alone, not on the user name: uid 7 gives "member-7". Role and client
// commands must both take the name from here, or the client would point to a role that does not
// exist.
QString roleName(const QString& uid)
{
    return QStringLiteral("member-") + uid;
}
} // namespace

// Yields the first candidate path that exists, or an empty string when none does, which the caller
// has to check for.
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

QJsonObject memberRole(const QString& uid, const QStringList& lessons)
{
    QJsonArray acls;
    const QString sig = QStringLiteral("nvsig/+/");
    readWrite(acls, sig + QStringLiteral("session/") + uid);
    // Peer topics end in receiver, then sender. Uid 7 listens on nvsig/+/peer/7/+ and sends on
    // nvsig/+/peer/+/7, so its message to uid 9 travels under peer/9/7 and the last level names
    // the sender.
    acls.append(acl("subscribePattern", sig + QStringLiteral("peer/%1/+").arg(uid)));
    acls.append(acl("publishClientSend", sig + QStringLiteral("peer/+/") + uid));
    readWrite(acls, sig + QStringLiteral("presence"));
    acls.append(acl("publishClientSend", QStringLiteral("tp/mirelo/signal/server")));
    for (const QString& lesson : lessons) {
        for (const char* kind : {"msg", "presence"}) {
            // The two-argument arg fills both places in one pass, so a "%2" inside a lesson id
            // would stay as it is. For lesson L1, uid 7 may listen to everyone under
            // channel/L1/msg/ but publish only on channel/L1/msg/7.
            const QString channel = sig + QStringLiteral("channel/%1/%2/").arg(lesson, QLatin1String(kind));
            acls.append(acl("subscribePattern", channel + QLatin1Char('+')));
            acls.append(acl("publishClientSend", channel + uid));
        }
        readWrite(acls, QStringLiteral("tp/mirelo/signal/channel/%1/message").arg(lesson));
        acls.append(
            acl("publishClientSend", QStringLiteral("tp/mirelo/signal/p2p/+/channel/%1").arg(lesson)));
        acls.append(
            acl("subscribePattern", QStringLiteral("tp/mirelo/signal/p2p/%1/channel/%2").arg(uid, lesson)));
    }
    return QJsonObject {{"rolename", roleName(uid)}, {"acls", acls}};
}

// "username_student_42" and "username_teacher_42" both give "42". A name with neither prefix comes
// back whole, so a bare uid passes through unchanged.
QString uidOfUserName(const QString& userName)
{
    for (const QString& prefix : {kStudentPrefix, kTeacherPrefix}) {
        if (userName.startsWith(prefix))
            return userName.mid(prefix.size());
    }
    return userName;
}

// Deleting first makes the batch repeatable: a role left from an earlier run goes, with its old
// lessons, before the new one is made. On a fresh broker the delete fails, which Admin::run
// tolerates.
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
            {"roles", QJsonArray {QJsonObject {{"rolename", roleName(uid)}}}}}};
}

QJsonArray memberCommands(
    const QString& userName, const QString& password, const QString& uid, const QStringList& lessons)
{
    QJsonArray commands = roleCommands(uid, lessons);
    for (const QJsonValue& command : clientCommands(userName, password, uid))
        commands.append(command);
    return commands;
}

// ---- the administrator's client ----

Admin::Admin() = default;

Admin::~Admin()
{
    disconnect();
}

// m_client is set only once both sign-in and subscription have succeeded, so a failure leaves it
// null. The sign-in data stays stored even then, and a later run tries again with it. error must
// not be null; it is written only on failure.
bool Admin::connect(const QString& serverUri, const QString& user, const QString& password, QString* error,
    const QString& caFile)
{
    disconnect();
    // run passes these same members in by reference, so they must not be cleared before this
    // point, in disconnect for instance.
    m_serverUri = serverUri;
    m_user = user;
    m_password = password;
    m_caFile = caFile;
    // The option structs hold bare pointers into these byte arrays, which therefore need names and
    // must live until MQTTClient_connect has returned.
    const QByteArray caBytes = caFile.toUtf8();
    MQTTClient_SSLOptions ssl = MQTTClient_SSLOptions_initializer;
    ssl.enableServerCertAuth = 1;
    if (!caBytes.isEmpty())
        ssl.trustStore = caBytes.constData();
    const QByteArray uri = serverUri.toUtf8();
    // A broker drops the older of two connections with the same client id, hence the random part.
    // 8 + 12 = 20 characters stay within the 23 that every MQTT 3.1.1 broker must accept.
    const QByteArray clientId
        = QByteArrayLiteral("nvadmin-") + QUuid::createUuid().toByteArray(QUuid::Id128).left(12);
    MQTTClient client = nullptr;
    if (MQTTClient_create(
            &client, uri.constData(), clientId.constData(), MQTTCLIENT_PERSISTENCE_NONE, nullptr)
        != MQTTCLIENT_SUCCESS) {
        *error = QStringLiteral("cannot make an MQTT client for %1").arg(serverUri);
        return false;
    }
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    MQTTClient_connectOptions options = MQTTClient_connectOptions_initializer;
    options.keepAliveInterval = 60;
    options.cleansession = 1;
    options.connectTimeout = 5;
    options.username = userBytes.constData();
    options.password = passwordBytes.constData();
    options.ssl = serverUri.startsWith(QLatin1String("ssl://")) ? &ssl : nullptr;
    int rc = MQTTClient_connect(client, &options);
    // The subscription has to stand before the first command is published, or its answer could
    // pass unheard.
    if (rc == MQTTCLIENT_SUCCESS)
        rc = MQTTClient_subscribe(client, kResponseTopic, 1);
    if (rc != MQTTCLIENT_SUCCESS) {
        *error = QStringLiteral("the broker's administrator could not sign in at %1 (code %2)")
                     .arg(serverUri)
                     .arg(rc);
        MQTTClient_destroy(&client);
        return false;
    }
    m_client = client;
    return true;
}

bool Admin::isConnected() const
{
    return m_client && MQTTClient_isConnected(static_cast<MQTTClient>(m_client));
}

// Sends the commands as one batch and succeeds when no command other than a delete reports an
// error. An empty batch ends in the time-out, because an answer without responses is skipped.
bool Admin::run(const QJsonArray& commands, QString* error)
{
    if (!isConnected() && !m_serverUri.isEmpty()) {
        // The broker was restarted: sign in again.
        if (!connect(m_serverUri, m_user, m_password, error, m_caFile))
            return false;
    }
    if (!m_client) {
        *error = QStringLiteral("no broker administrator connection");
        return false;
    }
    auto client = static_cast<MQTTClient>(m_client);
    // Every command of a batch carries the same mark, so checking the first response is enough. If
    // c1 timed out and its answer comes late, the wait for c2 passes over it.
    const QString correlation = QStringLiteral("c%1").arg(++m_sequence);
    QJsonArray tagged;
    for (const QJsonValue& value : commands) {
        QJsonObject command = value.toObject();
        command.insert(QStringLiteral("correlationData"), correlation);
        tagged.append(command);
    }
    QByteArray payload = QJsonDocument(QJsonObject {{"commands", tagged}}).toJson(QJsonDocument::Compact);
    MQTTClient_deliveryToken token = 0;
    // Completion at QoS 1 means only that the broker has received the message; whether the
    // commands worked is known from the answer read below.
    int rc = MQTTClient_publish(client, kControlTopic, payload.size(), payload.data(), 1, 0, &token);
    if (rc == MQTTCLIENT_SUCCESS)
        rc = MQTTClient_waitForCompletion(client, token, kAnswerTimeoutMs);
    if (rc != MQTTCLIENT_SUCCESS) {
        *error = QStringLiteral("control command not sent (code %1)").arg(rc);
        return false;
    }
    QDeadlineTimer deadline(kAnswerTimeoutMs);
    while (!deadline.hasExpired()) {
        char* topic = nullptr;
        int topicLength = 0;
        MQTTClient_message* message = nullptr;
        // Receiving in slices of 200 ms lets the loop look at its deadline between them.
        rc = MQTTClient_receive(client, &topic, &topicLength, &message, 200);
        if (rc != MQTTCLIENT_SUCCESS && rc != MQTTCLIENT_TOPICNAME_TRUNCATED) {
            *error = QStringLiteral("the broker's administrator lost its connection (code %1)").arg(rc);
            return false;
        }
        // Success without a message means that the slice ended with nothing received.
        if (!message) {
            if (topic)
                MQTTClient_free(topic);
            continue;
        }
        const QJsonObject answer = QJsonDocument::fromJson(
            QByteArray(static_cast<const char*>(message->payload), message->payloadlen))
                                       .object();
        MQTTClient_freeMessage(&message);
        MQTTClient_free(topic);
        const QJsonArray responses = answer.value(QStringLiteral("responses")).toArray();
        if (responses.isEmpty()
            || responses.first().toObject().value(QStringLiteral("correlationData")).toString()
                != correlation)
            continue;
        for (const QJsonValue& value : responses) {
            const QJsonObject response = value.toObject();
            const QString failure = response.value(QStringLiteral("error")).toString();
            const QString command = response.value(QStringLiteral("command")).toString();
            // A delete may fail because there was nothing to delete. Any other error ends the run
            // with the first failure; commands of the batch that did work are not undone.
            if (failure.isEmpty() || command.startsWith(QLatin1String("delete")))
                continue;
            *error = QStringLiteral("%1: %2").arg(command, failure);
            return false;
        }
        return true;
    }
    *error = QStringLiteral("the broker did not answer a control command within %1 ms").arg(kAnswerTimeoutMs);
    return false;
}

void Admin::disconnect()
{
    if (!m_client)
        return;
    auto client = static_cast<MQTTClient>(m_client);
    if (MQTTClient_isConnected(client))
        MQTTClient_disconnect(client, 100);
    MQTTClient_destroy(&client);
    m_client = nullptr;
}

} // namespace BrokerAccess
