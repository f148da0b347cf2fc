/*
 * Checks the dump files written when the program crashes or freezes. Crashes happen in a separate
 * helper process with its own home folder; it prints its dump folder, and the test then examines
 * the dump's name and content, the action log and the copied engine log there. Frozen dumps are
 * made inside the test process itself, through the same singletons that initTestCase sets up, and
 * the dump folder is cleared before each run.
 */
#include "mgr/actionlog.h"
#include "mgr/minidumpmgr.h"
#include "support/testsupport.h"
#include "utility/pathutil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The groups capture the time in epoch seconds, the same time as a date, the process id and the
// thread id. A name ending in _812_815.dmp comes from process 812, crashed in its thread 815.
const QRegularExpression kCrashName(QStringLiteral(
    R"(^norvale_crash_1\.8\.1\.9_unknown_(\d+)_(\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d)_(\d+)_(\d+)\.dmp$)"));

// A file that cannot be opened reads as a null string, so a missing dump fails the content checks
// of the caller.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The status is the raw value from waitpid, to be decoded with WIFSIGNALED and WTERMSIG. It
// describes the helper's own end only when ended is true; a failed start and a timeout both leave
// ended false.
struct ChildResult
{
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

// Starts the crash helper with its own home and standard output in a file, and waits (bounded) for it.
ChildResult runCrashChild(const QString& home, const QStringList& args)
{
    // The first argument must name the helper's mode, so args may not be empty.
    ChildResult result;
    QList<QByteArray> argStorage {QFile::encodeName(TestSupport::helperPath(QStringLiteral("crashchild")))};
    for (const QString& arg : args)
        argStorage << arg.toLocal8Bit();
    // The pointers lead into the byte arrays of argStorage, so that list must be complete before
    // this loop and outlive the spawn call. The closing null pointer marks the end for
    // posix_spawn; envp below works the same way.
    QVector<char*> argv;
    for (QByteArray& arg : argStorage)
        argv << arg.data();
    argv << nullptr;

    // This is the helper's whole environment; nothing else is inherited. The home and XDG entries
    // keep its data, settings and dumps inside the temporary folder.
    QList<QByteArray> envStorage {"HOME=" + QFile::encodeName(home),
        "XDG_DATA_HOME=" + QFile::encodeName(home + QStringLiteral("/data")),
        "XDG_CONFIG_HOME=" + QFile::encodeName(home + QStringLiteral("/config")),
        "XDG_RUNTIME_DIR=" + QFile::encodeName(home), "QT_QPA_PLATFORM=offscreen", "PATH=" + qgetenv("PATH"),
        // In sanitizer builds the crash signals are left to the client's own handlers.
        "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0:detect_"
        "leaks=0",
        "UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0"};
    QVector<char*> envp;
    for (QByteArray& entry : envStorage)
        envp << entry.data();
    envp << nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray outPath = QFile::encodeName(home + QStringLiteral("/stdout.txt"));
    // Descriptor 1 is standard output. The file is emptied at the start, so a size above zero
    // means that the helper has printed something.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&result.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly, and zero means success.
    if (spawned != 0)
        return result;
    QElapsedTimer timer;
    timer.start();
    bool killed = false;
    while (timer.elapsed() < 60000) {
        // A waiting child is killed from outside once it is ready (it has printed its dump folder).
        if (args.first() == QLatin1String("wait") && !killed
            && QFileInfo(QFile::decodeName(outPath)).size() > 0) {
            kill(result.pid, SIGSEGV);
            killed = true;
        }
        // With WNOHANG the call returns 0 at once while the helper runs, which lets the loop watch
        // the time limit.
        const pid_t done = waitpid(result.pid, &result.status, WNOHANG);
        if (done == result.pid) {
            result.ended = true;
            return result;
        }
        QThread::msleep(20);
    }
    // After 60 seconds the helper is killed and then waited for, so that no zombie process stays
    // behind. The result still has ended set to false.
    kill(result.pid, SIGKILL);
    waitpid(result.pid, &result.status, 0);
    return result;
}

QStringList dumpFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.dmp")}, QDir::Files, QDir::Name);
}

} // namespace

class TestMiniDump : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(TestSupport::helperPath(QStringLiteral("crashchild"))),
            "the crash helper is not built");
        QVERIFY(m_actionDir.isValid());
        // Sends the action log to a temporary folder; the frozen dump tests read their entries
        // from it.
        QVERIFY(ActionLog::instance()->init(m_actionDir.filePath(QStringLiteral("norvale_test.action.log"))));
        MiniDumpMgr::instance()->init();
    }

    // Runs before every test function and every data row, so a count of dump files covers the
    // current test alone.
    void init() { QDir(PathUtil::getDumpDir()).removeRecursively(); }

    void crashingChildLeavesOneDumpAndDiesOfItsSignal_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signo");
        QTest::addColumn<bool>("otherThread");
        QTest::addColumn<bool>("engineLog");
        QTest::newRow("segv-gui-thread") << "segv" << SIGSEGV << false << false;
        QTest::newRow("abort") << "abort" << SIGABRT << false << false;
        QTest::newRow("segv-other-thread") << "thread-segv" << SIGSEGV << true << false;
        // An overflowed stack has no room left for a signal handler, so a dump can only appear if
        // the handler runs on an alternate stack.
        QTest::newRow("stack-overflow-uses-alt-stack") << "stack-overflow" << SIGSEGV << false << false;
        QTest::newRow("segv-copies-engine-log") << "segv" << SIGSEGV << false << true;
        // In this mode runCrashChild sends the signal, once the helper has reported its folder.
        QTest::newRow("killed-with-segv-from-outside") << "wait" << SIGSEGV << false << false;
    }

    void crashingChildLeavesOneDumpAndDiesOfItsSignal()
    {
        QFETCH(QString, mode);
        QFETCH(int, signo);
        QFETCH(bool, otherThread);
        QFETCH(bool, engineLog);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QStringList args {mode};
        const QString engineLogPath = home.filePath(QStringLiteral("engine/strova_20240305.log"));
        if (engineLog) {
            QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("engine"))));
            QFile file(engineLogPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("engine line 1\nengine line 2\n");
            file.close();
            args << engineLogPath;
        }

        // The two times bracket the child's run in whole seconds, so the time in the dump's name
        // may equal either of them.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const ChildResult child = runCrashChild(home.path(), args);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QVERIFY2(child.ended, "the crash helper did not end within 60 s");
        // Writing the dump must not turn the crash into a normal exit: the parent process still
        // has to see the original signal.
        QVERIFY2(WIFSIGNALED(child.status), "the helper ended without a signal");
        QCOMPARE(WTERMSIG(child.status), signo);

        const QString dumpDir = readAll(home.filePath(QStringLiteral("stdout.txt"))).trimmed();
        QVERIFY2(!dumpDir.isEmpty(), "the helper did not report its dump folder");
        const QStringList dumps = dumpFiles(dumpDir);
        QCOMPARE(dumps.size(), 1);
        const QRegularExpressionMatch match = kCrashName.match(dumps.first());
        QVERIFY2(match.hasMatch(), qPrintable(dumps.first()));
        const qint64 epoch = match.captured(1).toLongLong();
        QVERIFY(epoch >= before && epoch <= after);
        QCOMPARE(match.captured(2),
            QDateTime::fromSecsSinceEpoch(epoch).toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")));
        QCOMPARE(match.captured(3).toLongLong(), qint64(child.pid));
        // On Linux the main thread's id equals the process id, so the two differ only when another
        // thread crashed.
        QCOMPARE(match.captured(4).toLongLong() != qint64(child.pid), otherThread);

        const QString content = readAll(QDir(dumpDir).filePath(dumps.first()));
        QVERIFY(content.contains(QStringLiteral("type: crash\n")));
        QVERIFY(content.contains(QStringLiteral("signal: %1 ").arg(signo)));
        QVERIFY(content.contains(QStringLiteral("backtrace of the crashing thread")));
        // Looks for a frame such as "#2 0x55e1 /opt/crashchild +0x1a": index, address, module and
        // offset.
        QVERIFY2(
            content.contains(QRegularExpression(QStringLiteral(R"(#\d+ 0x[0-9a-f]+ \S*crashchild \+0x)"))),
            "no frame of the helper program in the backtrace");
        QVERIFY(content.contains(QStringLiteral("memory map (/proc/self/maps)")));
        // The closing line is last, so its presence shows that the dump was not cut short.
        QVERIFY(content.endsWith(QStringLiteral("end of dump\n")));

        const QString actions = readAll(QDir(dumpDir).filePath(QStringLiteral("norvale_child.action.log")));
        // Log lines end in CR LF, and in multiline mode the dollar sign matches before the LF,
        // hence the explicit CR. The file name is escaped because its dots would otherwise match
        // any character.
        const QRegularExpression entry(
            QStringLiteral(R"(^error,1,1\.8\.1\.9,\d+,app_crash,\{dumpFileName:%1\}\r$)")
                .arg(QRegularExpression::escape(dumps.first())),
            QRegularExpression::MultilineOption);
        QVERIFY2(entry.match(actions).hasMatch(), qPrintable(actions));

        const QString engineCopy = QDir(dumpDir).filePath(QStringLiteral("norvale_strova_20240305.log"));
        // Checks both directions: the copy exists when a log path was passed and is absent
        // otherwise.
        QCOMPARE(QFileInfo::exists(engineCopy), engineLog);
        if (engineLog)
            QCOMPARE(readAll(engineCopy), readAll(engineLogPath));
    }

    void forcedFrozenDumpHoldsGuiThreadStack()
    {
        QString path;
        // The lambda writes to path by reference. Reading it below is correct because wait returns
        // true only after the thread has finished.
        QThread* watchdog
            = QThread::create([&path] { path = MiniDumpMgr::DumpMiniDump(nullptr, MiniDumpMgr::frozen); });
        watchdog->start();
        // The GUI thread stays blocked here, as in a freeze, while the other thread asks for its stack.
        QVERIFY(watchdog->wait(20000));
        delete watchdog;

        QVERIFY(!path.isEmpty());
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(name.startsWith(QStringLiteral("norvale_frozen_1.8.1.9_")), qPrintable(name));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(PathUtil::getDumpDir()).absoluteFilePath());
        const QString content = readAll(path);
        QVERIFY(content.contains(QStringLiteral("type: frozen\n")));
        QVERIFY2(
            content.contains(QStringLiteral("backtrace of the GUI thread")), qPrintable(content.left(2000)));
        QVERIFY2(
            content.contains(QRegularExpression(QStringLiteral(R"(#\d+ 0x[0-9a-f]+ \S*test_minidump \+0x)"))),
            "the GUI thread's stack holds no frame of the test program");
        QVERIFY(readAll(ActionLog::instance()->currentFilePath())
                    .contains(QStringLiteral(",app_frozen,{dumpFileName:%1}").arg(name)));
    }

    void dumpsInTheSameSecondKeepBothFiles()
    {
        // Both calls come from one thread, usually within one second, so a name made of time and
        // ids alone would repeat. The last check shows that the second dump did not overwrite the
        // first.
        const QString first = MiniDumpMgr::DumpMiniDump(nullptr, MiniDumpMgr::frozen);
        const QString second = MiniDumpMgr::DumpMiniDump(nullptr, MiniDumpMgr::frozen);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(first != second);
        QCOMPARE(dumpFiles(PathUtil::getDumpDir()).size(), 2);
        QVERIFY(readAll(first).endsWith(QStringLiteral("end of dump\n")));
    }

    void unwritableFolderGivesEmptyResultAndNoEntry()
    {
        const QString logDir = PathUtil::getDumpDir();
        QVERIFY(QDir(logDir).removeRecursively());
        {
            QFile blocker(logDir); // a file where the folder should be: nothing can be created in it
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString actionsBefore = readAll(ActionLog::instance()->currentFilePath());
        const QString path = MiniDumpMgr::DumpMiniDump(nullptr, MiniDumpMgr::frozen);
        // The blocking file is removed before the checks, since a failed QVERIFY leaves the
        // function at once and would keep it in the way of later dumps.
        QVERIFY(QFile::remove(logDir));
        QVERIFY(path.isEmpty());
        QCOMPARE(readAll(ActionLog::instance()->currentFilePath()), actionsBefore);
    }

private:
    QTemporaryDir m_actionDir;
};

QTEST_GUILESS_MAIN(TestMiniDump)
#include "test_minidump.moc"
