/*
 * Checks how log records are formatted, how log file names are numbered, and how a rotation moves
 * writing from one pair of files to the next. Records go in through writeRecord(), Qt's message
 * handler or ActionLog. They are read back from disk with recordsOf(), and kLinePattern takes a
 * log line apart. init() empties the log folder before each test function and data row, but
 * ActionLog::instance() and LogMgr::instance() keep their state between tests. The test of the
 * time before any rotation therefore has to stay first.
 */
#include "mgr/actionlog.h"
#include "mgr/logmgr.h"
#include "utility/constants.h"
#include "utility/pathutil.h"
#include "utility/possibleidutil.h"
#include "utility/timeutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Captures: 1 epoch milliseconds, 2 wall time, 3 tag, 4 thread id, 5 function, 6 line, 7 message.
// The function part is lazy, so it ends at the first colon followed by digits and " - ": "void
// A::f:57 - x" gives "void A::f" and 57, since the colons inside "A::f" have no digits after them.
const QRegularExpression kLinePattern(
    QStringLiteral("^(\\d+) (\\d{8} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) - (D|W|E|FATAL|I|unknown) - (\\d+) - "
                   "(.*?):(\\d+) - (.*)$"));

// init() deletes everything in this folder, so it must never be one that holds logs worth keeping.
QString logDir()
{
    return PathUtil::getLogDir();
}

// The day at UTC+8, whatever the time zone of the machine, to match the date in the names that
// rotation gives.
QString today()
{
    return TimeUtil::formatNowUtc8(QStringLiteral("yyyy-MM-dd"));
}

// The expected name without its extension; "unknown" is the id in force unless a test sets
// another. The two-argument arg() fills %1 and %2 together and the last one fills %3, so index 3
// on 2024-03-05 ends in "_unknown_2024-03-05.3".
QString baseName(int index, const QString& date)
{
    return QStringLiteral("norvale_%1_unknown_%2.%3").arg(QLatin1String(APP_VERSION), date).arg(index);
}

// Leaves an empty file. A failed QVERIFY returns from this helper only: the test is marked as
// failed, but its caller runs on.
void touch(const QString& name)
{
    QFile file(PathUtil::joinPath(logDir(), name));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// A file that cannot be opened reads as empty, so callers cannot tell a missing file from an empty
// one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The records of a file: each must end in its record end (LF CR LF in a log file, CR LF in an
// action-log file), with no other line break.
QStringList recordsOf(const QString& path)
{
    const QByteArray content = readAll(path);
    if (content.isEmpty())
        return {};
    // The action-log ending is tested by name, as both kinds of file end in ".log".
    const QByteArray end = path.endsWith(QLatin1String(".action.log")) ? "\r\n" : "\n\r\n";
    // Faults come back as marker texts in place of records, so that the caller's comparison fails
    // and can print what was wrong.
    if (!content.endsWith(end))
        return {QStringLiteral("<file does not end in its record end>")};
    QStringList records;
    // The last record end is cut off first, or split() would add an empty record: "a", end, "b",
    // end becomes "a", end, "b" and gives two pieces.
    const QString text = QString::fromUtf8(content.left(content.size() - end.size()));
    for (const QString& piece : text.split(QString::fromLatin1(end))) {
        if (piece.contains(QLatin1Char('\n')) || piece.contains(QLatin1Char('\r')))
            records << QStringLiteral("<bare line break in: %1>").arg(piece);
        else
            records << piece;
    }
    return records;
}

// Linux only: each entry in /proc/self/fd is a link to what a descriptor of this process has open.
// The link holds the resolved path, hence the canonical form for the comparison.
bool isOpenInProcess(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == canonical)
            return true;
    }
    return false;
}

// Sends stderr into a file for one scope.
class StderrCapture
{
public:
    // Descriptor 2 itself is redirected, so output is caught whether it comes through stdio or by
    // a direct write. The flush sends text already buffered to the real stderr, not into the file.
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        // Keeps a second descriptor on the real stderr; the dup2() below closes descriptor 2, and
        // restore() needs a way back.
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture: whatever is written to stderr after this call goes to the real one again.
    QString text()
    {
        restore();
        // Descriptor 2 shared its file offset with m_file, so the offset stands at the end of the
        // captured text and has to go back to the start.
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    // Runs from text() and again from the destructor; the check of m_saved makes the second call
    // do nothing. The flush must come before dup2(), while buffered text still goes into the file.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    // Copy of the real stderr while the capture is on, -1 once it has been put back.
    int m_saved = -1;
};

// The context keeps the function pointer without copying the text, so the caller's string must
// outlive the context.
QMessageLogContext contextOf(const char* function, int line)
{
    return QMessageLogContext("file.cpp", line, function, "default");
}

} // namespace

// Qt Test runs the slots in the order they are declared and calls a slot once for each row of its
// "_data" partner.
class TestLogMgr : public QObject
{
    Q_OBJECT
private slots:
    // Folders are removed as well as files, because one test puts a folder where a log file should
    // go.
    void init()
    {
        QDir dir(logDir());
        for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY(QFileInfo(dir.filePath(name)).isDir() ? QDir(dir.filePath(name)).removeRecursively()
                                                          : dir.remove(name));
    }

    // Runs first: nothing in this process has rotated yet.
    void recordsBeforeFirstRotationReachNoFile()
    {
        // A manager of its own has no file yet, but ActionLog is shared by the whole process: its
        // path is empty here only as long as no earlier test has rotated.
        LogMgr mgr;
        StderrCapture capture;
        mgr.writeRecord(QtInfoMsg, contextOf("void f()", 3), QStringLiteral("before login"));
        ActionLog::instance()->NormalInfo(
            QStringLiteral("app_start"), QStringLiteral("{StudentApplication}"));
        const QString console = capture.text();
        QVERIFY(mgr.getLogFileName().isEmpty());
        QVERIFY(mgr.getActionLogFileName().isEmpty());
        QVERIFY(ActionLog::instance()->currentFilePath().isEmpty());
        QVERIFY(QDir(logDir()).entryList(QDir::Files).isEmpty());
        // The console still shows them.
        QVERIFY(
            console.contains(QStringLiteral(" - I - ")) && console.contains(QStringLiteral("before login")));
        QVERIFY(console.contains(QStringLiteral(",app_start,{StudentApplication}")));
    }

    void recordLine_data()
    {
        // The type is a plain int so that a row can pass 99, which is no Qt message type.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("function"); // empty: the record carries none
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown"); // "<tag> - <thread> - " is checked apart
        QTest::addColumn<QString>("tag");
        // The function is cut at its first parenthesis, so the arguments and the trailing "const"
        // both go.
        QTest::newRow("trimmed-function")
            << int(QtInfoMsg) << QByteArray("void A::f(int) const") << 57 << QStringLiteral("startUploading")
            << QStringLiteral("void A::f:57 - startUploading") << QStringLiteral("I");
        QTest::newRow("no-parenthesis")
            << int(QtWarningMsg) << QByteArray("lambda") << 9 << QStringLiteral("w")
            << QStringLiteral("lambda:9 - w") << QStringLiteral("W");
        QTest::newRow("no-function-no-line")
            << int(QtCriticalMsg) << QByteArray() << 0 << QStringLiteral("from Qt")
            << QStringLiteral(":0 - from Qt") << QStringLiteral("E");
        // The message's own %1 and %2 must come out unchanged; building the record with chained
        // arg() calls could fill them with later values.
        QTest::newRow("marker-kept") << int(QtDebugMsg) << QByteArray("int main(int, char**)") << 12
                                     << QStringLiteral("value %1 and %2")
                                     << QStringLiteral("int main:12 - value %1 and %2")
                                     << QStringLiteral("D");
        QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("f()") << 1 << QStringLiteral("x")
                               << QStringLiteral("f:1 - x") << QStringLiteral("FATAL");
        QTest::newRow("unknown-type") << 99 << QByteArray("g") << 2 << QStringLiteral("y")
                                      << QStringLiteral("g:2 - y") << QStringLiteral("unknown");
    }

    void recordLine()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, function);
        QFETCH(int, line);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QFETCH(QString, tag);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // An empty QByteArray still returns a valid pointer from constData(), so the row without a
        // function has to pass nullptr explicitly. The times taken before and after bound the
        // timestamp in the record.
        const QString record = LogMgr::formatRecord(
            type, contextOf(function.isEmpty() ? nullptr : function.constData(), line), message);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QRegularExpressionMatch match = kLinePattern.match(record);
        QVERIFY2(match.hasMatch(), qPrintable(record));
        QVERIFY(record.endsWith(shown));
        QCOMPARE(match.captured(3), tag);
        // The record carries the kernel's thread id, not Qt's thread handle.
        QCOMPARE(match.captured(4).toLongLong(), static_cast<qint64>(::syscall(SYS_gettid)));
        const qint64 epochMs = match.captured(1).toLongLong();
        QVERIFY(epochMs >= before && epochMs <= after);
        // The wall time is the same instant at UTC+8.
        QCOMPARE(
            match.captured(2), TimeUtil::formatMSecsUtc8(QStringLiteral("yyyyMMdd hh:mm:ss.zzz"), epochMs));
    }

    // The index is the number just before ".log" or ".action.log". Uploaded files give -1, as does
    // a name with no number in that place.
    void parseLogIndex_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("log") << QStringLiteral("norvale_1.8.1.9_u_2024-03-05.3.log") << 3;
        QTest::newRow("action-log") << QStringLiteral("norvale_1.8.1.9_u_2024-03-05.3.action.log") << 3;
        QTest::newRow("two-digits") << QStringLiteral("norvale_1.8.1.9_u_2024-03-05.12.log") << 12;
        QTest::newRow("uploaded") << QStringLiteral("norvale_1.8.1.9_u_2024-03-05.3.uploaded.log") << -1;
        QTest::newRow("action-uploaded")
            << QStringLiteral("norvale_1.8.1.9_u_2024-03-05.3.action.uploaded.log") << -1;
        QTest::newRow("no-dot") << QStringLiteral("norvale") << -1;
        QTest::newRow("not-a-number") << QStringLiteral("a.b.log") << -1;
        QTest::newRow("short-action") << QStringLiteral("action.log") << -1;
    }

    void parseLogIndex()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(LogMgr::parseLogIndex(name), index);
    }

    // The next index is one above the highest present for the date, not the first free one.
    void nextIndex_data()
    {
        const QString date = QStringLiteral("2024-03-05");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<int>("index");
        QTest::newRow("empty-folder") << QStringList() << 0;
        QTest::newRow("pair-0") << QStringList {baseName(0, date) + ".log", baseName(0, date) + ".action.log"}
                                << 1;
        // Uploaded files do not count, so index 0 is given out again.
        QTest::newRow("only-uploaded-0")
            << QStringList {baseName(0, date) + ".uploaded.log", baseName(0, date) + ".action.uploaded.log"}
            << 0;
        QTest::newRow("other-date") << QStringList {baseName(4, QStringLiteral("2024-03-04")) + ".log"} << 0;
        // Either half of a pair is enough to count: the log has 0, the action log 3, so the next
        // is 4.
        QTest::newRow("gap") << QStringList {baseName(0, date) + ".log", baseName(3, date) + ".action.log"}
                             << 4;
        // The id in the name makes no difference: index 2 of another user on the same day leads to
        // 3.
        QTest::newRow("other-user-same-day")
            << QStringList {QStringLiteral("norvale_1.8.1.9_someone_2024-03-05.2.log")} << 3;
        QTest::newRow("other-files") << QStringList {QStringLiteral("dump_2024-03-05.7.log"),
            QStringLiteral("norvale_2024-03-05.notes.txt")}
                                     << 0;
    }

    void nextIndex()
    {
        QFETCH(QStringList, present);
        QFETCH(int, index);
        for (const QString& name : present)
            touch(name);
        const QString date = QStringLiteral("2024-03-05");
        QCOMPARE(LogMgr::nextLogBaseName(date), baseName(index, date));
    }

    // Slashes in the id become underscores, so "../../etc/x" turns into ".._.._etc_x" and stays a
    // single file name.
    void possibleIdCannotLeaveTheLogFolder()
    {
        PossibleIdUtil::setPossibleId(QStringLiteral("../../etc/x"));
        const QString name = LogMgr::makeLogBaseName(2, QStringLiteral("2024-03-05"));
        // Put back before the comparison, since a failing QCOMPARE returns at once and baseName()
        // in later tests counts on "unknown".
        PossibleIdUtil::setPossibleId(QStringLiteral("unknown"));
        QCOMPARE(name, QStringLiteral("norvale_1.8.1.9_.._.._etc_x_2024-03-05.2"));
    }

    void rotationOpensPairsAndClosesTheOldOnes()
    {
        LogMgr mgr;
        // Takes index 0, so the two rotations below must give 1 and then 2.
        touch(baseName(0, today()) + ".log"); // a pair of an earlier run today

        QVERIFY(mgr.rotateLogFiles());
        const QString firstLog = PathUtil::joinPath(logDir(), baseName(1, today()) + ".log");
        const QString firstAction = PathUtil::joinPath(logDir(), baseName(1, today()) + ".action.log");
        QCOMPARE(mgr.getLogFileName(), baseName(1, today()) + ".log");
        QCOMPARE(mgr.getActionLogFileName(), baseName(1, today()) + ".action.log");
        QCOMPARE(ActionLog::instance()->currentFilePath(), firstAction);
        mgr.writeRecord(QtWarningMsg, contextOf("void B::g()", 4), QStringLiteral("into first"));
        // Any value but zero will do: it shows that the next rotation sets the offset back to 0.
        ActionLog::instance()->setTimeOffset(5000);

        QVERIFY(mgr.rotateLogFiles());
        QCOMPARE(mgr.getLogFileName(), baseName(2, today()) + ".log");
        QCOMPARE(ActionLog::instance()->timeOffset(), qint64(0));
        mgr.writeRecord(QtInfoMsg, contextOf("void B::h()", 5), QStringLiteral("into second"));

        const QStringList first = recordsOf(firstLog);
        QCOMPARE(first.size(), 1);
        QVERIFY2(
            first.first().endsWith(QStringLiteral(" - void B::g:4 - into first")), qPrintable(first.first()));
        // This file is still open for writing, so finding the record here also shows that it
        // reaches the disk without waiting for the file to be closed.
        const QStringList second = recordsOf(PathUtil::joinPath(logDir(), mgr.getLogFileName()));
        QCOMPARE(second.size(), 1);
        QVERIFY2(second.first().endsWith(QStringLiteral(" - void B::h:5 - into second")),
            qPrintable(second.first()));
        QVERIFY(QFileInfo::exists(firstAction));
        // The previous pair is closed; the current one stays open.
        QVERIFY(!isOpenInProcess(firstLog));
        QVERIFY(!isOpenInProcess(firstAction));
        QVERIFY(isOpenInProcess(PathUtil::joinPath(logDir(), mgr.getLogFileName())));
    }

    // The first rotation takes index 0 and the folder blocks index 1. The rotation must fail as a
    // whole: both names stay as they were, and records still go into the old log file.
    void unopenableLogFileKeepsThePreviousPair()
    {
        LogMgr mgr;
        QVERIFY(mgr.rotateLogFiles());
        const QString current = mgr.getLogFileName();
        const QString currentAction = ActionLog::instance()->currentFilePath();
        // The next name is taken by a folder, so the file cannot be opened.
        QVERIFY(QDir(logDir()).mkdir(baseName(1, today()) + ".log"));

        StderrCapture capture;
        QVERIFY(!mgr.rotateLogFiles());
        QVERIFY(capture.text().contains(QStringLiteral("cannot open log file")));
        QCOMPARE(mgr.getLogFileName(), current);
        QCOMPARE(ActionLog::instance()->currentFilePath(), currentAction);
        mgr.writeRecord(QtInfoMsg, contextOf("f", 1), QStringLiteral("still written"));
        QVERIFY(recordsOf(PathUtil::joinPath(logDir(), current))
                    .last()
                    .endsWith(QStringLiteral("still written")));
    }

    // The console gets the debug record alone, while the file gets both, hence the two records at
    // the end.
    void onlyDebugRecordsReachTheConsoleAfterRotation()
    {
        LogMgr mgr;
        QVERIFY(mgr.rotateLogFiles());
        StderrCapture capture;
        mgr.writeRecord(QtDebugMsg, contextOf("f", 1), QStringLiteral("debug record"));
        mgr.writeRecord(QtWarningMsg, contextOf("f", 2), QStringLiteral("warning record"));
        const QString console = capture.text();
        QVERIFY(console.contains(QStringLiteral(" - D - "))
            && console.contains(QStringLiteral("debug record\n")));
        QVERIFY(!console.contains(QStringLiteral("warning record")));
        QCOMPARE(recordsOf(PathUtil::joinPath(logDir(), mgr.getLogFileName())).size(), 2);
    }

    // The handler is static and writes through LogMgr::instance(), so this test rotates and reads
    // that instance, not a local one. Qt fills in function and line only in debug builds or where
    // QT_MESSAGELOGCONTEXT is defined.
    void handlerRecordsCarryFunctionAndLine()
    {
        const QtMessageHandler previous = qInstallMessageHandler(&LogMgr::messageHandler);
        // The result is kept and checked later: a QVERIFY failing here would return with the
        // handler still installed.
        const bool rotated = LogMgr::instance()->rotateLogFiles();
        // Holds the line of the qWarning() call, which must stay directly below; anything put
        // between them breaks the expected text.
        const int line = __LINE__ + 1;
        qWarning("hello %s", "there");
        qInstallMessageHandler(previous);
        QVERIFY(rotated);
        const QStringList records
            = recordsOf(PathUtil::joinPath(logDir(), LogMgr::instance()->getLogFileName()));
        QVERIFY(!records.isEmpty());
        const QString expected = QStringLiteral(
            " - W - %1 - void TestLogMgr::handlerRecordsCarryFunctionAndLine:%2 - hello there")
                                     .arg(::syscall(SYS_gettid))
                                     .arg(line);
        QVERIFY2(records.last().endsWith(expected), qPrintable(records.last()));
    }

    // Threads log through Qt and the action log while the GUI thread rotates: every record lands
    // whole in exactly one file.
    void manyThreadsAcrossRotations()
    {
        constexpr int threadCount = 8;
        constexpr int recordsPerThread = 1500;
        constexpr int rotations = 12;
        const QtMessageHandler previous = qInstallMessageHandler(&LogMgr::messageHandler);
        QVERIFY(LogMgr::instance()->rotateLogFiles());

        // Counts the workers still logging. They hold it by reference, so it has to outlive them,
        // while t is copied because the loop changes it.
        std::atomic<int> running {threadCount};
        QList<QThread*> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads << QThread::create([t, &running] {
                for (int i = 0; i < recordsPerThread; ++i) {
                    // printf formatting turns %%1 into %1, so the message reaches the handler with
                    // a marker that must survive to the file.
                    qInfo("worker %d record %d, with a %%1 marker", t, i);
                    ActionLog::instance()->ImInfo(
                        QStringLiteral("im_worker"), QStringLiteral("{t:%1,i:%2}").arg(t).arg(i));
                }
                --running;
            });
        }
        for (QThread* thread : threads)
            thread->start();
        int rotated = 0;
        // Stops at 12 rotations or when the last worker is done, whichever comes first; the pause
        // spreads the rotations over the logging.
        while (running.load() > 0 && rotated < rotations) {
            QVERIFY(LogMgr::instance()->rotateLogFiles());
            ++rotated;
            QThread::msleep(5);
        }
        for (QThread* thread : threads) {
            const bool finished = thread->wait(60000);
            // The handler is put back before the check below, which returns from the test when it
            // fails.
            if (!finished)
                qInstallMessageHandler(previous);
            QVERIFY2(finished, "a logging thread did not finish");
            delete thread;
        }
        qInstallMessageHandler(previous);
        // If the workers had finished before the loop began, the counts below would say nothing
        // about rotation.
        QVERIFY2(rotated >= 1, "no rotation happened while the threads logged");

        QSet<QString> seenRecords;
        QSet<QString> seenEntries;
        const QDir dir(logDir());
        // The pattern also matches the ".action.log" files, so the name decides which record
        // format to expect.
        for (const QString& name : dir.entryList({QStringLiteral("norvale_*.log")}, QDir::Files)) {
            const bool action = name.endsWith(QLatin1String(".action.log"));
            for (const QString& record : recordsOf(dir.filePath(name))) {
                if (action) {
                    const QRegularExpressionMatch match = QRegularExpression(
                        QStringLiteral("^im,1,1\\.8\\.1\\.9,\\d+,im_worker,(\\{t:\\d+,i:\\d+\\})$"))
                                                              .match(record);
                    QVERIFY2(match.hasMatch(), qPrintable(name + ": " + record));
                    seenEntries.insert(match.captured(1));
                    continue;
                }
                const QRegularExpressionMatch match = kLinePattern.match(record);
                QVERIFY2(match.hasMatch(), qPrintable(name + ": " + record));
                const QString message = match.captured(7);
                // Records from anything but the workers may be in the files too; they must fit the
                // line format but are not counted.
                if (!message.startsWith(QLatin1String("worker ")))
                    continue;
                // A set would swallow a repeated record, so a duplicate has to be caught before it
                // is inserted.
                QVERIFY2(
                    !seenRecords.contains(message), qPrintable(QStringLiteral("written twice: ") + message));
                seenRecords.insert(message);
            }
        }
        // 8 threads with 1500 records each make 12000 different texts, because each text carries
        // its thread and record number. One lost or torn record would leave the set short.
        QCOMPARE(seenRecords.size(), threadCount * recordsPerThread);
        QCOMPARE(seenEntries.size(), threadCount * recordsPerThread);
        QVERIFY(seenRecords.contains(QStringLiteral("worker 3 record 7, with a %1 marker")));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLogMgr)
#include "test_logmgr.moc"
