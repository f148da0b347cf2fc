// The MQTT client under load and after a broker restart, against a bare Paho client on the same
// broker:
//   burst drain: 10,000 small QoS 1 messages published at once by MqttImSdk (window of 10, the rest
//     queued in the client) until every one is confirmed, against a bare Paho asynchronous client
//     with an open window;
//   login and re-login: connect time of the first login, and of a login after the broker restarted.
// The client's log lines are formatted as usual but not written anywhere, so the figures are the
// transport's. The short form (NORVALE_BENCH_QUICK=1) sends bursts of 2,000.

#include "benchmode.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/singleton.h"
#include "support/mosquittobroker.h"

#include <MQTTAsync.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {
const int kBurst = Bench::scaled(10000, 2000);
const QString kClassId = QStringLiteral("8001");
const QString kUid = QStringLiteral("1001");
const QString kPassword = QStringLiteral("bench-session");

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

// Runs the event loop until done() holds or timeoutMs pass (QTest::qWaitFor sleeps 10 ms a turn,
// which would be measured too).
template <typename Done> bool spin(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

struct BareCounter
{
    std::atomic<int> done {0};
    std::atomic<int> failed {0};
};

void bareSuccess(void* context, MQTTAsync_successData*)
{
    ++static_cast<BareCounter*>(context)->done;
}
void bareFailure(void* context, MQTTAsync_failureData*)
{
    ++static_cast<BareCounter*>(context)->failed;
    ++static_cast<BareCounter*>(context)->done;
}

// A bare asynchronous client, window open (65535) or of 10 with the next message handed to the
// library in the completion callback itself. Returns ms, or -1.
struct Refill
{
    MQTTAsync client = nullptr;
    BareCounter* counter = nullptr;
    std::atomic<int> next {0};
    QByteArray topic;
    QByteArray payload;
};
void refillSuccess(void* context, MQTTAsync_successData*);
void refillSend(Refill* refill)
{
    if (refill->next.fetch_add(1) >= kBurst)
        return;
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.payload = refill->payload.data();
    message.payloadlen = refill->payload.size();
    message.qos = 1;
    MQTTAsync_responseOptions response = MQTTAsync_responseOptions_initializer;
    response.onSuccess = &refillSuccess;
    response.onFailure = &bareFailure;
    response.context = refill->counter;
    if (MQTTAsync_sendMessage(refill->client, refill->topic.constData(), &message, &response)
        != MQTTASYNC_SUCCESS)
        ++refill->counter->done;
}
Refill* g_refill = nullptr;
void refillSuccess(void* context, MQTTAsync_successData* data)
{
    bareSuccess(context, data);
    refillSend(g_refill);
}

double bareBurst(const QString& uri, int window)
{
    MQTTAsync client = nullptr;
    // The login's own client id: the broker admits it under no other.
    const QByteArray id = MqttImSdk::clientIdFor(QStringLiteral("9009")).toUtf8();
    MQTTAsync_create(&client, uri.toUtf8().constData(), id.constData(), MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    BareCounter connected;
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.cleansession = 1;
    options.MQTTVersion = MQTTVERSION_3_1_1;
    options.maxInflight = window;
    const QByteArray user = MqttImSdk::userNameFor(QStringLiteral("9009")).toUtf8();
    options.username = user.constData();
    options.password = "bench";
    options.onSuccess = &bareSuccess;
    options.onFailure = &bareFailure;
    options.context = &connected;
    MQTTAsync_connect(client, &options);
    QElapsedTimer wait;
    wait.start();
    while (connected.done == 0 && wait.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (connected.done == 0 || connected.failed) {
        MQTTAsync_destroy(&client);
        return -1;
    }
    BareCounter sent;
    const QByteArray topic = QByteArrayLiteral("tp/mirelo/signal/channel/8002/message");
    QByteArray payload = QByteArrayLiteral("{\"type\":1,\"sender\":\"9009\"}");
    QElapsedTimer timer;
    timer.start();
    Refill refill;
    refill.client = client;
    refill.counter = &sent;
    refill.topic = topic;
    refill.payload = payload;
    g_refill = &refill;
    for (int i = 0; i < kBurst && window < kBurst; ++i) {
        if (i < window)
            refillSend(&refill);
    }
    for (int i = 0; i < kBurst && window >= kBurst; ++i) {
        MQTTAsync_message message = MQTTAsync_message_initializer;
        message.payload = payload.data();
        message.payloadlen = payload.size();
        message.qos = 1;
        MQTTAsync_responseOptions response = MQTTAsync_responseOptions_initializer;
        response.onSuccess = &bareSuccess;
        response.onFailure = &bareFailure;
        response.context = &sent;
        if (MQTTAsync_sendMessage(client, topic.constData(), &message, &response) != MQTTASYNC_SUCCESS)
            ++sent.done;
    }
    while (sent.done < kBurst && timer.elapsed() < 120000)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double ms = sent.done < kBurst ? -1 : timer.nsecsElapsed() / 1e6;
    MQTTAsync_disconnectOptions disconnect = MQTTAsync_disconnectOptions_initializer;
    disconnect.timeout = 100;
    MQTTAsync_disconnect(client, &disconnect);
    MQTTAsync_destroy(&client);
    return ms;
}

// Login time of the client in ms, or -1.
double timedLogin(MqttImSdk* mqtt)
{
    QSignalSpy loggedIn(mqtt, &MqttImSdk::signal_loginSuccess);
    QElapsedTimer timer;
    timer.start();
    mqtt->login(kClassId, kUid, kPassword);
    if (!spin([&] { return !loggedIn.isEmpty(); }, 10000))
        return -1;
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MosquittoBroker broker;
    broker.addUser(MqttImSdk::userNameFor(kUid), kPassword);
    broker.addUser(MqttImSdk::userNameFor(QStringLiteral("9009")), QStringLiteral("bench"));
    QString error;
    if (!broker.start(&error)) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(error));
        return 1;
    }
    broker.exportToEnvironment();
    qInstallMessageHandler(&quiet);

    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    mqtt->init(kUid);
    const double firstLogin = timedLogin(mqtt);

    // Burst through the client.
    QSignalSpy confirmed(mqtt, &MqttImSdk::signal_sendMsgSuccess);
    QSignalSpy failed(mqtt, &MqttImSdk::signal_sendMsgFailure);
    const QString text = QStringLiteral("{\"type\":1,\"sender\":\"1001\"}");
    QElapsedTimer timer;
    timer.start();
    int maxInFlight = 0;
    for (int i = 0; i < kBurst; ++i) {
        mqtt->sendMsg(text);
        maxInFlight = std::max(maxInFlight, mqtt->sendsInFlight());
    }
    spin([&] { return confirmed.count() + failed.count() >= kBurst; }, 120000);
    const double clientMs = timer.nsecsElapsed() / 1e6;
    const int confirmedCount = confirmed.count();

    const double bareMs = bareBurst(broker.uri(), 65535);
    const double windowMs = bareBurst(broker.uri(), MqttImSdk::kMaxInflight);

    // Re-login after a restart of the broker.
    QSignalSpy lost(mqtt, &MqttImSdk::signal_connectionLost);
    broker.restart(&error);
    spin([&] { return !lost.isEmpty(); }, 10000);
    const double relogin = timedLogin(mqtt);
    mqtt->destory();

    std::printf("mqtt burst of %d: %.1f ms (%d confirmed, at most %d in flight)\n", kBurst, clientMs,
        confirmedCount, maxInFlight);
    std::printf("bare paho burst of %d (open window): %.1f ms\n", kBurst, bareMs);
    std::printf("bare paho burst of %d (window of %d, refilled in its callback): %.1f ms\n", kBurst,
        MqttImSdk::kMaxInflight, windowMs);
    if (windowMs > 0)
        std::printf("mqtt burst window ratio: %.2fx bare paho window of %d\n", clientMs / windowMs,
            MqttImSdk::kMaxInflight);
    if (bareMs > 0)
        std::printf("mqtt burst ratio: %.2fx bare paho open window\n", clientMs / bareMs);
    std::printf("mqtt first login: %.1f ms\n", firstLogin);
    std::printf("mqtt re-login after broker restart: %.1f ms\n", relogin);
    if (firstLogin > 0)
        std::printf("mqtt re-login ratio: %.2fx first login\n", relogin / firstLogin);
    const bool measured
        = confirmedCount == kBurst && bareMs > 0 && windowMs > 0 && firstLogin > 0 && relogin > 0;
    if (!measured)
        std::fprintf(
            stderr, "bench_mqtt: a figure was not measured (%d of %d confirmed)\n", confirmedCount, kBurst);
    return measured ? 0 : 1;
}
