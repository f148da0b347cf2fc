// Our signalling SDK against bare Paho clients on the same broker, configured as a deployment's is (no
// anonymous client; every account signs in with its own credentials and may write only its own
// topics):
//   round trip: a channel message from one session to another and its echo back (p50 of many),
//     against a bare Paho ping-pong (QoS 1 publish on the channel's topics, echoed by a second
//     client);
//   burst drain: 10,000 channel messages sent at once until every one is confirmed (and the other
//     member must receive every one; the SDK sends those that wait for room in its window together,
//     in fewer packets), against a bare Paho asynchronous client with an open window sending as many
//     packets of one message's size into the same channel (the same members receive them), and into
//     a topic nobody reads (as bench_mqtt's reference);
//   chat during a join flood: a member floods the channel with 10,000 join notices; how late a
//     chat message sent meanwhile arrives.
// The short form (NORVALE_BENCH_QUICK=1) takes 100 round trips and bursts and floods of 2,000.

#include "benchmode.h"
#include "biz/im/agora/sdk/agorasigsdk.h"
#include "biz/im/agora/sdk/signalclient.h"
#include "platform/tcpnodelay.h"
#include "support/mosquittobroker.h"

#include <MQTTAsync.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using namespace agora_sdk_win;

namespace {
const char* const kAppId = "0123456789abcdef0123456789abcdef";
const QByteArray kChannel = "bench-room";
const char* const kKey = "bench-signalling-key";
const int kRoundTrips = Bench::scaled(500, 100);
const int kBurst = Bench::scaled(10000, 2000);
const int kFlood = Bench::scaled(10000, 2000);

// The channel topic an account may write (its own message topic), as our SDK names it.
QByteArray channelMsgTopic(const char* account)
{
    return QByteArrayLiteral("nvsig/") + kAppId + "/channel/" + kChannel + "/msg/" + account;
}

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Waits (bounded) on a condition the callbacks change.
struct Signal
{
    std::mutex mutex;
    std::condition_variable changed;
    template <typename F> bool waitFor(F done, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
    }
    template <typename F> void update(F change)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            change();
        }
        changed.notify_all();
    }
};

class Session : public ICallBack
{
public:
    Session(const QString& uri, bool echo)
        : m_echo(echo)
        , m_sdk(getAgoraSDKInstanceWin(kAppId, 32, uri.toUtf8().constData()))
    {
        m_sdk->registerCallback(this);
        m_loop.reset(QThread::create([this] { m_sdk->runNetworkLoop(); }));
        m_loop->start();
    }
    ~Session() override
    {
        m_sdk->stop();
        m_loop->wait();
    }
    int memberCount() const
    {
        const auto* client = dynamic_cast<const SignalClient*>(m_sdk.get());
        return client ? client->memberCount() : -1;
    }
    bool enter(const QByteArray& account)
    {
        m_sdk->loginWithRetry(kAppId, 32, account.constData(), unsigned(account.size()), kKey,
            unsigned(std::strlen(kKey)), 0, "", 0, 30, 5);
        m_sdk->joinChannel(kChannel.constData(), unsigned(kChannel.size()));
        return signal.waitFor([this] { return joined; }, 10000);
    }
    void send(const QByteArray& text, const QByteArray& id)
    {
        m_sdk->sendChannelMessage(kChannel.constData(), unsigned(kChannel.size()), text.constData(),
            unsigned(text.size()), id.constData(), unsigned(id.size()));
    }

    void onChannelJoined(const char*, unsigned int) override
    {
        signal.update([this] { joined = true; });
    }
    void onMessageSendSuccess(const char*, unsigned int) override
    {
        signal.update([this] { ++confirmed; });
    }
    void onMessageSendError(const char*, unsigned int, int) override
    {
        signal.update([this] { ++confirmed; });
    }
    void onMessageChannelReceive(const char*, unsigned int, const char*, unsigned int, unsigned int,
        const char* msg, unsigned int msgSize) override
    {
        const QByteArray text(msg, int(msgSize));
        if (m_echo && text.startsWith("ping"))
            send("pong" + text.mid(4), "e");
        signal.update([&] {
            ++received;
            last = text;
            lastAt = Clock::now();
        });
    }

    Signal signal;
    bool joined = false;
    int confirmed = 0;
    int received = 0;
    QByteArray last;
    Clock::time_point lastAt;

private:
    bool m_echo;
    std::unique_ptr<IAgoraAPI> m_sdk;
    std::unique_ptr<QThread> m_loop;
};

// ---- bare Paho ----

struct Bare
{
    MQTTAsync client = nullptr;
    Signal signal;
    int received = 0;
    int completed = 0;
    int failed = 0;
    QByteArray echoTopic; // non-empty: echo every arrival there
};

int bareArrived(void* context, char* topic, int, MQTTAsync_message* message)
{
    auto* bare = static_cast<Bare*>(context);
    if (!bare->echoTopic.isEmpty()) {
        MQTTAsync_message reply = MQTTAsync_message_initializer;
        reply.payload = message->payload;
        reply.payloadlen = message->payloadlen;
        reply.qos = 1;
        MQTTAsync_sendMessage(bare->client, bare->echoTopic.constData(), &reply, nullptr);
    }
    bare->signal.update([bare] { ++bare->received; });
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topic);
    return 1;
}

void bareDone(void* context, MQTTAsync_successData*)
{
    auto* bare = static_cast<Bare*>(context);
    bare->signal.update([bare] { ++bare->completed; });
}

void bareFailed(void* context, MQTTAsync_failureData*)
{
    auto* bare = static_cast<Bare*>(context);
    bare->signal.update([bare] {
        ++bare->failed;
        ++bare->completed;
    });
}

// Connects as the signalling login of account user, under the client id the broker binds it to.
bool bareConnect(Bare& bare, const QString& uri, const char* user)
{
    const QByteArray id = SignalClient::clientIdFor(QLatin1String(user));
    MQTTAsync_create(
        &bare.client, uri.toUtf8().constData(), id.constData(), MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    MQTTAsync_setCallbacks(bare.client, &bare, nullptr, &bareArrived, nullptr);
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.cleansession = 1;
    options.MQTTVersion = MQTTVERSION_3_1_1;
    options.maxInflight = 65535;
    options.username = user;
    options.password = kKey;
    options.onSuccess = &bareDone;
    options.onFailure = &bareFailed;
    options.context = &bare;
    MQTTAsync_connect(bare.client, &options);
    if (!bare.signal.waitFor([&] { return bare.completed > 0; }, 10000) || bare.failed > 0) {
        std::fprintf(stderr, "bare paho client %s: the broker refused its login\n", user);
        return false;
    }
    return true;
}

bool bareSubscribe(Bare& bare, const QByteArray& topic)
{
    const int before = bare.completed;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &bareDone;
    options.onFailure = &bareFailed;
    options.context = &bare;
    const int failedBefore = bare.failed;
    MQTTAsync_subscribe(bare.client, topic.constData(), 1, &options);
    if (!bare.signal.waitFor([&] { return bare.completed > before; }, 10000) || bare.failed > failedBefore) {
        std::fprintf(stderr, "bare paho: the broker refused the subscription to %s\n", topic.constData());
        return false;
    }
    return true;
}

void barePublish(Bare& bare, const QByteArray& topic, QByteArray payload)
{
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.payload = payload.data();
    message.payloadlen = payload.size();
    message.qos = 1;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &bareDone;
    options.onFailure = &bareFailed;
    options.context = &bare;
    if (MQTTAsync_sendMessage(bare.client, topic.constData(), &message, &options) != MQTTASYNC_SUCCESS)
        bareFailed(&bare, nullptr);
}

void bareClose(Bare& bare)
{
    MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
    options.timeout = 100;
    MQTTAsync_disconnect(bare.client, &options);
    MQTTAsync_destroy(&bare.client);
}

// Two accounts of the channel, each on the topic the broker lets it write: 7007 pings, 8008 echoes.
double bareRoundTrip(const QString& uri, int port)
{
    Bare ping;
    Bare pong;
    pong.echoTopic = channelMsgTopic("8008");
    if (!bareConnect(ping, uri, "7007") || !bareConnect(pong, uri, "8008"))
        return -1;
    TcpNoDelay::applyToConnectionsTo(QStringLiteral("127.0.0.1"), port);
    if (!bareSubscribe(pong, channelMsgTopic("7007")) || !bareSubscribe(ping, channelMsgTopic("8008")))
        return -1;
    std::vector<double> times;
    for (int i = 0; i < kRoundTrips; ++i) {
        const int before = ping.received;
        const Clock::time_point start = Clock::now();
        barePublish(ping, channelMsgTopic("7007"), "ping" + QByteArray::number(i));
        if (!ping.signal.waitFor([&] { return ping.received > before; }, 5000)) {
            std::fprintf(stderr, "bare paho ping-pong: no echo of ping %d\n", i);
            return -1;
        }
        times.push_back(ms(Clock::now() - start));
    }
    bareClose(ping);
    bareClose(pong);
    return median(times);
}

// A bare asynchronous client with an open window sends count packets of payload on topic (one 7007
// may write) at once; ms until the broker confirmed every one, or -1.
double bareBurst(const QString& uri, int port, const QByteArray& topic, int count, const QByteArray& payload)
{
    Bare sender;
    if (!bareConnect(sender, uri, "7007"))
        return -1;
    TcpNoDelay::applyToConnectionsTo(QStringLiteral("127.0.0.1"), port);
    const int before = sender.completed;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i)
        barePublish(sender, topic, payload);
    const bool done = sender.signal.waitFor([&] { return sender.completed - before >= count; }, 120000);
    const double took = ms(Clock::now() - start);
    const bool failed = sender.failed > 0;
    bareClose(sender);
    if (!done || failed) {
        std::fprintf(stderr, "bare paho burst: %d of %d confirmed, %d failed\n", sender.completed - before,
            count, sender.failed);
        return -1;
    }
    return took;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MosquittoBroker broker;
    // Each account with a key of its own, as the operator's server registers a login.
    for (const char* account : {"1001", "2002", "7007", "8008", "9009"})
        broker.addUser(QLatin1String(account), QLatin1String(kKey));
    QString error;
    if (!broker.start(&error)) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(error));
        return 1;
    }
    const QString uri = broker.uri();

    bool ok = true;
    const double bare = bareRoundTrip(uri, broker.port());
    if (bare < 0)
        ok = false;

    Session a(uri, false);
    Session b(uri, true);
    if (!a.enter("1001") || !b.enter("2002")) {
        std::fprintf(stderr, "signalling login failed\n");
        return 1;
    }
    // Round trips: a sends, b echoes.
    std::vector<double> times;
    for (int i = 0; i < kRoundTrips; ++i) {
        const QByteArray expect = "pong" + QByteArray::number(i);
        const Clock::time_point start = Clock::now();
        a.send("ping" + QByteArray::number(i), "r");
        if (!a.signal.waitFor([&] { return a.last == expect; }, 5000)) {
            std::fprintf(stderr, "signalling round trip: no echo of ping %d\n", i);
            ok = false;
            break;
        }
        times.push_back(ms(Clock::now() - start));
    }
    const double roundTrip = median(times);

    // Burst drain, received by the other member.
    const int confirmedBefore = a.confirmed;
    const int receivedBefore = b.received;
    const Clock::time_point burstStart = Clock::now();
    for (int i = 0; i < kBurst; ++i)
        a.send("burst", QByteArray::number(i));
    a.signal.waitFor([&] { return a.confirmed - confirmedBefore >= kBurst; }, 120000);
    const double burst = ms(Clock::now() - burstStart);
    const int burstConfirmed = a.confirmed - confirmedBefore;
    if (!b.signal.waitFor([&] { return b.received - receivedBefore >= kBurst; }, 30000)) {
        std::fprintf(stderr, "signalling burst: the other member received %d of %d\n",
            b.received - receivedBefore, kBurst);
        ok = false;
    }
    if (burstConfirmed < kBurst) {
        std::fprintf(stderr, "signalling burst: %d of %d confirmed\n", burstConfirmed, kBurst);
        ok = false;
    }

    // The reference: packets of the size our SDK sends, by a bare client into the same channel.
    QJsonObject packet;
    packet.insert(QStringLiteral("from"), QStringLiteral("7007"));
    packet.insert(QStringLiteral("uid"), 7007.0);
    packet.insert(QStringLiteral("session"), QStringLiteral("0123456789abcdef"));
    packet.insert(QStringLiteral("msg"), QStringLiteral("burst"));
    const QByteArray payload = QJsonDocument(packet).toJson(QJsonDocument::Compact);
    const int bReceivedBefore = b.received;
    const double bareBurstMs = bareBurst(uri, broker.port(), channelMsgTopic("7007"), kBurst, payload);
    b.signal.waitFor([&] { return b.received - bReceivedBefore >= kBurst; }, 30000);
    // And as bench_mqtt measures it: into a topic nobody reads (a peer topic of no account).
    const double bareUnreadMs = bareBurst(
        uri, broker.port(), QByteArrayLiteral("nvsig/") + kAppId + "/peer/nobody/7007", kBurst, payload);
    if (bareBurstMs < 0 || bareUnreadMs < 0)
        ok = false;

    // Chat during a join flood: 9009 floods the channel's presence topic; 2002's chat message to
    // 1001 goes out in the middle of it.
    Bare flooder;
    double chatDelay = -1;
    if (bareConnect(flooder, uri, "9009")) {
        const QByteArray topic
            = QByteArrayLiteral("nvsig/") + kAppId + "/channel/" + kChannel + "/presence/9009";
        for (int i = 0; i < kFlood; ++i) {
            barePublish(flooder, topic,
                "{\"op\":\"join\",\"from\":\"9009\",\"uid\":9009,\"session\":\"flood" + QByteArray::number(i)
                    + "\"}");
        }
        // The broker has taken every join in: they are on their way to (or queued at) 1001.
        flooder.signal.waitFor([&] { return flooder.completed >= kFlood + 1; }, 60000);
        if (flooder.failed > 0)
            std::fprintf(stderr, "join flood: %d of %d joins refused\n", flooder.failed, kFlood);
        const Clock::time_point sent = Clock::now();
        b.send("chat during flood", "c");
        if (a.signal.waitFor([&] { return a.last == "chat during flood"; }, 120000))
            chatDelay = ms(a.lastAt - sent);
        bareClose(flooder);
    }
    if (chatDelay < 0 || flooder.failed > 0) {
        std::fprintf(stderr, "chat during a join flood: not measured\n");
        ok = false;
    }

    std::printf("signalling round trip (p50 of %d): %.3f ms\n", int(times.size()), roundTrip);
    std::printf("bare paho ping-pong (p50 of %d): %.3f ms\n", kRoundTrips, bare);
    if (bare > 0 && roundTrip > 0)
        Bench::ratio("signalling round trip", roundTrip / bare, "bare paho ping-pong");
    std::printf("signalling burst of %d: %.1f ms (%d confirmed, %.0f messages/s)\n", kBurst, burst,
        burstConfirmed, burst > 0 ? burstConfirmed * 1000.0 / burst : 0.0);
    std::printf("bare paho burst of %d (open window, read by the channel): %.1f ms\n", kBurst, bareBurstMs);
    std::printf("bare paho burst of %d (open window, read by nobody): %.1f ms\n", kBurst, bareUnreadMs);
    if (bareBurstMs > 0 && burstConfirmed >= kBurst)
        Bench::ratio("signalling burst", burst / bareBurstMs, "bare paho open window read by the channel");
    if (bareUnreadMs > 0 && burstConfirmed >= kBurst)
        Bench::ratio("signalling burst", burst / bareUnreadMs, "bare paho open window read by nobody");
    std::printf("chat delay after a flood of %d joins: %.1f ms\n", kFlood, chatDelay);
    std::printf(
        "member table after the flood: %d entries (bound %d)\n", a.memberCount(), SignalClient::kMaxMembers);
    return ok ? 0 : 1;
}
