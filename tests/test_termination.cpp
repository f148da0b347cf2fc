// SIGTERM ends the client within two seconds whatever its interface thread is doing: a real board
// client (the boardpeer helper, ending on SIGTERM as the programs do) in a lesson, flooded with
// strokes by another member through a real broker, and the same client with its interface thread
// stuck.

#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/singleton.h"
#include "support/boardflood.h"
#include "support/impeer.h"
#include "support/lessontransports.h"
#include "support/memberlistbuilder.h"
#include "support/signedinstudent.h"
#include "support/testpdf.h"
#include "widget/apptermination.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {
const QString kClassId = QStringLiteral("7601");
const QString kSelf = QStringLiteral("1001");
const QString kPeer = QStringLiteral("2002");
// What "ends within 2 s" leaves for the kernel to take a process down after the watchdog.
constexpr int kEndWithinMs = 2000;

QJsonArray membersJson()
{
    return QJsonArray {QJsonObject {{"uid", kPeer}, {"type", 2}}, QJsonObject {{"uid", kSelf}, {"type", 1}}};
}
} // namespace

class TestTermination : public QObject
{
    Q_OBJECT
private:
    SignedInStudent m_self;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(AppTermination::kExitDeadlineMs + 200 < kEndWithinMs);
        QVERIFY(AppTermination::kFlushWaitMs < AppTermination::kExitDeadlineMs);
        QString error;
        m_self.broker().addUser(kSelf, QStringLiteral("key"));
        m_self.broker().addUser(MqttImSdk::userNameFor(kSelf), QStringLiteral("session"));
        ImPeer::admit(m_self.broker(), kPeer);
        QVERIFY2(m_self.start(kSelf, kClassId, &error), qPrintable(error));
        MemberListBuilder().classId(kClassId).teacher(kPeer).student(kSelf).own().fill();
        LessonTransports transports(kClassId, kSelf);
        QVERIFY2(transports.enter(LessonTransports::Both), qPrintable(transports.error()));
    }

    void cleanupTestCase() { Singleton<MqttImSdk>::instance()->destory(); }

    // The interface thread stuck (as in a paint that does not end): the watchdog ends the process
    // at its deadline, with the code that says the signal ended it.
    void aStuckInterfaceThreadStillEndsInTime()
    {
        ImPeer peer(QStringLiteral("boardpeer"));
        QVERIFY2(peer.start(), qPrintable(peer.errors()));
        peer.send(ImPeer::command(QStringLiteral("hang"), {{"id", 1}, {"ms", 30000}}));
        QVERIFY(!peer.waitFor(QStringLiteral("hanging"), 5000).name.isEmpty());
        int exitCode = -1;
        const qint64 took = peer.terminate(10000, &exitCode);
        QVERIFY2(took >= 0 && took < kEndWithinMs, qPrintable(QStringLiteral("took %1 ms").arg(took)));
        QVERIFY2(
            took >= AppTermination::kExitDeadlineMs - 50, qPrintable(QStringLiteral("took %1 ms").arg(took)));
        QCOMPARE(exitCode, 128 + SIGTERM);
    }

    // Another member floods the board with strokes; SIGTERM in the middle of it.
    void sigtermDuringAFloodEndsTheClientInTime()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("lesson.pdf"));
        QVERIFY(TestPdf::write(pdf, 3, QSizeF(595, 842), true));
        ImPeer peer(QStringLiteral("boardpeer"));
        QVERIFY2(peer.start(), qPrintable(peer.errors()));
        peer.send(ImPeer::command(
            QStringLiteral("user"), {{"uid", kPeer}, {"classId", kClassId}, {"members", membersJson()}}));
        QVERIFY(peer.enterLesson(kPeer, kClassId));
        peer.send(ImPeer::command(QStringLiteral("board"), {{"pdf", pdf}, {"width", 1280}, {"height", 800}}));
        QVERIFY(!peer.waitFor(QStringLiteral("board.page"), 15000).name.isEmpty());

        BoardFlood::strokes(kClassId, kSelf, 0, 5000);
        // The flood is arriving: the board has painted some of it.
        QVERIFY(!peer.waitFor(QStringLiteral("painted"), 10000).name.isEmpty());
        int exitCode = -1;
        const qint64 took = peer.terminate(10000, &exitCode);
        QVERIFY2(took >= 0 && took < kEndWithinMs, qPrintable(QStringLiteral("took %1 ms").arg(took)));
        QVERIFY(BoardFlood::settle(30000));
    }
};

QTEST_MAIN(TestTermination)
#include "test_termination.moc"
