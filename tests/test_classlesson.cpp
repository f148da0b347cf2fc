// A lesson held by two student clients in two processes, end to end: this process and the
// classpeer helper each sign in to the stand-in API, read the lesson and start the classroom with
// it (signalling and MQTT through a real broker, the media channel through a private Janus server);
// each sees the other's tile receive pictures and the other's stroke on its board. With
// NORVALE_TEST_SCREENSHOTS set to a folder, both classroom windows are saved there.

#include "standin-server/standinapi.h"
#include "support/impeer.h"
#include "support/lessonrunner.h"
#include "support/lessonservers.h"
#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const QString kClassId = QStringLiteral("9001"); // the stand-in's lesson of two students
const QString kPeerAccount = QStringLiteral("13800000003");
const QString kPeerPassword = QStringLiteral("norvale-mia");
const QString kPeerUid = QStringLiteral("10002");
constexpr int kWaitMs = 30000;
constexpr int kFrames = 15; // pictures a tile must have shown

// The strokes of one member on any page.
int strokesOf(const QJsonArray& units, const QString& uid)
{
    int count = 0;
    for (const QJsonValue& value : units) {
        const QJsonObject unit = value.toObject();
        if (unit.value("owner").toString() == uid && unit.value("kind").toString() == "stroke")
            ++count;
    }
    return count;
}

QJsonArray points(const QVector<QPoint>& list)
{
    QJsonArray array;
    for (const QPoint& point : list)
        array.append(QJsonArray {point.x(), point.y()});
    return array;
}
} // namespace

class TestClassLesson : public QObject
{
    Q_OBJECT
private:
    LessonServers m_servers;
    std::unique_ptr<LessonRunner> m_self;
    ImPeer m_firstPeer {QStringLiteral("classpeer")};
    // The other member's client after it came back (a new process).
    ImPeer m_returnedPeer {QStringLiteral("classpeer")};
    ImPeer* m_peer = &m_firstPeer; // the other member's client now
    QTemporaryDir m_peerHome;
    int m_stateId = 0;

    // What the peer sees: {id, frames of uid, uid in the channel, board ready, units, connected}.
    QJsonArray peerState(const QString& uid)
    {
        const int id = ++m_stateId;
        m_peer->send(ImPeer::command(QStringLiteral("state"), {{"id", id}, {"uid", uid}}));
        const ImPeer::Event event = m_peer->waitFor(QStringLiteral("state"), 5000,
            [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; });
        return event.args;
    }

    // Starts the other member's client and lets it enter the lesson.
    void peerEnters(ImPeer& peer)
    {
        QVERIFY2(peer.start(TestSupport::environmentWithHome(m_peerHome.path())), qPrintable(peer.errors()));
        peer.send(ImPeer::command(QStringLiteral("enter"),
            {{"account", kPeerAccount}, {"password", kPeerPassword}, {"classId", kClassId}}));
    }

    void peerEntered(ImPeer& peer)
    {
        const ImPeer::Event entered = peer.waitFor(QStringLiteral("entered"), kWaitMs);
        QVERIFY2(entered.args.at(0).toBool(),
            qPrintable(entered.args.at(2).toString() + " / " + peer.errors().right(3000)));
        QCOMPARE(entered.args.at(1).toString(), kPeerUid);
    }

    // Polls the peer until holds() accepts its state (bounded); last gets the last state seen.
    bool peerSees(
        const QString& uid, const std::function<bool(const QJsonArray&)>& holds, QJsonArray* last = nullptr)
    {
        QDeadlineTimer deadline(kWaitMs);
        do {
            const QJsonArray state = peerState(uid);
            if (last)
                *last = state;
            if (!state.isEmpty() && holds(state))
                return true;
            QTest::qWait(100);
        } while (!deadline.hasExpired());
        return false;
    }

private slots:
    void initTestCase()
    {
        LESSON_SERVERS_PREPARE_TEST();
        QVERIFY(m_peerHome.isValid());

        QString error;
        QVERIFY2(m_servers.start({kClassId}, &error), qPrintable(error));

        // The other member: its own home (settings, logs), the same servers.
        peerEnters(*m_peer);
        if (QTest::currentTestFailed())
            return;

        m_self = std::make_unique<LessonRunner>();
        QVERIFY2(
            m_self->signIn(StandInApi::demoStudent().username, StandInApi::demoStudent().password, &error),
            qPrintable(error));
        QVERIFY2(m_self->enter(kClassId, &error), qPrintable(error));
        peerEntered(*m_peer);
    }

    // A failed step shows how far the other member's media got (its own log is in this output).
    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        const QStringList lines = m_peer->errors().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (line.contains(QLatin1String("live:")))
                qInfo().noquote() << "peer:" << line.left(400);
        }
    }

    void cleanupTestCase()
    {
        if (m_peer->events(QStringLiteral("ready")).isEmpty())
            return;
        m_peer->send(ImPeer::command(QStringLiteral("leave")));
        m_peer->waitFor(QStringLiteral("left"), 10000);
        m_peer->stop();
        m_self.reset();
    }

    // Each member's tile of the other is in the channel and shows a stream of pictures.
    void eachSeesTheOther()
    {
        const QString self = m_self->ownUid();
        QTRY_VERIFY_WITH_TIMEOUT(m_self->isInChannel(kPeerUid), kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(m_self->framesFrom(kPeerUid) > kFrames,
            qPrintable(QString::number(m_self->framesFrom(kPeerUid))), kWaitMs);
        QJsonArray last;
        QVERIFY2(peerSees(
                     self, [](const QJsonArray& s) { return s.at(2).toBool() && s.at(1).toInt() > kFrames; },
                     &last),
            qPrintable(QStringLiteral("the peer's tile of this member: in the channel %1, %2 pictures")
                           .arg(last.at(2).toBool())
                           .arg(last.at(1).toInt())));
    }

    // A stroke on either board arrives on the other, owned by its drawer.
    void eachSeesTheOthersStroke()
    {
        const QString self = m_self->ownUid();
        // Both members are in the lesson's channel and topics, and have the courseware open.
        QTRY_VERIFY_WITH_TIMEOUT(m_self->isBoardReady() && m_self->isConnected(), kWaitMs);
        QVERIFY(peerSees(self, [](const QJsonArray& s) { return s.at(3).toBool() && s.at(5).toBool(); }));

        m_self->drawStroke({{80, 80}, {120, 90}, {160, 110}, {200, 140}, {240, 150}});
        QCOMPARE(strokesOf(m_self->units(), self), 1);
        QVERIFY2(peerSees(self, [&](const QJsonArray& s) { return strokesOf(s.at(4).toArray(), self) == 1; }),
            "the peer never showed this member's stroke");

        m_peer->send(ImPeer::command(QStringLiteral("stroke"),
            {{"id", 1}, {"points", points({{300, 300}, {340, 280}, {380, 260}, {420, 250}})}}));
        QVERIFY(!m_peer->waitFor(QStringLiteral("stroke.done"), kWaitMs).name.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(strokesOf(m_self->units(), kPeerUid), 1, kWaitMs);

        const QString shots = qEnvironmentVariable("NORVALE_TEST_SCREENSHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QTest::qWait(1000); // a few more pictures on both sides
            QVERIFY(m_self->save(QDir(shots).filePath("lesson-self.png")));
            m_peer->send(ImPeer::command(
                QStringLiteral("grab"), {{"id", 2}, {"path", QDir(shots).filePath("lesson-peer.png")}}));
            QVERIFY(m_peer->waitFor(QStringLiteral("grabbed"), kWaitMs).args.at(1).toBool());
        }
    }

    // The other member leaves the lesson and comes back with a new client (its board empty): the
    // stroke this member drew is on its board again, once, under this member's name, and this
    // board still holds this member's stroke and the other's.
    void aMembersStrokeSurvivesTheOthersReturn()
    {
        const QString self = m_self->ownUid();
        QTRY_VERIFY_WITH_TIMEOUT(m_self->isBoardReady() && m_self->isConnected(), kWaitMs);
        if (strokesOf(m_self->units(), self) == 0)
            m_self->drawStroke({{80, 80}, {120, 90}, {160, 110}, {200, 140}, {240, 150}});
        QVERIFY(peerSees(self, [&](const QJsonArray& s) { return strokesOf(s.at(4).toArray(), self) == 1; }));
        const int peerStrokes = strokesOf(m_self->units(), kPeerUid);

        m_peer->send(ImPeer::command(QStringLiteral("leave")));
        QVERIFY(!m_peer->waitFor(QStringLiteral("left"), kWaitMs).name.isEmpty());
        m_peer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!m_self->isInChannel(kPeerUid), kWaitMs);

        m_peer = &m_returnedPeer;
        peerEnters(*m_peer);
        peerEntered(*m_peer);
        if (QTest::currentTestFailed())
            return;
        QJsonArray last;
        QVERIFY2(peerSees(
                     self,
                     [&](const QJsonArray& s) {
                         return s.at(3).toBool() && strokesOf(s.at(4).toArray(), self) >= 1;
                     },
                     &last),
            "the returned member's board never showed this member's stroke");
        // Once, however the joins and answers of both sides crossed.
        QTest::qWait(1000);
        QCOMPARE(strokesOf(peerState(self).at(4).toArray(), self), 1);
        QCOMPARE(strokesOf(m_self->units(), self), 1);
        QCOMPARE(strokesOf(m_self->units(), kPeerUid), peerStrokes);
    }
};

QTEST_MAIN(TestClassLesson)
#include "test_classlesson.moc"
