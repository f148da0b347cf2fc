#include "support/boardflood.h"

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "biz/whiteboard/wbmessagecodec.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QtTest>
#include <atomic>
#include <climits>

namespace BoardFlood {

DrawUnitData stroke(const QString& classId, int page, int points, int width)
{
    WbStroke stroke;
    stroke.pageIndex = page;
    stroke.penWidth = width;
    stroke.color = QColor(200, 30, 30);
    QRandomGenerator* random = QRandomGenerator::global();
    QPoint at(random->bounded(500, 9500), random->bounded(500, 9500));
    stroke.points.reserve(points);
    for (int i = 0; i < points; ++i) {
        at += QPoint(random->bounded(-40, 41), random->bounded(-40, 41));
        at = QPoint(qBound(0, at.x(), 10000), qBound(0, at.y(), 10000));
        stroke.points.append(at);
    }
    // One message however long, as a hostile client sends it.
    return WbMessageCodec::splitStroke(stroke, classId, QStringLiteral("m1"), INT_MAX).first();
}

WBTextData text(const QString& classId, int page, int chars)
{
    WbText box;
    box.pageIndex = page;
    box.color = QColor(30, 30, 200);
    box.rect = QRect(QPoint(1000, 1000), QPoint(6000, 1600));
    box.fontSize = 300;
    box.text = QString(chars, QLatin1Char('W'));
    return WbMessageCodec::textMessage(box, classId);
}

namespace {
// Signalling sends not yet confirmed or failed. The SDK reports from its network thread, possibly
// before the send call has returned here, hence atomic.
std::atomic<int> g_signallingOpen {0};

void countSignallingReports()
{
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    AgoraIMSdk* signalling = Singleton<AgoraIMSdk>::instance();
    QObject::connect(signalling, &AgoraIMSdk::signal_onMessageSendSuccess, [] { --g_signallingOpen; });
    QObject::connect(signalling, &AgoraIMSdk::signal_onMessageSendError, [] { --g_signallingOpen; });
}
} // namespace

void publishText(const QString& envelope)
{
    // As a member's client sends: on the signalling channel (the copy receivers act on, under the
    // account the broker verified) and on the lesson's MQTT topic.
    AgoraIMSdk* signalling = Singleton<AgoraIMSdk>::instance();
    if (signalling->isInChannel()) {
        countSignallingReports();
        if (!signalling->sendChannelMsg(envelope).isEmpty())
            ++g_signallingOpen;
    }
    Singleton<MqttImSdk>::instance()->sendMsg(envelope);
}

void strokes(const QString& classId, const QString& sender, int page, int count)
{
    for (int i = 0; i < count; ++i) {
        publish(stroke(classId, page, 30, 3), IMMsgType::WBDraw, sender);
        if (i % 200 == 199)
            QCoreApplication::processEvents();
    }
}

bool settle(int timeoutMs)
{
    const MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    QDeadlineTimer deadline(timeoutMs);
    while (mqtt->sendsInFlight() > 0 || mqtt->sendsQueued() > 0 || g_signallingOpen > 0) {
        if (deadline.hasExpired()) {
            qWarning(
                "flood not handed on in time: %d MQTT sends in flight, %d queued, %d signalling sends open",
                mqtt->sendsInFlight(), mqtt->sendsQueued(), g_signallingOpen.load());
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

} // namespace BoardFlood
