#include "biz/im/agora/sdk/signalclient.h"

#include "biz/im/topiclevel.h"
#include "platform/tcpnodelay.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <cstring>

namespace agora_sdk_win {

namespace {
constexpr int kKeepAliveSeconds = 20;
constexpr int kConnectTimeoutSeconds = 10;
constexpr int kReceiveWaitMs = 10;
constexpr int kMaxMessagesPerPump = 200;
constexpr int kDisconnectTimeoutMs = 200;
constexpr int kIdleWaitMs = 50;

QByteArray bytes(const char* data, unsigned int size)
{
    return data ? QByteArray(data, int(size)) : QByteArray();
}

QString text(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8);
}

QString jsonString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

unsigned int jsonUid(const QJsonObject& object)
{
    const double value = object.value(QLatin1String("uid")).toDouble(0);
    return value >= 0 && value <= 4294967295.0 ? static_cast<unsigned int>(value) : 0;
}
} // namespace

IAgoraAPI* getAgoraSDKInstanceWin(const char* appId, int appIdSize, const char* serverUri)
{
    if (!appId || appIdSize != 32 || !serverUri)
        return nullptr;
    const QByteArray id(appId, appIdSize);
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!hex32.match(QString::fromLatin1(id)).hasMatch())
        return nullptr;
    const QByteArray uri(serverUri);
    if (!uri.startsWith("tcp://") || uri.size() <= 6)
        return nullptr;
    return new SignalClient(id.toLower(), uri);
}

SignalClient::SignalClient(const QByteArray& appId, const QByteArray& serverUri)
    : m_appId(appId)
    , m_serverUri(serverUri)
{
}

SignalClient::~SignalClient()
{
    // The owner has stopped the loop and joined its thread; anything left open is closed quietly.
    m_quiet = true;
    closeConnection(true);
}

unsigned int SignalClient::accountNumber(const QString& account)
{
    bool ok = false;
    const qulonglong number = account.toULongLong(&ok);
    if (ok && number > 0 && number <= 0xFFFFFFFFull)
        return static_cast<unsigned int>(number);
    unsigned int hash = 2166136261u;
    for (const char c : account.toUtf8()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// ---- operations (any thread): queue the work for the loop ----

void SignalClient::registerCallback(ICallBack* callback)
{
    m_callback = callback;
}

void SignalClient::enqueue(Command command)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    m_wake.notify_one();
}

void SignalClient::loginWithRetry(const char* appId, unsigned int appIdSize, const char* account,
    unsigned int accountSize, const char* token, unsigned int tokenSize, unsigned int uid,
    const char* deviceId, unsigned int deviceIdSize, int retryIntervalSeconds, int retryCount)
{
    (void)deviceId;
    (void)deviceIdSize;
    Command command;
    command.kind = CommandKind::Login;
    command.first = bytes(appId, appIdSize);
    command.second = bytes(account, accountSize);
    command.third = bytes(token, tokenSize);
    command.uid = uid;
    command.retryIntervalSeconds = qMax(0, retryIntervalSeconds);
    command.retryCount = qMax(0, retryCount);
    enqueue(std::move(command));
}

void SignalClient::logout()
{
    Command command;
    command.kind = CommandKind::Logout;
    enqueue(std::move(command));
}

void SignalClient::joinChannel(const char* channelId, unsigned int channelIdSize)
{
    Command command;
    command.kind = CommandKind::Join;
    command.first = bytes(channelId, channelIdSize);
    enqueue(std::move(command));
}

void SignalClient::leaveChannel(const char* channelId, unsigned int channelIdSize)
{
    Command command;
    command.kind = CommandKind::Leave;
    command.first = bytes(channelId, channelIdSize);
    enqueue(std::move(command));
}

void SignalClient::sendInstantMessage(const char* account, unsigned int accountSize, unsigned int uid,
    const char* msg, unsigned int msgSize, const char* messageId, unsigned int messageIdSize)
{
    (void)uid;
    Command command;
    command.kind = CommandKind::SendPeer;
    command.first = bytes(account, accountSize);
    command.second = bytes(msg, msgSize);
    command.third = bytes(messageId, messageIdSize);
    enqueue(std::move(command));
}

void SignalClient::sendChannelMessage(const char* channelId, unsigned int channelIdSize, const char* msg,
    unsigned int msgSize, const char* messageId, unsigned int messageIdSize)
{
    Command command;
    command.kind = CommandKind::SendChannel;
    command.first = bytes(channelId, channelIdSize);
    command.second = bytes(msg, msgSize);
    command.third = bytes(messageId, messageIdSize);
    enqueue(std::move(command));
}

void SignalClient::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_quiet = true;
    m_wake.notify_all();
}

// ---- the network loop ----

void SignalClient::runNetworkLoop()
{
    log(QStringLiteral("network loop started"));
    for (;;) {
        std::deque<Command> batch;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stopping)
                break;
            if (m_commands.empty() && m_state != State::LoggedIn) {
                m_wake.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs),
                    [this] { return m_stopping || !m_commands.empty(); });
            }
            if (m_stopping)
                break;
            batch.swap(m_commands);
        }
        for (const Command& command : batch)
            execute(command);
        if (m_state == State::LoggedIn)
            pump();
        else if (m_state == State::Reconnecting && std::chrono::steady_clock::now() >= m_nextRetry)
            tryReconnect();
    }
    closeConnection(true);
    m_state = State::LoggedOut;
}

void SignalClient::execute(const Command& command)
{
    switch (command.kind) {
    case CommandKind::Login:
        doLogin(command);
        break;
    case CommandKind::Logout:
        doLogout();
        break;
    case CommandKind::Join:
        doJoin(text(command.first));
        break;
    case CommandKind::Leave:
        doLeave(text(command.first));
        break;
    case CommandKind::SendPeer:
        doSendPeer(text(command.first), command.second, command.third);
        break;
    case CommandKind::SendChannel:
        doSendChannel(text(command.first), command.second, command.third);
        break;
    }
}

void SignalClient::doLogin(const Command& command)
{
    ICallBack* cb = callback();
    if (m_state != State::LoggedOut) {
        log(QStringLiteral("login refused: already logged in as %1").arg(m_account));
        if (cb)
            cb->onLoginFailed(LOGIN_E_ALREADY);
        return;
    }
    if (command.first.toLower() != m_appId) {
        log(QStringLiteral("login refused: the application id differs from the instance's"));
        if (cb)
            cb->onLoginFailed(LOGIN_E_INVALID_APP_ID);
        return;
    }
    const QString account = text(command.second);
    if (!isSafeTopicLevel(account)) {
        log(QStringLiteral("login refused: invalid account"));
        if (cb)
            cb->onLoginFailed(LOGIN_E_INVALID_ACCOUNT);
        return;
    }
    m_account = account;
    m_uid = command.uid != 0 ? command.uid : accountNumber(account);
    m_token = command.third;
    m_retryIntervalSeconds = command.retryIntervalSeconds;
    m_retryCount = command.retryCount;
    m_channel.clear();
    m_members.clear();
    const int rc = connectSession();
    if (rc != MQTTCLIENT_SUCCESS) {
        m_token.clear();
        log(QStringLiteral("login failed, account:%1, code:%2, cannot connect to %3: %4")
                .arg(account)
                .arg(rc)
                .arg(QString::fromUtf8(m_serverUri), QString::fromUtf8(MQTTClient_strerror(rc))));
        if (cb)
            cb->onLoginFailed(rc == 4 || rc == 5 ? LOGIN_E_REJECTED : LOGIN_E_NET);
        return;
    }
    m_state = State::LoggedIn;
    log(QStringLiteral("logged in, account:%1, uid:%2").arg(account).arg(m_uid));
    if (cb)
        cb->onLoginSuccess(m_uid, m_connectionNumber);
}

void SignalClient::doLogout()
{
    if (m_state == State::LoggedOut) {
        log(QStringLiteral("logout while not logged in"));
        return;
    }
    endLogin(LOGOUT_E_USER);
}

void SignalClient::doJoin(const QString& channelId)
{
    ICallBack* cb = callback();
    const QByteArray id = channelId.toUtf8();
    if (m_state != State::LoggedIn) {
        if (cb)
            cb->onChannelJoinFailed(id.constData(), unsigned(id.size()), CHANNEL_E_NOT_LOGGED_IN);
        return;
    }
    if (!isSafeTopicLevel(channelId)) {
        if (cb)
            cb->onChannelJoinFailed(id.constData(), unsigned(id.size()), CHANNEL_E_INVALID_NAME);
        return;
    }
    if (!m_channel.isEmpty() && m_channel != channelId)
        doLeave(m_channel);
    if (!subscribeChannel(channelId)) {
        if (cb)
            cb->onChannelJoinFailed(id.constData(), unsigned(id.size()), CHANNEL_E_NET);
        return;
    }
    m_channel = channelId;
    m_members.clear();
    if (cb)
        cb->onChannelJoined(id.constData(), unsigned(id.size()));
    announce(channelId, "join");
}

void SignalClient::doLeave(const QString& channelId)
{
    ICallBack* cb = callback();
    const QByteArray id = channelId.toUtf8();
    if (channelId.isEmpty() || channelId != m_channel) {
        log(QStringLiteral("leave of a channel not joined: %1").arg(channelId));
        if (cb)
            cb->onChannelLeaved(id.constData(), unsigned(id.size()), CHANNEL_E_INVALID_NAME);
        return;
    }
    if (m_state == State::LoggedIn) {
        announce(channelId, "leave");
        const QByteArray msgTopic = channelTopic(channelId, "msg").toUtf8();
        const QByteArray presenceTopic = channelTopic(channelId, "presence").toUtf8();
        char* topics[]
            = {const_cast<char*>(msgTopic.constData()), const_cast<char*>(presenceTopic.constData())};
        const int rc = MQTTClient_unsubscribeMany(m_client, 2, topics);
        if (rc != MQTTCLIENT_SUCCESS)
            error("unsubscribe", rc, QString::fromUtf8(MQTTClient_strerror(rc)));
    }
    m_channel.clear();
    m_members.clear();
    if (cb)
        cb->onChannelLeaved(id.constData(), unsigned(id.size()), CHANNEL_OK);
}

void SignalClient::doSendPeer(const QString& account, const QByteArray& message, const QByteArray& messageId)
{
    const int code = !isSafeTopicLevel(account) ? MESSAGE_E_INVALID_TARGET : 0;
    sendMessage(topicRoot() + QStringLiteral("/peer/") + account, code, message, messageId);
}

void SignalClient::doSendChannel(
    const QString& channelId, const QByteArray& message, const QByteArray& messageId)
{
    const int code = channelId.isEmpty() || channelId != m_channel ? MESSAGE_E_NOT_IN_CHANNEL : 0;
    sendMessage(channelTopic(channelId, "msg"), code, message, messageId);
}

void SignalClient::sendMessage(
    const QString& topic, int targetError, const QByteArray& message, const QByteArray& messageId)
{
    int code = 0;
    if (m_state != State::LoggedIn)
        code = MESSAGE_E_NOT_LOGGED_IN;
    else if (targetError != 0)
        code = targetError;
    else if (unsigned(message.size()) > kMaxMessageBytes)
        code = MESSAGE_E_TOO_LONG;
    int token = 0;
    if (code == 0) {
        QJsonObject object;
        object.insert(QStringLiteral("from"), m_account);
        object.insert(QStringLiteral("uid"), double(m_uid));
        object.insert(QStringLiteral("session"), m_session);
        object.insert(QStringLiteral("msg"), text(message));
        if (publish(topic, object, 1, &token) != MQTTCLIENT_SUCCESS)
            code = MESSAGE_E_NET;
    }
    if (code != 0) {
        if (ICallBack* cb = callback())
            cb->onMessageSendError(messageId.constData(), unsigned(messageId.size()), code);
        return;
    }
    m_pendingSends.insert(token, messageId);
}

// ---- connection ----

int SignalClient::connectSession()
{
    closeConnection(false);
    m_session = QUuid::createUuid().toString(QUuid::Id128).left(16);
    const QByteArray clientId = QByteArrayLiteral("nvsig-") + m_session.toLatin1();
    int rc = MQTTClient_create(
        &m_client, m_serverUri.constData(), clientId.constData(), MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    if (rc != MQTTCLIENT_SUCCESS) {
        error("create", rc, QString::fromUtf8(MQTTClient_strerror(rc)));
        m_client = nullptr;
        return rc;
    }

    QJsonObject gone;
    gone.insert(QStringLiteral("op"), QStringLiteral("gone"));
    gone.insert(QStringLiteral("from"), m_account);
    gone.insert(QStringLiteral("uid"), double(m_uid));
    gone.insert(QStringLiteral("session"), m_session);
    const QByteArray willTopic = (topicRoot() + QStringLiteral("/presence")).toUtf8();
    const QByteArray willText = QJsonDocument(gone).toJson(QJsonDocument::Compact);
    const QByteArray userName = m_account.toUtf8();

    MQTTClient_willOptions will = MQTTClient_willOptions_initializer;
    will.topicName = willTopic.constData();
    will.message = willText.constData();
    will.qos = 1;
    will.retained = 0;
    MQTTClient_connectOptions options = MQTTClient_connectOptions_initializer;
    options.keepAliveInterval = kKeepAliveSeconds;
    options.cleansession = 1;
    options.reliable = 0;
    options.connectTimeout = kConnectTimeoutSeconds;
    options.MQTTVersion = MQTTVERSION_3_1_1;
    options.username = userName.constData();
    options.password = m_token.constData();
    options.will = &will;
    rc = MQTTClient_connect(m_client, &options);
    if (rc != MQTTCLIENT_SUCCESS) {
        MQTTClient_destroy(&m_client);
        m_client = nullptr;
        return rc;
    }

    const QUrl server(QString::fromUtf8(m_serverUri));
    TcpNoDelay::applyToConnectionsTo(server.host(), server.port(1883));

    const QByteArray peerTopic = (topicRoot() + QStringLiteral("/peer/") + m_account).toUtf8();
    const QByteArray sessionTopic = (topicRoot() + QStringLiteral("/session/") + m_account).toUtf8();
    char* topics[] = {const_cast<char*>(peerTopic.constData()), const_cast<char*>(sessionTopic.constData()),
        const_cast<char*>(willTopic.constData())};
    int qos[] = {1, 1, 1};
    rc = MQTTClient_subscribeMany(m_client, 3, topics, qos);
    if (rc == MQTTCLIENT_SUCCESS && (qos[0] == 0x80 || qos[1] == 0x80 || qos[2] == 0x80))
        rc = MQTTCLIENT_FAILURE;
    if (rc != MQTTCLIENT_SUCCESS) {
        error("subscribe", rc, QStringLiteral("session topics"));
        closeConnection(false);
        return rc;
    }
    QJsonObject notice;
    notice.insert(QStringLiteral("op"), QStringLiteral("login"));
    notice.insert(QStringLiteral("session"), m_session);
    publish(text(sessionTopic), notice, 1, nullptr);
    ++m_connectionNumber;
    return MQTTCLIENT_SUCCESS;
}

bool SignalClient::subscribeChannel(const QString& channelId)
{
    const QByteArray msgTopic = channelTopic(channelId, "msg").toUtf8();
    const QByteArray presenceTopic = channelTopic(channelId, "presence").toUtf8();
    char* topics[] = {const_cast<char*>(msgTopic.constData()), const_cast<char*>(presenceTopic.constData())};
    int qos[] = {1, 1};
    int rc = MQTTClient_subscribeMany(m_client, 2, topics, qos);
    if (rc == MQTTCLIENT_SUCCESS && (qos[0] == 0x80 || qos[1] == 0x80))
        rc = MQTTCLIENT_FAILURE;
    if (rc != MQTTCLIENT_SUCCESS) {
        error("subscribe", rc, QStringLiteral("channel %1").arg(channelId));
        return false;
    }
    return true;
}

void SignalClient::closeConnection(bool announceLeave)
{
    if (!m_client)
        return;
    if (MQTTClient_isConnected(m_client)) {
        if (announceLeave && !m_channel.isEmpty())
            announce(m_channel, "leave");
        MQTTClient_disconnect(m_client, kDisconnectTimeoutMs);
    }
    checkCompletedSends();
    MQTTClient_destroy(&m_client);
    m_client = nullptr;
}

void SignalClient::endLogin(int code)
{
    closeConnection(true);
    failPendingSends(MESSAGE_E_NET);
    m_state = State::LoggedOut;
    m_channel.clear();
    m_members.clear();
    m_token.clear();
    log(QStringLiteral("login ended, account:%1, code:%2").arg(m_account).arg(code));
    if (ICallBack* cb = callback())
        cb->onLogout(code);
}

void SignalClient::connectionLost()
{
    log(QStringLiteral("connection lost, account:%1").arg(m_account));
    failPendingSends(MESSAGE_E_NET);
    if (m_client) {
        MQTTClient_destroy(&m_client);
        m_client = nullptr;
    }
    m_members.clear();
    if (m_retryCount <= 0) {
        endLogin(LOGOUT_E_NET);
        return;
    }
    m_state = State::Reconnecting;
    m_retriesDone = 0;
    m_nextRetry = std::chrono::steady_clock::now();
}

void SignalClient::tryReconnect()
{
    ++m_retriesDone;
    if (ICallBack* cb = callback())
        cb->onReconnecting(unsigned(m_retriesDone));
    if (connectSession() == MQTTCLIENT_SUCCESS) {
        m_state = State::LoggedIn;
        if (ICallBack* cb = callback())
            cb->onReconnected(m_connectionNumber);
        if (!m_channel.isEmpty()) {
            if (subscribeChannel(m_channel)) {
                announce(m_channel, "join");
            } else {
                const QByteArray id = m_channel.toUtf8();
                m_channel.clear();
                if (ICallBack* cb = callback())
                    cb->onChannelLeaved(id.constData(), unsigned(id.size()), CHANNEL_E_NET);
            }
        }
        return;
    }
    if (m_retriesDone >= m_retryCount) {
        endLogin(LOGOUT_E_NET);
        return;
    }
    m_nextRetry = std::chrono::steady_clock::now() + std::chrono::seconds(m_retryIntervalSeconds);
}

// ---- traffic ----

void SignalClient::pump()
{
    for (int i = 0; i < kMaxMessagesPerPump && m_state == State::LoggedIn; ++i) {
        char* topicName = nullptr;
        int topicLength = 0;
        MQTTClient_message* message = nullptr;
        const int rc
            = MQTTClient_receive(m_client, &topicName, &topicLength, &message, i == 0 ? kReceiveWaitMs : 0);
        if (rc != MQTTCLIENT_SUCCESS && rc != MQTTCLIENT_TOPICNAME_TRUNCATED) {
            if (message)
                MQTTClient_freeMessage(&message);
            if (topicName)
                MQTTClient_free(topicName);
            connectionLost();
            return;
        }
        if (!message) {
            if (!MQTTClient_isConnected(m_client)) {
                if (topicName)
                    MQTTClient_free(topicName);
                connectionLost();
                return;
            }
            if (topicName)
                MQTTClient_free(topicName);
            break;
        }
        const QString topic
            = topicLength > 0 ? QString::fromUtf8(topicName, topicLength) : QString::fromUtf8(topicName);
        const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
        MQTTClient_freeMessage(&message);
        MQTTClient_free(topicName);
        handleIncoming(topic, payload);
    }
    if (m_state == State::LoggedIn)
        checkCompletedSends();
}

void SignalClient::handleIncoming(const QString& topic, const QByteArray& payload)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        log(QStringLiteral("dropped a malformed packet on %1").arg(topic));
        return;
    }
    const QJsonObject object = document.object();
    const QString root = topicRoot() + QLatin1Char('/');
    if (!topic.startsWith(root))
        return;
    const QStringList levels = topic.mid(root.size()).split(QLatin1Char('/'));
    ICallBack* cb = callback();

    if (levels.size() == 2 && levels[0] == QLatin1String("peer") && levels[1] == m_account) {
        const QString from = jsonString(object, "from");
        if (from.isEmpty() || !object.value(QLatin1String("msg")).isString())
            return;
        const QByteArray fromBytes = from.toUtf8();
        const QByteArray msg = jsonString(object, "msg").toUtf8();
        if (cb)
            cb->onMessageInstantReceive(fromBytes.constData(), unsigned(fromBytes.size()), jsonUid(object),
                msg.constData(), unsigned(msg.size()));
        return;
    }
    if (levels.size() == 2 && levels[0] == QLatin1String("session") && levels[1] == m_account) {
        const QString session = jsonString(object, "session");
        if (jsonString(object, "op") == QLatin1String("login") && !session.isEmpty()
            && session != m_session) {
            log(QStringLiteral("the account logged in elsewhere"));
            endLogin(LOGOUT_E_KICKED);
        }
        return;
    }
    if (levels.size() == 1 && levels[0] == QLatin1String("presence")) {
        const QString session = jsonString(object, "session");
        if (jsonString(object, "op") == QLatin1String("gone") && m_members.contains(session)) {
            const Member member = m_members.take(session);
            const QByteArray account = member.account.toUtf8();
            if (cb)
                cb->onChannelUserLeaved(account.constData(), unsigned(account.size()), member.uid);
        }
        return;
    }
    if (levels.size() == 3 && levels[0] == QLatin1String("channel") && levels[1] == m_channel) {
        if (jsonString(object, "session") == m_session)
            return; // our own traffic comes back from the broker
        if (levels[2] == QLatin1String("presence")) {
            handleChannelPresence(levels[1], object);
        } else if (levels[2] == QLatin1String("msg")) {
            const QString from = jsonString(object, "from");
            if (from.isEmpty() || !object.value(QLatin1String("msg")).isString())
                return;
            const QByteArray channel = levels[1].toUtf8();
            const QByteArray fromBytes = from.toUtf8();
            const QByteArray msg = jsonString(object, "msg").toUtf8();
            if (cb)
                cb->onMessageChannelReceive(channel.constData(), unsigned(channel.size()),
                    fromBytes.constData(), unsigned(fromBytes.size()), jsonUid(object), msg.constData(),
                    unsigned(msg.size()));
        }
    }
}

void SignalClient::handleChannelPresence(const QString& channelId, const QJsonObject& object)
{
    const QString op = jsonString(object, "op");
    const QString session = jsonString(object, "session");
    const QString from = jsonString(object, "from");
    if (session.isEmpty() || from.isEmpty())
        return;
    if (op == QLatin1String("join")) {
        addMember(session, from, jsonUid(object));
        announce(channelId, "here");
    } else if (op == QLatin1String("here")) {
        addMember(session, from, jsonUid(object));
    } else if (op == QLatin1String("leave") && m_members.contains(session)) {
        const Member member = m_members.take(session);
        const QByteArray account = member.account.toUtf8();
        if (ICallBack* cb = callback())
            cb->onChannelUserLeaved(account.constData(), unsigned(account.size()), member.uid);
    }
}

void SignalClient::addMember(const QString& session, const QString& account, unsigned int uid)
{
    if (m_members.contains(session))
        return;
    m_members.insert(session, Member {account, uid});
    const QByteArray bytes = account.toUtf8();
    if (ICallBack* cb = callback())
        cb->onChannelUserJoined(bytes.constData(), unsigned(bytes.size()), uid);
}

void SignalClient::announce(const QString& channelId, const char* op)
{
    QJsonObject object;
    object.insert(QStringLiteral("op"), QLatin1String(op));
    object.insert(QStringLiteral("from"), m_account);
    object.insert(QStringLiteral("uid"), double(m_uid));
    object.insert(QStringLiteral("session"), m_session);
    publish(channelTopic(channelId, "presence"), object, 1, nullptr);
}

int SignalClient::publish(const QString& topic, const QJsonObject& object, int qos, int* token)
{
    if (!m_client)
        return MQTTCLIENT_DISCONNECTED;
    // A completed earlier publish must be reported before its token can be handed out again.
    checkCompletedSends();
    const QByteArray topicBytes = topic.toUtf8();
    QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    MQTTClient_deliveryToken deliveryToken = 0;
    const int rc = MQTTClient_publish(
        m_client, topicBytes.constData(), payload.size(), payload.data(), qos, 0, &deliveryToken);
    if (rc != MQTTCLIENT_SUCCESS)
        error("publish", rc, QString::fromUtf8(MQTTClient_strerror(rc)));
    if (token)
        *token = deliveryToken;
    return rc;
}

void SignalClient::checkCompletedSends()
{
    if (m_pendingSends.isEmpty() || !m_client)
        return;
    MQTTClient_deliveryToken* tokens = nullptr;
    if (MQTTClient_getPendingDeliveryTokens(m_client, &tokens) != MQTTCLIENT_SUCCESS)
        return;
    QSet<int> pending;
    for (int i = 0; tokens && tokens[i] != -1; ++i)
        pending.insert(tokens[i]);
    if (tokens)
        MQTTClient_free(tokens);
    ICallBack* cb = callback();
    for (auto it = m_pendingSends.begin(); it != m_pendingSends.end();) {
        if (pending.contains(it.key())) {
            ++it;
            continue;
        }
        const QByteArray messageId = it.value();
        it = m_pendingSends.erase(it);
        if (cb)
            cb->onMessageSendSuccess(messageId.constData(), unsigned(messageId.size()));
    }
}

void SignalClient::failPendingSends(int code)
{
    const QMap<int, QByteArray> failed = m_pendingSends;
    m_pendingSends.clear();
    ICallBack* cb = callback();
    for (const QByteArray& messageId : failed) {
        if (cb)
            cb->onMessageSendError(messageId.constData(), unsigned(messageId.size()), code);
    }
}

// ---- helpers ----

QString SignalClient::topicRoot() const
{
    return QStringLiteral("nvsig/") + QString::fromLatin1(m_appId);
}

QString SignalClient::channelTopic(const QString& channelId, const char* kind) const
{
    return topicRoot() + QStringLiteral("/channel/") + channelId + QLatin1Char('/') + QLatin1String(kind);
}

ICallBack* SignalClient::callback() const
{
    return m_quiet ? nullptr : m_callback.load();
}

void SignalClient::log(const QString& line) const
{
    if (ICallBack* cb = callback()) {
        const QByteArray bytes = line.toUtf8();
        cb->onLog(bytes.constData(), unsigned(bytes.size()));
    }
}

void SignalClient::error(const char* name, int code, const QString& description) const
{
    if (ICallBack* cb = callback()) {
        const QByteArray desc = description.toUtf8();
        cb->onError(name, unsigned(std::strlen(name)), code, desc.constData(), unsigned(desc.size()));
    }
}

} // namespace agora_sdk_win
