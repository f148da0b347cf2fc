// Our signalling SDK against bare Paho clients on the same broker:
//   round trip: a channel message from one session to another and its echo back (p50 of many),
//     against a bare Paho ping-pong (QoS 1 publish, echoed by a second client);
//   burst drain: 10,000 channel messages sent at once until every one is confirmed;
//   chat during a join flood: a member floods the channel with 10,000 join notices; how late a
//     chat message sent meanwhile arrives.

#include "biz/im/agora/sdk/agorasigsdk.h"
#include "biz/im/agora/sdk/signalclient.h"
#include "platform/tcpnodelay.h"
#include "support/mosquittobroker.h"

#include <MQTTAsync.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

using namespace agora_sdk_win;

namespace {
const char* const kAppId = "0123456789abcdef0123456789abcdef";
const QByteArray kChannel = "bench-room";
constexpr int kRoundTrips = 500;
constexpr int kBurst = 10000;
constexpr int kFlood = 10000;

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
        m_sdk->loginWithRetry(
            kAppId, 32, account.constData(), unsigned(account.size()), "key", 3, 0, "", 0, 30, 5);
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
    options.password = "key";
    options.onSuccess = &bareDone;
    options.context = &bare;
    MQTTAsync_connect(bare.client, &options);
    return bare.signal.waitFor([&] { return bare.completed > 0; }, 10000);
}

bool bareSubscribe(Bare& bare, const QByteArray& topic)
{
    const int before = bare.completed;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &bareDone;
    options.context = &bare;
    MQTTAsync_subscribe(bare.client, topic.constData(), 1, &options);
    return bare.signal.waitFor([&] { return bare.completed > before; }, 10000);
}

void barePublish(Bare& bare, const QByteArray& topic, QByteArray payload)
{
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.payload = payload.data();
    message.payloadlen = payload.size();
    message.qos = 1;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &bareDone;
    options.context = &bare;
    MQTTAsync_sendMessage(bare.client, topic.constData(), &message, &options);
}

void bareClose(Bare& bare)
{
    MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
    options.timeout = 100;
    MQTTAsync_disconnect(bare.client, &options);
    MQTTAsync_destroy(&bare.client);
}

double bareRoundTrip(const QString& uri, int port)
{
    Bare ping;
    Bare pong;
    pong.echoTopic = "tp/mirelo/signal/bench/back";
    if (!bareConnect(ping, uri, "7007") || !bareConnect(pong, uri, "8008"))
        return -1;
    TcpNoDelay::applyToConnectionsTo(QStringLiteral("127.0.0.1"), port);
    if (!bareSubscribe(pong, "tp/mirelo/signal/bench/there")
        || !bareSubscribe(ping, "tp/mirelo/signal/bench/back"))
        return -1;
    std::vector<double> times;
    for (int i = 0; i < kRoundTrips; ++i) {
        const int before = ping.received;
        const Clock::time_point start = Clock::now();
        barePublish(ping, "tp/mirelo/signal/bench/there", "ping" + QByteArray::number(i));
        if (!ping.signal.waitFor([&] { return ping.received > before; }, 5000))
            return -1;
        times.push_back(ms(Clock::now() - start));
    }
    bareClose(ping);
    bareClose(pong);
    return median(times);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MosquittoBroker broker;
    for (const char* account : {"1001", "2002", "7007", "8008", "9009"})
        broker.addUser(QLatin1String(account), QStringLiteral("key"));
    QString error;
    if (!broker.start(&error)) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(error));
        return 1;
    }
    const QString uri = broker.uri();

    const double bare = bareRoundTrip(uri, broker.port());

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
        if (!a.signal.waitFor([&] { return a.last == expect; }, 5000))
            break;
        times.push_back(ms(Clock::now() - start));
    }
    const double roundTrip = median(times);

    // Burst drain.
    const int confirmedBefore = a.confirmed;
    const Clock::time_point burstStart = Clock::now();
    for (int i = 0; i < kBurst; ++i)
        a.send("burst", QByteArray::number(i));
    a.signal.waitFor([&] { return a.confirmed - confirmedBefore >= kBurst; }, 120000);
    const double burst = ms(Clock::now() - burstStart);
    const int burstConfirmed = a.confirmed - confirmedBefore;
    b.signal.waitFor([&] { return b.last == "burst" && b.received >= kBurst; }, 30000);

    // Chat during a join flood: 9009 floods the channel's presence topic; 2002's chat message to
    // 1001 goes out in the middle of it.
    Bare flooder;
    double chatDelay = -1;
    if (bareConnect(flooder, uri, "9009")) {
        const QByteArray topic = QByteArrayLiteral("nvsig/") + kAppId + "/channel/" + kChannel + "/presence";
        for (int i = 0; i < kFlood; ++i) {
            barePublish(flooder, topic,
                "{\"op\":\"join\",\"from\":\"9009\",\"uid\":9009,\"session\":\"flood" + QByteArray::number(i)
                    + "\"}");
        }
        // The broker has taken every join in: they are on their way to (or queued at) 1001.
        flooder.signal.waitFor([&] { return flooder.completed >= kFlood + 1; }, 60000);
        const Clock::time_point sent = Clock::now();
        b.send("chat during flood", "c");
        if (a.signal.waitFor([&] { return a.last == "chat during flood"; }, 120000))
            chatDelay = ms(a.lastAt - sent);
        bareClose(flooder);
    }

    std::printf("signalling round trip (p50 of %d): %.3f ms\n", int(times.size()), roundTrip);
    std::printf("bare paho ping-pong (p50 of %d): %.3f ms\n", kRoundTrips, bare);
    if (bare > 0 && roundTrip > 0)
        std::printf("signalling round trip ratio: %.2fx bare paho ping-pong\n", roundTrip / bare);
    std::printf("signalling burst of %d: %.1f ms (%d confirmed, %.0f messages/s)\n", kBurst, burst,
        burstConfirmed, burst > 0 ? burstConfirmed * 1000.0 / burst : 0.0);
    std::printf("chat delay after a flood of %d joins: %.1f ms\n", kFlood, chatDelay);
    std::printf(
        "member table after the flood: %d entries (bound %d)\n", a.memberCount(), SignalClient::kMaxMembers);
    return 0;
}
