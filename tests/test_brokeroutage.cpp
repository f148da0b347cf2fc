#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "biz/whiteboard/wbmessagecodec.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "support/impeer.h"
#include "support/lessonconnections.h"
#include "support/memberlistbuilder.h"
#include "support/mosquittobroker.h"
#include "support/signedinstudent.h"
#include "utility/userlist.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kClassId = QStringLiteral("7101");
const QString kOwnUid = QStringLiteral("1001");
const QString kTeacherUid = QStringLiteral("2002");
constexpr int kWaitMs = 40000;

// How often each text occurs among the events' second argument.
QHash<QString, int> tally(const QVector<ImPeer::Event>& events)
{
    QHash<QString, int> counts;
    for (const ImPeer::Event& event : events)
        ++counts[event.args.at(1).toString()];
    return counts;
}
} // namespace

// A broker outage in the middle of a lesson: this process (a student, with the class page's own
// connections and relogins) draws strokes and writes chat lines while the broker is stopped for
// about three seconds and started again on the same port; the teacher, another process with the
// same connections, must see every stroke and every line exactly once, and no line is marked
// failed.
class TestBrokerOutage : public QObject
{
    Q_OBJECT
private:
    SignedInStudent m_student;
    MosquittoBroker& m_broker = m_student.broker();

private slots:
    void initTestCase()
    {
        QString error;
        m_broker.addUser(kOwnUid, QStringLiteral("key"));
        m_broker.addUser(MqttImSdk::userNameFor(kOwnUid), QStringLiteral("session"));
        ImPeer::admit(m_broker, kTeacherUid);
        QVERIFY2(m_student.start(kOwnUid, kClassId, &error), qPrintable(error));
        // Both are members of the lesson: each answers the other's join.
        MemberListBuilder().classId(kClassId).teacher(kTeacherUid).student(kOwnUid).own().fill();
    }

    void everyStrokeAndLineArrivesOnceAcrossTheOutage()
    {
        ImPeer teacher;
        QVERIFY2(teacher.start(), qPrintable(teacher.errors()));
        teacher.setUser(kTeacherUid, kClassId,
            QJsonArray {QJsonObject {{"uid", kTeacherUid}, {"type", 2}},
                QJsonObject {{"uid", kOwnUid}, {"type", 1}}});
        teacher.send(ImPeer::command(QStringLiteral("class.enter"),
            {{"uid", kTeacherUid}, {"classId", kClassId}, {"key", QLatin1String(ImPeer::kSignallingKey)},
                {"password", QLatin1String(ImPeer::kMqttPassword)}}));

        SendAndReceiveMsg* layer = Singleton<SendAndReceiveMsg>::instance();
        AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
        MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
        agora->init();
        mqtt->init(kOwnUid);
        QSignalSpy mqttJoined(mqtt, &MqttImSdk::signal_joinChannelSuccess);
        QSignalSpy sigJoined(agora, &AgoraIMSdk::signal_onChannelJoined);
        LessonConnections lesson(QStringLiteral("session"));
        lesson.enter(kClassId, kOwnUid, QStringLiteral("key"));
        QTRY_VERIFY_WITH_TIMEOUT(mqttJoined.count() == 2 && !sigJoined.isEmpty(), 15000);
        // Both members are in both places before the first stroke.
        QVERIFY(!teacher.waitFor(QStringLiteral("sig.userJoined"), 15000).name.isEmpty());
        QVERIFY(!teacher.waitFor(QStringLiteral("mqtt.userJoined"), 15000).name.isEmpty());

        QSignalSpy delivered(layer, &SendAndReceiveMsg::signal_messageDelivered);
        QSignalSpy failed(layer, &SendAndReceiveMsg::signal_messageDeliveryFailed);
        QSignalSpy lost(mqtt, &MqttImSdk::signal_connectionLost);
        constexpr int kCount = 30;
        constexpr int kStopAt = 5; // the broker stops after this many, and is back 20 later (3 s)
        constexpr int kBackAt = 25;
        QStringList strokes;
        QStringList lines;
        for (int i = 0; i < kCount; ++i) {
            if (i == kStopAt) {
                m_broker.stop();
                QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
            }
            if (i == kBackAt) {
                QString error;
                QVERIFY2(m_broker.restart(&error), qPrintable(error));
            }
            WbStroke stroke;
            stroke.penWidth = 3;
            stroke.color = QColor(245, 67, 48);
            stroke.points = {QPoint(100 + i, 200), QPoint(300 + i, 400), QPoint(500 + i, 600)};
            const QVector<DrawUnitData> pieces = WbMessageCodec::splitStroke(stroke, kClassId, "m1");
            QCOMPARE(pieces.size(), 1);
            strokes << pieces.first().objectdetail;
            layer->sendMsg(pieces.first(), IMMsgType::WBDraw, kOwnUid);

            TextMessage line;
            line.classid = kClassId;
            line.content = QStringLiteral("line %1").arg(i);
            lines << line.content;
            QVERIFY(!layer->sendMsgForDelivery(line, IMMsgType::Text, kOwnUid).isEmpty());
            QTest::qWait(150);
        }

        // The relogins bring both members back; what waited goes out, and nothing twice.
        const auto strokesSeen = [&] { return int(teacher.events(QStringLiteral("msg.draw")).size()); };
        const auto linesSeen = [&] { return int(teacher.events(QStringLiteral("msg.text")).size()); };
        const bool arrived
            = QTest::qWaitFor([&] { return strokesSeen() >= kCount && linesSeen() >= kCount; }, kWaitMs);
        QVERIFY2(arrived,
            qPrintable(QStringLiteral("%1 strokes and %2 lines of %3 arrived")
                           .arg(strokesSeen())
                           .arg(linesSeen())
                           .arg(kCount)));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), kCount, kWaitMs);
        QCOMPARE(failed.count(), 0);
        // Late copies (a second transport, a replay) would come within moments.
        QTest::qWait(1000);
        const QHash<QString, int> drawn = tally(teacher.events(QStringLiteral("msg.draw")));
        const QHash<QString, int> written = tally(teacher.events(QStringLiteral("msg.text")));
        for (const QString& stroke : qAsConst(strokes))
            QVERIFY2(drawn.value(stroke) == 1,
                qPrintable(QStringLiteral("%1 x %2").arg(drawn.value(stroke)).arg(stroke)));
        for (const QString& line : qAsConst(lines))
            QVERIFY2(written.value(line) == 1,
                qPrintable(QStringLiteral("%1 x %2").arg(written.value(line)).arg(line)));
        QCOMPARE(drawn.size(), kCount);
        QCOMPARE(written.size(), kCount);

        teacher.send(ImPeer::command(QStringLiteral("class.leave")));
        lesson.leave();
        teacher.stop();
    }
};

QTEST_GUILESS_MAIN(TestBrokerOutage)
#include "test_brokeroutage.moc"
