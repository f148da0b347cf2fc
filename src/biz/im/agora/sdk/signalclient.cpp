/*
 * Keeps one MQTT connection for a signalling login and turns its traffic into callbacks. Public
 * calls copy their arguments into commands, and Paho's callbacks into events; both queues are
 * guarded by m_mutex, and the thread in runNetworkLoop empties them, handling events first, then
 * commands, then timers. The login state, channel, member table and send tables belong to that
 * thread and are used without a lock. A send goes into m_outbox, moves to m_inflight when
 * published, and is confirmed when its acknowledgement returns. After a loss, unacknowledged
 * packets return to the front of m_outbox and wait there for the reconnect.
 */
#include "biz/im/agora/sdk/signalclient.h"

#include "biz/im/imtext.h"
#include "biz/im/topiclevel.h"
#include "platform/tcpnodelay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <functional>

namespace agora_sdk_win {

namespace {
using Clock = std::chrono::steady_clock;

// By the MQTT standard a broker gives up on a client silent for one and a half times this, here 30
// s, and then publishes the client's will. Other members thus learn of a dead session.
constexpr int kKeepAliveSeconds = 20;
// Connecting blocks the loop thread, so queued commands and events can wait this long behind an
// unreachable broker.
constexpr int kConnectTimeoutSeconds = 10;
// How long a disconnect may wait for messages still in flight. The loop thread is blocked
// meanwhile.
constexpr int kDisconnectTimeoutMs = 200;
// Events handled per turn of the loop before queued commands get their turn: a flood of incoming
// messages cannot hold a send back for long.
constexpr int kMaxEventsPerTurn = 256;

// A response's code as a number. Paho stores its own negative codes in the reason-code enum, whose
// values are all positive: read as the enum, such a code is out of its range (undefined behaviour).
int reasonCodeOf(const MQTTResponse& response)
{
    int code = 0;
    static_assert(sizeof(code) == sizeof(response.reasonCode), "the reason code is an int's size");
    std::memcpy(&code, &response.reasonCode, sizeof(code));
    return code;
}

// Subscribes to count topics at QoS 1 without this connection's own publications ("no local",
// MQTT 5): what this session sends never comes back to it. Returns the Paho code, or
// MQTTCLIENT_FAILURE when the broker refused any of the topics.
int subscribeAll(MQTTClient client, int count, char* const* topics)
{
    // Paho reads count entries from topics, qos and options alike, so both vectors must have
    // exactly that many.
    std::vector<int> qos(size_t(count), 1);
    MQTTSubscribe_options noLocal = MQTTSubscribe_options_initializer;
    noLocal.noLocal = 1;
    std::vector<MQTTSubscribe_options> options(size_t(count), noLocal);
    MQTTResponse response
        = MQTTClient_subscribeMany5(client, count, topics, qos.data(), options.data(), nullptr);
    // A negative code is Paho's own; else a reason code per topic (the granted QoS, or 0x80 and above
    // for a refusal): the first in reasonCode, every one in reasonCodes when there are several.
    const int first = reasonCodeOf(response);
    // A granted QoS (0 to 2) counts as success here, so callers can compare the result with
    // MQTTCLIENT_SUCCESS.
    int rc = first < 0 ? first : MQTTCLIENT_SUCCESS;
    if (first >= MQTTREASONCODE_UNSPECIFIED_ERROR)
        rc = MQTTCLIENT_FAILURE;
    // With several topics the first code may hide a later refusal: codes 1, 0x87, 1 pass the test
    // above, and the second one makes the result a failure here.
    for (int i = 0; i < response.reasonCodeCount && response.reasonCodes; ++i) {
        if (response.reasonCodes[i] >= MQTTREASONCODE_UNSPECIFIED_ERROR)
            rc = MQTTCLIENT_FAILURE;
    }
    // Frees the reasonCodes array too, so the codes have to be read before this.
    MQTTResponse_free(response);
    return rc;
}

// The broker refused the login itself (MQTT 3.1.1 codes 4 and 5, MQTT 5 reason codes), rather than
// not being reached.
bool isRefusedLogin(int rc)
{
    // A true result turns a failed first login into LOGIN_E_REJECTED and a failed reconnect into
    // LOGOUT_E_KICKED. A code added here therefore also stops further reconnect attempts.
    return rc == 4 || rc == 5 || rc == MQTTREASONCODE_BAD_USER_NAME_OR_PASSWORD
        || rc == MQTTREASONCODE_NOT_AUTHORIZED || rc == MQTTREASONCODE_CLIENT_IDENTIFIER_NOT_VALID
        || rc == MQTTREASONCODE_BANNED || rc == MQTTREASONCODE_BAD_AUTHENTICATION_METHOD;
}

// Makes a deep copy, so the caller may reuse its buffer as soon as the public call returns. Null
// gives an empty array whatever the size.
QByteArray bytes(const char* data, unsigned int size)
{
    return data ? QByteArray(data, int(size)) : QByteArray();
}

// Invalid UTF-8 does not fail: Qt puts replacement characters in its place.
QString text(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8);
}

// Merges several lambdas into one object with an overload per type, for std::visit. A variant
// alternative that no lambda accepts stops the build, so a new command or event cannot be
// forgotten.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Lets the lambda types be deduced from the braces, as they have no names to write out.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;
} // namespace

// Checks its arguments before creating anything and returns null on the first that does not fit.
// The length is tested before the text is read, so appId need not be NUL-terminated, while
// serverUri must be.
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
    // The id is stored in lower case: doLogin compares against that form, and topicRoot builds
    // topics from it, which MQTT matches case by case.
    return new SignalClient(id.toLower(), uri);
}

// Opens nothing. The connection is made by connectSession when a login command runs in the loop.
SignalClient::SignalClient(const QByteArray& appId, const QByteArray& serverUri)
    : m_appId(appId)
    , m_serverUri(serverUri)
{
}

SignalClient::~SignalClient()
{
    // The owner has stopped the loop and joined its thread; anything left open is closed quietly.
    m_quiet = true;
    // Does nothing when the loop has already closed the connection, since m_client is null by
    // then.
    closeConnection(true);
}

// Gives an account the same number on every machine. A decimal account from 1 to 4294967295 is its
// own number, so "12345" gives 12345; "0", "4294967296" or a name is hashed with 32-bit FNV-1a
// over its UTF-8 bytes. Numbers are not unique ("7" and "007" agree), so members are told apart by
// session instead.
unsigned int SignalClient::accountNumber(const QString& account)
{
    bool ok = false;
    const qulonglong number = account.toULongLong(&ok);
    if (ok && number > 0 && number <= 0xFFFFFFFFull)
        return static_cast<unsigned int>(number);
    unsigned int hash = 2166136261u;
    for (const char c : account.toUtf8()) {
        // Without the cast a byte above 0x7F could be sign-extended and flip the upper bits of the
        // hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Returns the wait before the given attempt, counted from 1. With a first wait of 1 s and a cap of
// 5 s, attempts 1 to 6 wait 0, 1, 2, 4, 5 and 5 s; the doubling reaches 8 s at attempt 5 and is
// cut to the cap.
std::chrono::milliseconds SignalClient::retryWait(int attempt, int capSeconds)
{
    if (attempt <= 1)
        return std::chrono::milliseconds(0);
    // A cap of 0 or less becomes 1 s, so a broker that stays away is not tried in a tight loop.
    const std::chrono::milliseconds cap = std::chrono::seconds(std::max(1, capSeconds));
    std::chrono::milliseconds wait = kFirstRetryWait;
    // Stopping at the cap also keeps a large attempt number from overflowing the wait.
    for (int i = 2; i < attempt && wait < cap; ++i)
        wait *= 2;
    return std::min(wait, cap);
}

// ---- operations (any thread): queue the work and wake the loop ----

void SignalClient::registerCallback(ICallBack* callback)
{
    // Stored directly rather than queued. The loop may already have fetched the old pointer for a
    // callback in progress, so the old object has to outlive that call.
    m_callback = callback;
}

void SignalClient::setMaxReceivedBytes(unsigned int bytes)
{
    // connectSession copies this into the connection's Link, so a change takes effect with the
    // next connection.
    m_maxReceivedBytes = bytes;
}

// Commands run in the order they were queued, also those queued before the loop starts. The lock
// is released before the notify so that the woken loop does not run straight into it.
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
    LoginCommand command;
    command.appId = bytes(appId, appIdSize);
    command.account = text(bytes(account, accountSize));
    command.token = bytes(token, tokenSize);
    command.uid = uid;
    // Negative values become 0. A retryCount of 0 means that a lost connection ends the login at
    // once; an interval of 0 is later raised to 1 s by retryWait.
    command.retryIntervalSeconds = qMax(0, retryIntervalSeconds);
    command.retryCount = qMax(0, retryCount);
    enqueue(std::move(command));
}

void SignalClient::logout()
{
    enqueue(LogoutCommand {});
}

void SignalClient::joinChannel(const char* channelId, unsigned int channelIdSize)
{
    enqueue(JoinCommand {text(bytes(channelId, channelIdSize))});
}

void SignalClient::leaveChannel(const char* channelId, unsigned int channelIdSize)
{
    enqueue(LeaveCommand {text(bytes(channelId, channelIdSize))});
}

// The receiver is addressed by account alone; uid plays no part.
void SignalClient::sendInstantMessage(const char* account, unsigned int accountSize, unsigned int uid,
    const char* msg, unsigned int msgSize, const char* messageId, unsigned int messageIdSize)
{
    (void)uid;
    enqueue(SendPeerCommand {
        text(bytes(account, accountSize)), bytes(msg, msgSize), bytes(messageId, messageIdSize)});
}

void SignalClient::sendChannelMessage(const char* channelId, unsigned int channelIdSize, const char* msg,
    unsigned int msgSize, const char* messageId, unsigned int messageIdSize)
{
    enqueue(SendChannelCommand {
        text(bytes(channelId, channelIdSize)), bytes(msg, msgSize), bytes(messageId, messageIdSize)});
}

void SignalClient::stop()
{
    {
        // The flag is set under the mutex so that the loop cannot test it, find it false and fall
        // asleep after the notify has already passed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    // From here callback() returns null, which keeps the closing of the connection silent.
    m_quiet = true;
    m_wake.notify_all();
}

// ---- Paho's thread: hand everything to the loop ----

void SignalClient::post(Link* link, Event event)
{
    // Held until the event is queued and the loop notified. destroyClient clears link->owner under
    // the same mutex, so the owner cannot go away in between.
    std::lock_guard<std::mutex> linkLock(link->mutex);
    SignalClient* owner = link->owner;
    if (!owner)
        return;
    {
        // The order is link->mutex first, then m_mutex. Code that holds m_mutex must not lock a
        // link, or the two threads could deadlock.
        std::lock_guard<std::mutex> lock(owner->m_mutex);
        owner->m_events.push_back(std::move(event));
    }
    owner->m_wake.notify_one();
}

// Runs on Paho's thread and copies what it needs, because the message and topic belong to this
// callback and are freed before it returns.
int SignalClient::onArrived(void* context, char* topicName, int topicLength, MQTTClient_message* message)
{
    auto* link = static_cast<Link*>(context);
    if (link && message) {
        // Paho passes a length of 0 for an ordinary NUL-terminated topic and a real length when
        // the topic contains NUL characters.
        const QString topic
            = topicLength > 0 ? QString::fromUtf8(topicName, topicLength) : QString::fromUtf8(topicName);
        const auto* payload = static_cast<const char*>(message->payload);
        const int size = message->payloadlen;
        Event event;
        // Lets handle() recognise events left over from a connection that has been replaced.
        event.connection = link->connection;
        // The limit applies to the payload and is inclusive: with 1000, a payload of 1000 bytes is
        // kept and one of 1001 is not. Zero switches the test off.
        if (link->maxReceivedBytes > 0 && unsigned(size) > link->maxReceivedBytes) {
            // Not copied, not parsed: the loop only logs what it was.
            event.what = Oversized {topic, ImText::peekString(payload, size, "from"), size};
        } else {
            event.what = Arrived {topic, QByteArray(payload, size)};
        }
        post(link, std::move(event));
    }
    if (message)
        MQTTClient_freeMessage(&message);
    if (topicName)
        MQTTClient_free(topicName);
    // Tells Paho the message has been taken; 0 would make it deliver the same message again,
    // although it is already freed.
    return 1;
}

// Called once the broker has acknowledged a QoS 1 publish. The token is the one flushOutbox stored
// in m_inflight.
void SignalClient::onDelivered(void* context, MQTTClient_deliveryToken token)
{
    if (auto* link = static_cast<Link*>(context))
        post(link, Event {link->connection, Delivered {token}});
}

void SignalClient::onLost(void* context, char* cause)
{
    (void)cause;
    if (auto* link = static_cast<Link*>(context))
        post(link, Event {link->connection, Lost {}});
}

// ---- the network loop ----

void SignalClient::runNetworkLoop()
{
    log(QStringLiteral("network loop started"));
    for (;;) {
        std::deque<Command> commands;
        std::deque<Event> events;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Used both before the wait and inside it, so a spurious wakeup goes back to sleep and
            // work queued earlier is not slept on.
            const auto ready = [this] { return m_stopping || !m_commands.empty() || !m_events.empty(); };
            if (!ready()) {
                if (const auto due = nextTimer())
                    m_wake.wait_until(lock, *due, ready);
                else
                    m_wake.wait(lock, ready);
            }
            // Stopping comes before any work: commands and events still queued are dropped
            // unhandled.
            if (m_stopping)
                break;
            // With 600 events waiting, three turns take 256, 256 and 88, and the commands queued
            // by then run after each.
            const auto take = std::min<std::size_t>(m_events.size(), kMaxEventsPerTurn);
            std::move(m_events.begin(), m_events.begin() + std::ptrdiff_t(take), std::back_inserter(events));
            m_events.erase(m_events.begin(), m_events.begin() + std::ptrdiff_t(take));
            // Takes the commands out so that they run without the lock. A callback may therefore
            // call joinChannel or a send, which lock m_mutex to queue their command.
            commands.swap(m_commands);
        }
        // Events go first so that commands meet the state they leave: after a Lost event a send in
        // the same turn waits in the outbox instead of going to a dead connection.
        for (Event& event : events)
            handle(event);
        for (Command& command : commands)
            execute(command);
        runTimers();
    }
    // Unlike endLogin, this leaves pending sends without a callback.
    closeConnection(true);
    m_state = State::LoggedOut;
}

// The time at which the loop must wake without being notified, or nothing if it can sleep until
// then. The conditions must agree with runTimers, or the loop would sleep past a timer or wake
// with nothing to do.
std::optional<Clock::time_point> SignalClient::nextTimer() const
{
    std::optional<Clock::time_point> due;
    if (m_state == State::Reconnecting)
        due = m_nextRetry;
    if (m_state == State::LoggedIn && m_hereDue && (!due || *m_hereDue < *due))
        due = m_hereDue;
    return due;
}

void SignalClient::runTimers()
{
    const Clock::time_point now = Clock::now();
    if (m_state == State::Reconnecting && now >= m_nextRetry)
        tryReconnect();
    if (m_hereDue && now >= *m_hereDue) {
        // Cleared before the announcement, so the next "join" can arm the timer again.
        m_hereDue.reset();
        if (m_state == State::LoggedIn && !m_channel.isEmpty())
            announce(m_channel, "here");
    }
}

void SignalClient::execute(Command& command)
{
    std::visit(
        Overloaded {
            [this](LoginCommand& login) { doLogin(login); },
            [this](LogoutCommand&) { doLogout(); },
            [this](JoinCommand& join) { doJoin(join.channelId); },
            [this](LeaveCommand& leave) { doLeave(leave.channelId); },
            [this](SendPeerCommand& send) { doSendPeer(send.account, send.text, send.messageId); },
            [this](SendChannelCommand& send) { doSendChannel(send.channelId, send.text, send.messageId); },
        },
        command);
}

// Messages that arrive while connectSession is still subscribing are not lost: they wait in the
// queue, and the same thread sets LoggedIn before it takes the next events.
void SignalClient::handle(Event& event)
{
    // Events of an earlier connection (Paho may still have queued some) mean nothing now.
    if (event.connection != m_connectionNumber || !m_client || m_state != State::LoggedIn)
        return;
    std::visit(Overloaded {
                   [this](Arrived& arrived) { handleIncoming(arrived.topic, arrived.payload); },
                   [this](Oversized& oversized) {
                       error("receive", MESSAGE_E_TOO_LONG,
                           QStringLiteral("dropped a message above the size limit, topic:%1, sender:%2, "
                                          "bytes:%3, limit:%4")
                               .arg(ImText::cut(oversized.topic), oversized.sender)
                               .arg(oversized.bytes)
                               .arg(m_maxReceivedBytes.load()));
                   },
                   [this](Delivered& delivered) {
                       const auto found = m_inflight.find(delivered.token);
                       if (found == m_inflight.end())
                           return;
                       // One token can stand for a whole batch, so three messages packed together
                       // give three success callbacks from one acknowledgement. Notices have an
                       // empty id and report nothing.
                       const std::vector<Outgoing> parts = std::move(found.value());
                       m_inflight.erase(found);
                       for (const Outgoing& part : parts) {
                           if (part.messageId.isEmpty())
                               continue;
                           if (ICallBack* cb = callback())
                               cb->onMessageSendSuccess(
                                   part.messageId.constData(), unsigned(part.messageId.size()));
                       }
                       // The acknowledgement has freed a place in the send window, so the next
                       // waiting packet can go.
                       flushOutbox();
                   },
                   [this](Lost&) { connectionLost(); },
               },
        event.what);
}

// Runs the checks in order and answers with the first that fails. An accepted login blocks the
// loop until the connect and the session subscriptions are done.
void SignalClient::doLogin(LoginCommand& command)
{
    ICallBack* cb = callback();
    // Reconnecting counts as logged in too, so an application that wants to switch accounts then
    // has to log out first.
    if (m_state != State::LoggedOut) {
        log(QStringLiteral("login refused: already logged in as %1").arg(m_account));
        if (cb)
            cb->onLoginFailed(LOGIN_E_ALREADY);
        return;
    }
    if (command.appId.toLower() != m_appId) {
        log(QStringLiteral("login refused: the application id differs from the instance's"));
        if (cb)
            cb->onLoginFailed(LOGIN_E_INVALID_APP_ID);
        return;
    }
    // The account becomes a level of the topics; a "/" or a wildcard in it would address other
    // topics.
    if (!isSafeTopicLevel(command.account)) {
        log(QStringLiteral("login refused: invalid account"));
        if (cb)
            cb->onLoginFailed(LOGIN_E_INVALID_ACCOUNT);
        return;
    }
    // These must be set before connectSession, which builds the client id, will, credentials and
    // topics from them. They stay set for later reconnects.
    m_account = command.account;
    m_uid = command.uid != 0 ? command.uid : accountNumber(command.account);
    m_token = command.token;
    m_retryIntervalSeconds = command.retryIntervalSeconds;
    m_retryCount = command.retryCount;
    m_channel.clear();
    clearMembers();
    const int rc = connectSession();
    if (rc != MQTTCLIENT_SUCCESS) {
        m_token.clear();
        log(QStringLiteral("login failed, account:%1, code:%2, cannot connect to %3: %4")
                .arg(m_account)
                .arg(rc)
                .arg(QString::fromUtf8(m_serverUri), QString::fromUtf8(MQTTClient_strerror(rc))));
        if (cb)
            cb->onLoginFailed(isRefusedLogin(rc) ? LOGIN_E_REJECTED : LOGIN_E_NET);
        return;
    }
    m_state = State::LoggedIn;
    log(QStringLiteral("logged in, account:%1, uid:%2").arg(m_account).arg(m_uid));
    // The second argument is the connection number, not a socket. onReconnected passes the next
    // one in the same way.
    if (cb)
        cb->onLoginSuccess(m_uid, m_connectionNumber);
}

void SignalClient::doLogout()
{
    // A logout in this state gives no onLogout. While reconnecting it does end the login, and
    // fails the sends that wait.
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
    // Joining needs a live connection. While reconnecting it fails at once, whereas sends are
    // queued.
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
    // Happens before the new subscription, so if that fails the old channel is already gone.
    // Joining the current channel again skips this, subscribes anew and rebuilds the member table.
    if (!m_channel.isEmpty() && m_channel != channelId)
        doLeave(m_channel);
    if (!subscribeChannel(channelId)) {
        if (cb)
            cb->onChannelJoinFailed(id.constData(), unsigned(id.size()), CHANNEL_E_NET);
        return;
    }
    m_channel = channelId;
    clearMembers();
    if (cb)
        cb->onChannelJoined(id.constData(), unsigned(id.size()));
    // Sent after subscribing, because the members already there answer with "here" on the presence
    // topic and the answer would otherwise be missed.
    announce(channelId, "join");
}

void SignalClient::doLeave(const QString& channelId)
{
    ICallBack* cb = callback();
    // channelId may refer to m_channel itself, as when doJoin switches channels. It is then empty
    // after the clear below, so the callback uses this copy.
    const QByteArray id = channelId.toUtf8();
    // The empty name is tested separately, as it would equal m_channel when no channel is joined.
    if (channelId.isEmpty() || channelId != m_channel) {
        log(QStringLiteral("leave of a channel not joined: %1").arg(channelId));
        if (cb)
            cb->onChannelLeaved(id.constData(), unsigned(id.size()), CHANNEL_E_INVALID_NAME);
        return;
    }
    // While reconnecting there is nothing to unsubscribe. Clearing m_channel is enough, since
    // tryReconnect rejoins just what is set there.
    if (m_state == State::LoggedIn) {
        announce(channelId, "leave");
        const QByteArray msgTopic = channelFilter(channelId, "msg").toUtf8();
        const QByteArray presenceTopic = channelFilter(channelId, "presence").toUtf8();
        char* topics[]
            = {const_cast<char*>(msgTopic.constData()), const_cast<char*>(presenceTopic.constData())};
        MQTTResponse response = MQTTClient_unsubscribeMany5(m_client, 2, topics, nullptr);
        const int rc = reasonCodeOf(response);
        MQTTResponse_free(response);
        // A failed unsubscribe is reported but does not stop the leave: handleIncoming ignores
        // channels other than m_channel.
        if (rc < 0 || rc >= MQTTREASONCODE_UNSPECIFIED_ERROR)
            error("unsubscribe", rc, QString::fromUtf8(MQTTClient_strerror(rc)));
    }
    m_channel.clear();
    clearMembers();
    m_hereDue.reset();
    if (cb)
        cb->onChannelLeaved(id.constData(), unsigned(id.size()), CHANNEL_OK);
}

// For alice writing to bob the topic ends in "/peer/bob/alice", which matches bob's subscription
// "/peer/bob/+".
void SignalClient::doSendPeer(const QString& account, const QByteArray& message, const QByteArray& messageId)
{
    const int code = !isSafeTopicLevel(account) ? MESSAGE_E_INVALID_TARGET : 0;
    // The last level names the sender: the broker lets only that account write there.
    sendMessage(topicRoot() + QStringLiteral("/peer/") + account + QLatin1Char('/') + m_account, code,
        message, messageId);
}

void SignalClient::doSendChannel(
    const QString& channelId, const QByteArray& message, const QByteArray& messageId)
{
    // m_channel survives a lost connection, so channel messages are also accepted while
    // reconnecting.
    const int code = channelId.isEmpty() || channelId != m_channel ? MESSAGE_E_NOT_IN_CHANNEL : 0;
    sendMessage(ownChannelTopic(channelId, "msg"), code, message, messageId);
}

// Checks the send, wraps it in JSON and queues it. The login state outranks a bad target: a send
// to an invalid account while logged out reports MESSAGE_E_NOT_LOGGED_IN. While reconnecting,
// m_client is null, so flushOutbox leaves the message waiting.
void SignalClient::sendMessage(
    const QString& topic, int targetError, const QByteArray& message, const QByteArray& messageId)
{
    int code = 0;
    if (m_state != State::LoggedIn && m_state != State::Reconnecting)
        code = MESSAGE_E_NOT_LOGGED_IN;
    else if (m_state == State::Reconnecting && m_outbox.size() >= size_t(kMaxWaitingSends))
        code = MESSAGE_E_NET; // the connection has been away too long for more to wait
    else if (targetError != 0)
        code = targetError;
    else if (unsigned(message.size()) > kMaxMessageBytes)
        code = MESSAGE_E_TOO_LONG;
    if (code != 0) {
        if (ICallBack* cb = callback())
            cb->onMessageSendError(messageId.constData(), unsigned(messageId.size()), code);
        return;
    }
    const QString messageText = text(message);
    QJsonObject object;
    object.insert(QStringLiteral("from"), m_account);
    // A JSON number is a double, which holds any 32-bit value exactly.
    object.insert(QStringLiteral("uid"), double(m_uid));
    object.insert(QStringLiteral("session"), m_session);
    object.insert(QStringLiteral("msg"), messageText);
    // The plain text is kept beside the finished payload so that takeNextPacket can pack several
    // texts into one packet; the final true marks the entry as one that may be packed.
    m_outbox.push_back(Outgoing {
        topic.toUtf8(), QJsonDocument(object).toJson(QJsonDocument::Compact), messageId, messageText, true});
    flushOutbox();
}

// ---- connection ----

QByteArray SignalClient::clientIdFor(const QString& account)
{
    // The id is the same wherever the account logs in. By the MQTT standard the broker then closes
    // the older connection when a second one arrives with it.
    return QByteArrayLiteral("nvsig-") + account.toUtf8();
}

// Makes one complete connection: client, callbacks, will, connect, session topics, login notice.
// It returns a Paho or reason code and cleans up after itself on failure. m_state is left to the
// caller, doLogin or tryReconnect.
int SignalClient::connectSession()
{
    closeConnection(false);
    // A new session for each connection, 16 hexadecimal digits long. Other members therefore see a
    // reconnect as a new entry, and a late "gone" of the old session cannot remove it.
    m_session = QUuid::createUuid().toString(QUuid::Id128).left(16);
    const QByteArray clientId = clientIdFor(m_account);
    // MQTT 5 for its "no local" subscriptions: a burst this session sends is not sent back to it.
    MQTTClient_createOptions createOptions = MQTTClient_createOptions_initializer;
    createOptions.MQTTVersion = MQTTVERSION_5;
    // Paho stores nothing itself; m_inflight and m_outbox hold what must be sent again after a
    // loss.
    int rc = MQTTClient_createWithOptions(&m_client, m_serverUri.constData(), clientId.constData(),
        MQTTCLIENT_PERSISTENCE_NONE, nullptr, &createOptions);
    if (rc != MQTTCLIENT_SUCCESS) {
        error("create", rc, QString::fromUtf8(MQTTClient_strerror(rc)));
        m_client = nullptr;
        return rc;
    }
    ++m_connectionNumber;
    // The Link stays in m_links after its connection ends, as Paho's thread may still hold the
    // pointer. destroyClient clears its owner instead of freeing it.
    m_links.push_back(std::make_unique<Link>());
    m_link = m_links.back().get();
    m_link->owner = this;
    m_link->connection = m_connectionNumber;
    m_link->maxReceivedBytes = m_maxReceivedBytes.load();
    // Paho accepts callbacks only before the client connects.
    rc = MQTTClient_setCallbacks(
        m_client, m_link, &SignalClient::onLost, &SignalClient::onArrived, &SignalClient::onDelivered);
    if (rc != MQTTCLIENT_SUCCESS) {
        error("callbacks", rc, QString::fromUtf8(MQTTClient_strerror(rc)));
        destroyClient();
        return rc;
    }

    // The broker publishes this will if the connection breaks without a disconnect. It is fixed at
    // connect time, before a channel may be known, so it goes to a topic shared by the application
    // and names the session that ended.
    const QByteArray willTopic = (topicRoot() + QStringLiteral("/presence")).toUtf8();
    const QByteArray willText = QJsonDocument(presenceNotice("gone")).toJson(QJsonDocument::Compact);
    // The account is the user name: the broker's ACL knows whose session topic this client may write.
    const QByteArray userName = m_account.toUtf8();

    MQTTClient_willOptions will = MQTTClient_willOptions_initializer;
    // The options hold bare pointers, so the byte arrays above must live until MQTTClient_connect5
    // returns.
    will.topicName = willTopic.constData();
    will.message = willText.constData();
    will.qos = 1;
    will.retained = 0;
    MQTTClient_connectOptions options = MQTTClient_connectOptions_initializer5;
    options.keepAliveInterval = kKeepAliveSeconds;
    // The broker forgets earlier subscriptions under this client id, which is why they are made
    // again after each connect.
    options.cleanstart = 1;
    // Allows several unacknowledged messages at once; otherwise each publish would wait for the
    // one before it.
    options.reliable = 0;
    options.maxInflightMessages = kSendWindow;
    options.connectTimeout = kConnectTimeoutSeconds;
    options.MQTTVersion = MQTTVERSION_5;
    options.username = userName.constData();
    options.password = m_token.constData();
    options.will = &will;
    MQTTResponse response = MQTTClient_connect5(m_client, &options, nullptr, nullptr);
    rc = reasonCodeOf(response);
    // The broker may take fewer unacknowledged messages than the window (its receive maximum): more
    // handed to Paho would wait inside it, in steps of 100 ms.
    m_sendWindow = kSendWindow;
    // If kSendWindow were 100 and the broker announced 20, the window would become 20. A broker
    // that announces nothing leaves kSendWindow in force.
    for (int i = 0; response.properties && i < response.properties->count; ++i) {
        const MQTTProperty& property = response.properties->array[i];
        if (property.identifier == MQTTPROPERTY_CODE_RECEIVE_MAXIMUM && property.value.integer2 > 0)
            m_sendWindow = std::min(kSendWindow, int(property.value.integer2));
    }
    MQTTResponse_free(response);
    if (rc != MQTTCLIENT_SUCCESS) {
        destroyClient();
        return rc;
    }

    // 1883 is the standard MQTT port, used when the URI names none.
    const QUrl server(QString::fromUtf8(m_serverUri));
    TcpNoDelay::applyToConnectionsTo(server.host(), server.port(1883));

    const QByteArray peerTopic
        = (topicRoot() + QStringLiteral("/peer/") + m_account + QStringLiteral("/+")).toUtf8();
    const QByteArray sessionTopic = (topicRoot() + QStringLiteral("/session/") + m_account).toUtf8();
    char* topics[] = {const_cast<char*>(peerTopic.constData()), const_cast<char*>(sessionTopic.constData()),
        const_cast<char*>(willTopic.constData())};
    rc = subscribeAll(m_client, 3, topics);
    if (rc != MQTTCLIENT_SUCCESS) {
        error("subscribe", rc, QStringLiteral("session topics"));
        // A proper disconnect, so the broker does not publish the will for a session that never
        // got going.
        closeConnection(false);
        return rc;
    }
    // Goes to the account's own session topic. Another connection of the same account sees a
    // session unlike its own there and ends its login.
    QJsonObject notice;
    notice.insert(QStringLiteral("op"), QStringLiteral("login"));
    notice.insert(QStringLiteral("session"), m_session);
    // On a reconnect, messages that waited are ahead of this in the outbox and go out first.
    queuePublish(text(sessionTopic), notice, QByteArray());
    return MQTTCLIENT_SUCCESS;
}

bool SignalClient::subscribeChannel(const QString& channelId)
{
    const QByteArray msgTopic = channelFilter(channelId, "msg").toUtf8();
    const QByteArray presenceTopic = channelFilter(channelId, "presence").toUtf8();
    char* topics[] = {const_cast<char*>(msgTopic.constData()), const_cast<char*>(presenceTopic.constData())};
    const int rc = subscribeAll(m_client, 2, topics);
    if (rc != MQTTCLIENT_SUCCESS) {
        error("subscribe", rc, QStringLiteral("channel %1").arg(channelId));
        return false;
    }
    return true;
}

void SignalClient::destroyClient()
{
    // Destroying the client comes before the owner is cleared. m_inflight is left alone:
    // connectionLost puts it back in the queue and endLogin fails it.
    if (m_client) {
        MQTTClient_destroy(&m_client);
        m_client = nullptr;
    }
    if (m_link) {
        // Waits for a callback still running; later ones find no owner.
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->owner = nullptr;
    }
    m_link = nullptr;
}

void SignalClient::closeConnection(bool announceLeave)
{
    if (!m_client)
        return;
    if (MQTTClient_isConnected(m_client)) {
        // Needs m_channel still set, so callers clear it after this call.
        if (announceLeave && !m_channel.isEmpty()) {
            // Straight out at QoS 0: it is the last word of this session, and needs no room in the
            // window.
            const QByteArray topic = ownChannelTopic(m_channel, "presence").toUtf8();
            QByteArray payload = QJsonDocument(presenceNotice("leave")).toJson(QJsonDocument::Compact);
            MQTTResponse response = MQTTClient_publish5(
                m_client, topic.constData(), payload.size(), payload.data(), 0, 0, nullptr, nullptr);
            MQTTResponse_free(response);
        }
        // After a proper disconnect the broker discards the will, so the "leave" above is what
        // tells the channel.
        MQTTClient_disconnect(m_client, kDisconnectTimeoutMs);
    }
    destroyClient();
}

// The order matters: closing needs m_channel for the "leave", the sends are failed before onLogout
// so the application hears of each message first, and the state is LoggedOut before any of these
// callbacks.
void SignalClient::endLogin(int code)
{
    closeConnection(true);
    failPendingSends(MESSAGE_E_NET);
    m_state = State::LoggedOut;
    m_channel.clear();
    clearMembers();
    m_hereDue.reset();
    m_token.clear();
    log(QStringLiteral("login ended, account:%1, code:%2").arg(m_account).arg(code));
    if (ICallBack* cb = callback())
        cb->onLogout(code);
}

void SignalClient::connectionLost()
{
    log(QStringLiteral("connection lost, account:%1").arg(m_account));
    destroyClient();
    // What was not acknowledged goes again, first, once the connection is back (receivers drop a
    // message id they have seen); it fails only when the login ends.
    m_keepSendsUntil = Clock::now() + kKeepSentAfterLoss;
    // Going from the highest token down and through each batch backwards restores the sending
    // order at the front. With 7 holding a, b and 8 holding c before a waiting d, the queue
    // becomes c d, then a b c d.
    std::vector<int> tokens(m_inflight.keyBegin(), m_inflight.keyEnd());
    std::sort(tokens.begin(), tokens.end(), std::greater<int>());
    for (int token : tokens) {
        std::vector<Outgoing> parts = m_inflight.take(token);
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
            m_outbox.push_front(std::move(*part));
    }
    // Gives no onChannelUserLeaved. The "here" answers after the rejoin fill the table again and
    // report the members anew.
    clearMembers();
    m_hereDue.reset();
    // Also fails the sends just put back in the queue.
    if (m_retryCount <= 0) {
        endLogin(LOGOUT_E_NET);
        return;
    }
    m_state = State::Reconnecting;
    m_retriesDone = 0;
    // Due at once, so runTimers makes the first attempt in this same turn.
    m_nextRetry = Clock::now();
}

void SignalClient::tryReconnect()
{
    ++m_retriesDone;
    if (ICallBack* cb = callback())
        cb->onReconnecting(unsigned(m_retriesDone));
    const int rc = connectSession();
    if (isRefusedLogin(rc)) {
        // Only the operator replaces a login's key: when the account signs in elsewhere.
        log(QStringLiteral("reconnect refused (%1): the account logged in elsewhere").arg(rc));
        endLogin(LOGOUT_E_KICKED);
        return;
    }
    if (rc == MQTTCLIENT_SUCCESS) {
        m_state = State::LoggedIn;
        if (ICallBack* cb = callback())
            cb->onReconnected(m_connectionNumber);
        // m_channel was kept over the loss. The new connection has no channel subscription, and
        // the other members do not know its session yet, so both steps are repeated.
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
        if (!m_outbox.empty())
            log(QStringLiteral("connection back: %1 waiting messages go now").arg(m_outbox.size()));
        flushOutbox();
        return;
    }
    if (m_retriesDone >= m_retryCount) {
        endLogin(LOGOUT_E_NET);
        return;
    }
    // The argument is the attempt to come: after the first failure retryWait(2, ...) gives the
    // first real wait. It counts from the end of the failed attempt, so connect timeouts come on
    // top.
    m_nextRetry = Clock::now() + retryWait(m_retriesDone + 1, m_retryIntervalSeconds);
}

// ---- traffic ----

void SignalClient::handleIncoming(const QString& topic, const QByteArray& payload)
{
    SignalPacket packet;
    if (!SignalPacket::read(topicRoot(), topic, payload, packet)) {
        log(QStringLiteral("dropped a malformed packet on %1").arg(ImText::cut(topic)));
        return;
    }
    ICallBack* cb = callback();
    // Topics that carry no publisher level skip this test.
    if (packet.hasPublisher && packet.from != packet.publisher) {
        // The broker let only the publisher write that topic: a different "from" is forged.
        log(QStringLiteral("dropped a packet whose sender %1 is not its publisher %2, topic:%3")
                .arg(ImText::cut(packet.from), ImText::cut(packet.publisher), ImText::cut(topic)));
        return;
    }

    switch (packet.kind) {
    case SignalPacket::Kind::Peer: {
        if (packet.target != m_account || packet.from.isEmpty() || !packet.hasMsg)
            return;
        const QByteArray fromBytes = packet.from.toUtf8();
        // A packet may be a batch; its texts are reported one by one in the order they were
        // packed.
        for (const QString& text : qAsConst(packet.msgs)) {
            const QByteArray msg = text.toUtf8();
            if (cb)
                cb->onMessageInstantReceive(fromBytes.constData(), unsigned(fromBytes.size()), packet.uid,
                    msg.constData(), unsigned(msg.size()));
        }
        return;
    }
    case SignalPacket::Kind::Session:
        // Our own session is excluded, so the notice queued by connectSession cannot end its own
        // login. After endLogin, handle() drops the remaining events of this turn.
        if (packet.target == m_account && packet.op == QLatin1String("login") && !packet.session.isEmpty()
            && packet.session != m_session) {
            log(QStringLiteral("the account logged in elsewhere"));
            endLogin(LOGOUT_E_KICKED);
        }
        return;
    case SignalPacket::Kind::Presence:
        // Arrives for sessions anywhere in the application; removeMember ignores those not in the
        // table.
        if (packet.op == QLatin1String("gone"))
            removeMember(packet.session);
        return;
    case SignalPacket::Kind::ChannelPresence:
        // Our own traffic comes back from the broker.
        if (packet.target == m_channel && packet.session != m_session)
            handleChannelPresence(packet);
        return;
    case SignalPacket::Kind::ChannelMessage: {
        if (packet.target != m_channel || packet.session == m_session)
            return;
        if (packet.from.isEmpty() || !packet.hasMsg)
            return;
        const QByteArray channel = packet.target.toUtf8();
        const QByteArray fromBytes = packet.from.toUtf8();
        for (const QString& text : qAsConst(packet.msgs)) {
            const QByteArray msg = text.toUtf8();
            if (cb)
                cb->onMessageChannelReceive(channel.constData(), unsigned(channel.size()),
                    fromBytes.constData(), unsigned(fromBytes.size()), packet.uid, msg.constData(),
                    unsigned(msg.size()));
        }
        return;
    }
    case SignalPacket::Kind::Foreign:
        return;
    }
}

void SignalClient::handleChannelPresence(const SignalPacket& packet)
{
    if (packet.session.isEmpty() || packet.from.isEmpty())
        return;
    if (packet.op == QLatin1String("join")) {
        addMember(packet.session, packet.from, packet.uid);
        // Another device that lost its connection may have missed messages, and its "join" shows
        // it is back.
        if (packet.from != m_account)
            sendKeptAgain();
        // One "here" answers every join of a burst: a flood of joins costs one reply, not one each.
        if (!m_hereDue)
            m_hereDue = Clock::now() + kHereDelay;
    } else if (packet.op == QLatin1String("here")) {
        // A "here" is not answered, otherwise members would keep answering one another without
        // end.
        addMember(packet.session, packet.from, packet.uid);
    } else if (packet.op == QLatin1String("leave")) {
        removeMember(packet.session);
    }
}

// Members are keyed by session, so a repeated "here" reports nothing twice, and one account with
// two sessions counts as two members.
void SignalClient::addMember(const QString& session, const QString& account, unsigned int uid)
{
    if (m_members.contains(session))
        return;
    if (m_members.size() >= kMaxMembers) {
        if (!m_memberLimitLogged) {
            m_memberLimitLogged = true;
            log(QStringLiteral("member table full (%1): further members are not reported").arg(kMaxMembers));
        }
        return;
    }
    m_members.insert(session, Member {account, uid});
    // Mirrors the table's size and has to follow each change of m_members.
    m_memberCount = m_members.size();
    const QByteArray bytes = account.toUtf8();
    if (ICallBack* cb = callback())
        cb->onChannelUserJoined(bytes.constData(), unsigned(bytes.size()), uid);
}

void SignalClient::removeMember(const QString& session)
{
    const auto found = m_members.find(session);
    // Also the case of a member turned away by the full table: it was not reported as joined, so
    // its leaving is not reported either.
    if (found == m_members.end())
        return;
    // Copied because the erase invalidates the entry, and the callback still needs it.
    const Member member = found.value();
    m_members.erase(found);
    m_memberCount = m_members.size();
    if (m_members.size() < kMaxMembers)
        m_memberLimitLogged = false;
    const QByteArray account = member.account.toUtf8();
    if (ICallBack* cb = callback())
        cb->onChannelUserLeaved(account.constData(), unsigned(account.size()), member.uid);
}

void SignalClient::clearMembers()
{
    m_members.clear();
    m_memberCount = 0;
    m_memberLimitLogged = false;
}

QJsonObject SignalClient::presenceNotice(const char* op) const
{
    QJsonObject object;
    object.insert(QStringLiteral("op"), QLatin1String(op));
    object.insert(QStringLiteral("from"), m_account);
    object.insert(QStringLiteral("uid"), double(m_uid));
    object.insert(QStringLiteral("session"), m_session);
    return object;
}

void SignalClient::announce(const QString& channelId, const char* op)
{
    queuePublish(ownChannelTopic(channelId, "presence"), presenceNotice(op), QByteArray());
}

void SignalClient::queuePublish(const QString& topic, const QJsonObject& object, const QByteArray& messageId)
{
    // The empty text and false keep a notice out of batches. It takes its place behind earlier
    // sends, so a "leave" follows the messages sent before it.
    m_outbox.push_back(Outgoing {
        topic.toUtf8(), QJsonDocument(object).toJson(QJsonDocument::Compact), messageId, QString(), false});
    flushOutbox();
}

// The window counts packets, not messages: a batch takes one place. A packet refused for a reason
// other than a lost connection is reported and dropped, and the loop goes on with the next.
void SignalClient::flushOutbox()
{
    // Paho's synchronous publish would wait (in steps of 100 ms) for room in a full window: only as
    // many go to it as the window holds, the next as each acknowledgement returns.
    while (m_client && !m_outbox.empty() && m_inflight.size() < m_sendWindow) {
        QByteArray payload;
        std::vector<Outgoing> parts = takeNextPacket(&payload);
        const QByteArray topic = parts.front().topic;
        MQTTClient_deliveryToken token = 0;
        MQTTResponse response = MQTTClient_publish5(
            m_client, topic.constData(), payload.size(), payload.data(), 1, 0, nullptr, &token);
        const int rc = reasonCodeOf(response);
        MQTTResponse_free(response);
        if (rc == MQTTCLIENT_SUCCESS) {
            // The copies are made before parts is moved into m_inflight.
            for (const Outgoing& part : parts)
                keepIfAfterLoss(part);
            // An acknowledgement arriving before this line is not missed: it waits in the event
            // queue, which this same thread handles later.
            m_inflight.insert(token, std::move(parts));
            continue;
        }
        if (rc == MQTTCLIENT_DISCONNECTED) {
            // The connection died and its loss is on its way to the loop: like those in flight,
            // these go first once it is back.
            for (auto part = parts.rbegin(); part != parts.rend(); ++part)
                m_outbox.push_front(std::move(*part));
            return;
        }
        error("publish", rc, QString::fromUtf8(MQTTClient_strerror(rc)));
        for (const Outgoing& part : parts) {
            if (part.messageId.isEmpty())
                continue;
            if (ICallBack* cb = callback())
                cb->onMessageSendError(
                    part.messageId.constData(), unsigned(part.messageId.size()), MESSAGE_E_NET);
        }
    }
}

// Needs a non-empty outbox. It joins neighbouring messages to the same topic and stops at the
// first that differs, so order is kept: a1, a2, a notice, a3 become the packets a1+a2, notice, a3.
std::vector<SignalClient::Outgoing> SignalClient::takeNextPacket(QByteArray* payload)
{
    std::vector<Outgoing> parts;
    parts.push_back(std::move(m_outbox.front()));
    m_outbox.pop_front();
    // parts grows: what the packet is for is copied first.
    const bool message = parts.front().message;
    const QByteArray topic = parts.front().topic;
    int bytes = parts.front().payload.size();
    while (message && !m_outbox.empty() && int(parts.size()) < kMaxBatchMessages) {
        const Outgoing& next = m_outbox.front();
        // The sum counts a full JSON envelope per message, so the packed form comes out smaller.
        // The first message is not measured and goes alone if it exceeds the limit.
        if (!next.message || next.topic != topic || bytes + next.payload.size() > kMaxBatchBytes)
            break;
        bytes += next.payload.size();
        parts.push_back(std::move(m_outbox.front()));
        m_outbox.pop_front();
    }
    if (parts.size() == 1) {
        *payload = parts.front().payload;
        return parts;
    }
    QJsonArray texts;
    for (const Outgoing& part : parts)
        texts.append(part.text);
    QJsonObject object;
    object.insert(QStringLiteral("from"), m_account);
    object.insert(QStringLiteral("uid"), double(m_uid));
    object.insert(QStringLiteral("session"), m_session);
    object.insert(QStringLiteral("msgs"), texts);
    *payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return parts;
}

// For a while after a loss, keeps a copy of channel messages being published, for sendKeptAgain to
// repeat to members who come back later than this one.
void SignalClient::keepIfAfterLoss(const Outgoing& message)
{
    if (m_keepSendsUntil <= Clock::now()) {
        m_keptSends.clear();
        return;
    }
    // Repeated copies carry an empty id, so they are not kept a second time here and bring no
    // second success callback.
    if (message.messageId.isEmpty() || m_channel.isEmpty()
        || message.topic != ownChannelTopic(m_channel, "msg").toUtf8())
        return;
    // When full, the oldest copy makes room.
    if (m_keptSends.size() >= size_t(kMaxWaitingSends))
        m_keptSends.pop_front();
    m_keptSends.push_back(
        Outgoing {message.topic, message.payload, QByteArray(), message.text, message.message});
}

void SignalClient::sendKeptAgain()
{
    if (m_keepSendsUntil <= Clock::now()) {
        m_keptSends.clear();
        return;
    }
    if (m_keptSends.empty())
        return;
    // Receivers drop a message id they have seen, so a member that got them once shows them once.
    log(QStringLiteral("a member joined after a lost connection: %1 channel messages go again")
            .arg(m_keptSends.size()));
    // The copies stay in m_keptSends for further members who join in time. They are queued before
    // flushing, because flushOutbox can change m_keptSends through keepIfAfterLoss.
    for (const Outgoing& message : m_keptSends)
        m_outbox.push_back(message);
    flushOutbox();
}

// Collects the ids and empties both tables before the first callback, so the application is called
// when nothing is pending any more.
void SignalClient::failPendingSends(int code)
{
    std::vector<QByteArray> failed;
    for (auto it = m_inflight.cbegin(); it != m_inflight.cend(); ++it) {
        for (const Outgoing& part : it.value())
            failed.push_back(part.messageId);
    }
    for (const Outgoing& message : m_outbox)
        failed.push_back(message.messageId);
    m_inflight.clear();
    m_outbox.clear();
    ICallBack* cb = callback();
    for (const QByteArray& messageId : failed) {
        if (cb && !messageId.isEmpty())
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

// For alice in channel room the message topic ends in "/channel/room/msg/alice", and
// channelFilter's "/+" matches that last level for any sender.
QString SignalClient::ownChannelTopic(const QString& channelId, const char* kind) const
{
    return channelTopic(channelId, kind) + QLatin1Char('/') + m_account;
}

QString SignalClient::channelFilter(const QString& channelId, const char* kind) const
{
    return channelTopic(channelId, kind) + QStringLiteral("/+");
}

// Null when none is registered or after stop(), so each use needs a test. Callers fetch it once
// into a local, since another thread may change it between two calls.
ICallBack* SignalClient::callback() const
{
    return m_quiet ? nullptr : m_callback.load();
}

void SignalClient::log(const QString& line) const
{
    if (ICallBack* cb = callback()) {
        // The receiver gets a pointer into this local array, valid just for the duration of the
        // call.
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
