#include "support/boardflood.h"

#include "biz/im/mqtt/mqttimsdk.h"
#include "biz/whiteboard/wbmessagecodec.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QtTest>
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

void publishText(const QString& envelope)
{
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
    while (mqtt->sendsInFlight() > 0 || mqtt->sendsQueued() > 0) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace BoardFlood
