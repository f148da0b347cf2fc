#include "mgr/actionlog.h"
#include "mgr/frozendetectormgr.h"
#include "mgr/minidumpmgr.h"
#include "utility/frozendetectorutil.h"
#include "utility/pathutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Shortened so a test freezes for seconds, not tens of seconds; the heartbeat keeps a wide margin
// below the time-out so a busy machine does not look frozen.
constexpr int kHeartbeatMs = 100;
constexpr int kTimeoutMs = 1000;

int frozenDumpCount()
{
    return QDir(PathUtil::getDumpDir())
        .entryList({QStringLiteral("norvale_frozen_*.dmp")}, QDir::Files)
        .size();
}

int frozenEntryCount()
{
    QFile file(ActionLog::instance()->currentFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromUtf8(file.readAll())
        .count(QStringLiteral(",app_frozen,{dumpFileName:norvale_frozen_"));
}

// What the freeze detector manager hands its detector.
void writeFrozenDump()
{
    MiniDumpMgr::DumpMiniDump(nullptr, MiniDumpMgr::frozen);
}

void freezeGuiThread(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms)); // no events are processed meanwhile
}

} // namespace

class TestFrozenDetector : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_actionDir.isValid());
        MiniDumpMgr::instance()->init();
    }

    void init()
    {
        QDir(PathUtil::getDumpDir()).removeRecursively();
        // A fresh action-log file per test, so entries are counted per test.
        const QString name
            = QStringLiteral("norvale_%1_%2.action.log")
                  .arg(QLatin1String(QTest::currentTestFunction()), QLatin1String(QTest::currentDataTag()));
        QVERIFY(ActionLog::instance()->init(m_actionDir.filePath(name)));
    }

    void oneDumpPerFreeze_data()
    {
        QTest::addColumn<QList<int>>("freezesMs");
        QTest::addColumn<int>("expectedDumps");
        QTest::newRow("long-freeze-one-dump") << QList<int> {3500} << 1;
        QTest::newRow("two-freezes-two-dumps") << QList<int> {2500, 2500} << 2;
        QTest::newRow("short-freeze-none") << QList<int> {300} << 0;
    }

    void oneDumpPerFreeze()
    {
        QFETCH(QList<int>, freezesMs);
        QFETCH(int, expectedDumps);
        FrozenDetectorUtil detector(writeFrozenDump, kHeartbeatMs, kTimeoutMs);
        detector.begin();
        QTest::qWait(3 * kHeartbeatMs);
        for (const int ms : freezesMs) {
            freezeGuiThread(ms);
            QTest::qWait(5 * kHeartbeatMs); // running normally again between freezes
        }
        detector.end();
        QVERIFY(!detector.isRunning());
        QCOMPARE(frozenDumpCount(), expectedDumps);
        QCOMPARE(frozenEntryCount(), expectedDumps);
    }

    void endThenBeginWatchesAgain()
    {
        FrozenDetectorUtil detector(writeFrozenDump, kHeartbeatMs, kTimeoutMs);
        detector.begin();
        detector.begin(); // logs "already started", keeps the one watchdog
        QVERIFY(detector.isStarted());
        detector.end();
        QVERIFY(!detector.isStarted());
        QVERIFY(!detector.isRunning());
        freezeGuiThread(2 * kTimeoutMs); // not watched
        QCOMPARE(frozenDumpCount(), 0);

        detector.begin();
        QTest::qWait(3 * kHeartbeatMs);
        freezeGuiThread(2500);
        QTest::qWait(3 * kHeartbeatMs);
        detector.end();
        QCOMPARE(frozenDumpCount(), 1);
    }

    void destroyingAStartedDetectorJoinsItsThread()
    {
        auto detector = std::make_unique<FrozenDetectorUtil>(writeFrozenDump, kHeartbeatMs, kTimeoutMs);
        detector->begin();
        QTest::qWait(2 * kHeartbeatMs);
        QVERIFY(detector->isRunning());
        detector.reset(); // a running QThread destroyed would abort the process here
        QCOMPARE(frozenDumpCount(), 0);
    }

    void managerStartsAndStopsTheDetector()
    {
        FrozenDetectorMgr::instance()->init();
        QTest::qWait(2 * kHeartbeatMs);
        FrozenDetectorMgr::instance()->end();
        FrozenDetectorMgr::instance()->init(); // a rebuilt application cycle
        FrozenDetectorMgr::instance()->end();
        QCOMPARE(frozenDumpCount(), 0);
    }

    // The manager's detector runs with the real time-out and writes its dump through the dump
    // manager, with the action-log entry.
    void managerWritesAFrozenDump()
    {
        FrozenDetectorMgr::instance()->init();
        QTest::qWait(2 * FrozenDetectorUtil::kHeartbeatMs);
        freezeGuiThread(FrozenDetectorUtil::kTimeoutMs + 1500);
        QTest::qWait(2 * FrozenDetectorUtil::kHeartbeatMs);
        FrozenDetectorMgr::instance()->end();
        QCOMPARE(frozenDumpCount(), 1);
        QCOMPARE(frozenEntryCount(), 1);
    }

private:
    QTemporaryDir m_actionDir;
};

QTEST_GUILESS_MAIN(TestFrozenDetector)
#include "test_frozendetector.moc"
