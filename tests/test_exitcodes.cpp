#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/types.h>

namespace {

// One line of the cycle log the program writes under the test exit script.
struct CycleLine
{
    bool start = false;
    qint64 pid = 0;
    int cycle = 0;
    int arguments = -1;
    int loginWindow = -1;
    int code = -1;
};

QList<CycleLine> readCycleLog(const QString& path)
{
    QList<CycleLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QRegularExpression pattern(QStringLiteral(
        R"(^(start|end) pid=(\d+) cycle=(\d+)(?: arguments=(\d+) loginWindow=(\d) monotonicUs=\d+ rssKiB=\d+)?(?: code=(-?\d+))?$)"));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(raw));
        if (!match.hasMatch())
            continue;
        CycleLine line;
        line.start = match.captured(1) == QLatin1String("start");
        line.pid = match.captured(2).toLongLong();
        line.cycle = match.captured(3).toInt();
        if (line.start) {
            line.arguments = match.captured(4).toInt();
            line.loginWindow = match.captured(5).toInt();
        } else {
            line.code = match.captured(6).toInt();
        }
        lines.append(line);
    }
    return lines;
}

bool processGone(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0;
}

} // namespace

// Runs the real student program (its build with the test hooks; a copy in a folder of its own, so no other
// copy is touched by its single-instance rule) and ends its event-loop cycles with chosen exit codes.
class TestExitCodes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(TestSupport::resetUserFolders());
        QVERIFY(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("norvale-student"));
        QVERIFY(TestSupport::copyProgram(
            TestSupport::programWithTestHooksPath(QStringLiteral("norvale-student")), m_program));
    }

    void exitCodes_data()
    {
        QTest::addColumn<QString>("codes"); // one per cycle, across the processes
        QTest::addColumn<int>("status"); // of the first process
        QTest::addColumn<QString>("processes"); // which process ran each cycle: same letter, same process
        QTest::newRow("0 ends with status 0") << "0" << 0 << "A";
        QTest::newRow("124 ends with status 0") << "124" << 0 << "A";
        QTest::newRow("773 starts a new copy and ends with -1") << "773,0" << 255 << "AB";
        QTest::newRow("another code rebuilds in the same process") << "5,0" << 0 << "AA";
        QTest::newRow("rebuilds until 0") << "1,-3,0" << 0 << "AAA";
    }

    void exitCodes()
    {
        QFETCH(QString, codes);
        QFETCH(int, status);
        QFETCH(QString, processes);
        const QString logPath = m_dir.filePath(QStringLiteral("cycles-%1.log").arg(QTest::currentDataTag()));
        QFile::remove(logPath);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NORVALE_TEST_EXIT_CODES"), codes);
        environment.insert(QStringLiteral("NORVALE_TEST_CYCLE_LOG"), logPath);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // An argument, so the log shows that a copy started by 773 gets none.
        program.start(m_program, {QStringLiteral("AppRestart:4711")});
        QVERIFY(program.waitForFinished(60000));
        if (program.exitStatus() == QProcess::NormalExit)
            QCOMPARE(program.exitCode(), status);
        else // a copy started by 773 may end this one before it ended itself
            QVERIFY2(status == 255, "the program crashed");

        const QStringList codeList = codes.split(QLatin1Char(','));
        QList<CycleLine> lines;
        // A copy started by 773 runs detached: wait for its last cycle to end.
        QTRY_VERIFY_WITH_TIMEOUT((lines = readCycleLog(logPath)).size() == 2 * codeList.size(), 30000);

        QMap<QChar, qint64> pidOf;
        for (int i = 0; i < codeList.size(); ++i) {
            const CycleLine& start = lines.at(2 * i);
            const CycleLine& end = lines.at(2 * i + 1);
            QVERIFY(start.start && !end.start);
            QCOMPARE(end.pid, start.pid);
            QCOMPARE(end.code, codeList.at(i).toInt());
            QCOMPARE(start.loginWindow, 1); // every cycle shows a login window
            const QChar process = processes.at(i);
            const bool firstCycleOfProcess = !pidOf.contains(process);
            if (firstCycleOfProcess) {
                QVERIFY2(!pidOf.values().contains(start.pid), "a new copy was expected");
                pidOf.insert(process, start.pid);
            }
            QCOMPARE(start.pid, pidOf.value(process));
            // The first process got the argument; a copy started by 773 gets none.
            QCOMPARE(start.arguments, process == QLatin1Char('A') ? 1 : 0);
        }
        for (qint64 pid : pidOf.values())
            QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 30000);
    }

    // What a desktop sends when its session ends (SIGTERM), or a terminal that closes (SIGHUP) or
    // is interrupted (SIGINT): the program says so in its log and ends its cycle through the quit
    // a user's quit takes (status 0, a normal exit), rather than dying where it stood.
    void terminationSignalsQuitAsTheUserDoes_data()
    {
        QTest::addColumn<int>("signo");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
        QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
    }

    void terminationSignalsQuitAsTheUserDoes()
    {
        QFETCH(int, signo);
        QFETCH(QString, name);
        const QString logPath = m_dir.filePath(QStringLiteral("signal-%1.log").arg(name));
        QFile::remove(logPath);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("NORVALE_TEST_EXIT_CODES"));
        environment.insert(QStringLiteral("NORVALE_TEST_CYCLE_LOG"), logPath);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(m_program, QStringList());
        QVERIFY(program.waitForStarted(10000));
        // The login window is up and the event loop runs.
        QTRY_VERIFY_WITH_TIMEOUT(readCycleLog(logPath).size() == 1, 30000);
        QVERIFY(::kill(pid_t(program.processId()), signo) == 0);
        QVERIFY(program.waitForFinished(30000));
        const QString output = QString::fromUtf8(program.readAll());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("received %1: leaving the lesson and quitting").arg(name)),
            qPrintable(output.right(2000)));
        const QList<CycleLine> lines = readCycleLog(logPath);
        QCOMPARE(lines.size(), 2);
        QVERIFY(!lines.at(1).start);
        QCOMPARE(lines.at(1).code, 0);
    }

    // The hooks exist only in the copies the tests build: the shipped programs never read the
    // variables that end their cycles.
    void shippedProgramsHaveNoTestHooks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("student") << "norvale-student";
        QTest::newRow("teacher") << "norvale-teacher";
    }

    void shippedProgramsHaveNoTestHooks()
    {
        QFETCH(QString, name);
        const QByteArray variable("NORVALE_TEST_EXIT_CODES");
        QFile hooked(TestSupport::programWithTestHooksPath(name));
        QVERIFY2(hooked.open(QIODevice::ReadOnly), qPrintable(hooked.fileName()));
        QVERIFY2(
            hooked.readAll().contains(variable), "the test build lost its hooks: this check sees nothing");
        QFile shipped(TestSupport::programPath(name));
        QVERIFY2(shipped.open(QIODevice::ReadOnly), qPrintable(shipped.fileName()));
        QVERIFY2(!shipped.readAll().contains(variable), "the shipped program holds the test exit script");
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
};

QTEST_GUILESS_MAIN(TestExitCodes)
#include "test_exitcodes.moc"
