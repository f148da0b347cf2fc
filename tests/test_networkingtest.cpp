// The network line test against the stand-in: delay levels, retries with their action-log
// entries, a line that never answers, and destroying a test that is still running.
#include "biz/httpapi/baseapis.h"
#include "mgr/actionlog.h"
#include "standin-server/standinapi.h"
#include "support/standinclient.h"
#include "utility/networkingtestthread.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestNetworkingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_logDir.isValid());
        QVERIFY(ActionLog::instance()->init(m_logDir.filePath("action.log")));
        QVERIFY(StandInClient::start(m_api));
    }
    void init()
    {
        m_api.clearFailures();
        m_api.clearCalls();
    }

    // The rows sit on both sides of each boundary: 299 ms is still level 0 and 300 ms is level 1;
    // 599 ms is level 1 and 600 ms is level 2. Longer times raise it no further: 60000 ms is still
    // 2.
    void levels_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<int>("level");
        QTest::newRow("0") << qint64(0) << 0;
        QTest::newRow("299") << qint64(299) << 0;
        QTest::newRow("300") << qint64(300) << 1;
        QTest::newRow("599") << qint64(599) << 1;
        QTest::newRow("600") << qint64(600) << 2;
        QTest::newRow("1999") << qint64(1999) << 2;
        QTest::newRow("capped") << qint64(60000) << 2;
    }
    void levels()
    {
        QFETCH(qint64, elapsed);
        QFETCH(int, level);
        QCOMPARE(NetworkingTestThread::delayLevel(elapsed), level);
    }

    void answeringLineReportsOneLevelAndEnds()
    {
        NetworkingTestThread test(NETLINK_US, nullptr);
        QSignalSpy delay(&test, &NetworkingTestThread::signal_currentNetworkDelay);
        test.start();
        QTRY_COMPARE_WITH_TIMEOUT(delay.count(), 1, 3000);
        QCOMPARE(delay.first().at(0).value<NETLINK_TYPE>(), NETLINK_US);
        // The measured time varies from run to run, so each of the three levels passes here;
        // levels() checks the exact boundaries.
        QVERIFY(delay.first().at(1).toInt() >= 0 && delay.first().at(1).toInt() <= 2);
        QTRY_VERIFY_WITH_TIMEOUT(test.isFinished(), 3000);
        QVERIFY(test.isTestFinished());
        const QList<StandInApi::Call> calls = m_api.callsTo("/Public/test");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().request.path, QString("/Public/test"));
    }

    void refusedAttemptIsRetried()
    {
        m_api.setFailure("/Public/test", StandInApi::Failure::Refuse, 500, "busy", 2);
        const int entriesBefore = failureEntries();
        NetworkingTestThread test(NETLINK_MAIN, nullptr);
        QSignalSpy delay(&test, &NetworkingTestThread::signal_currentNetworkDelay);
        QTRY_COMPARE_WITH_TIMEOUT(delay.count(), 1, 5000);
        QCOMPARE(test.retryCount(), 2);
        QCOMPARE(m_api.callsTo("/Public/test").size(), 3);
        QCOMPARE(failureEntries() - entriesBefore, 2);
        QCOMPARE(m_api.lastCallTo("/Public/test").request.path, QString("/new/Public/test"));
    }

    // Each unanswered attempt must leave one call at the server and one log entry, four of each,
    // while no level is signalled. The 12 s limit leaves room beyond the 4 x 2 s = 8 s of
    // attempts.
    void silentLineEndsWithoutLevel()
    {
        m_api.setFailure("/Public/test", StandInApi::Failure::NeverAnswer);
        const int entriesBefore = failureEntries();
        NetworkingTestThread test(NETLINK_SG, nullptr);
        QSignalSpy delay(&test, &NetworkingTestThread::signal_currentNetworkDelay);
        test.start();
        // Four attempts of 2 s each.
        QTRY_VERIFY_WITH_TIMEOUT(test.isTestFinished(), 12000);
        QCOMPARE(delay.count(), 0);
        QCOMPARE(m_api.callsTo("/Public/test").size(), 4);
        QCOMPARE(failureEntries() - entriesBefore, 4);
        QVERIFY(lastFailureEntry().contains(
            QString("{currentNetLink:3, URL:%1}").arg(BaseApis::getServerBaseUrl(NETLINK_SG, false))));
        // The test's own finished flag and the end of its thread are separate states, so the
        // thread is waited for before the local object goes out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(test.isFinished(), 3000);
    }

    void destroyingARunningTestIsSafe()
    {
        m_api.setFailure("/Public/test", StandInApi::Failure::NeverAnswer);
        auto* test = new NetworkingTestThread(NETLINK_EU, nullptr);
        test->start();
        QTRY_VERIFY_WITH_TIMEOUT(test->isRunning(), 2000);
        // Waiting for the call to arrive makes the delete happen with a request in flight; a
        // thread that is merely running may not have sent it yet.
        QTRY_COMPARE_WITH_TIMEOUT(m_api.callsTo("/Public/test").size(), 1, 2000);
        delete test; // the loop is stopped and the request in flight ends with it
        QTest::qWait(50);
    }

private:
    // Reads the whole log afresh at each call. A file that can't be opened gives an empty list, so
    // the counts built on it become 0.
    QStringList actionLines() const
    {
        QFile file(m_logDir.filePath("action.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The commas on both sides match the name as a whole field, not as part of a longer one.
    int failureEntries() const { return actionLines().filter(",networking_test_failure,").size(); }
    QString lastFailureEntry() const
    {
        const QStringList lines = actionLines().filter(",networking_test_failure,");
        return lines.isEmpty() ? QString() : lines.last();
    }

    QTemporaryDir m_logDir;
    StandInApi m_api;
};

QTEST_GUILESS_MAIN(TestNetworkingTest)
#include "test_networkingtest.moc"
