/*
 * Checks how ProcessUtil lists running processes and picks out another instance of the same
 * program. The real list is searched for the test's own entry, then the matching rule runs over
 * hand-made lists in the same key layout, so those cases need no real processes. The last test
 * starts copies of a helper program and lets a newer copy end an older one, reading from its
 * output which process that was. The older copies must be up before the newer one starts.
 */
#include "platform/processutil.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <unistd.h>

namespace {

// Builds an entry with the four keys the first test reads from the real list, all as strings. The
// name is derived from the path, so "/opt/a/norvale-student" gives "norvale-student" and an empty
// path gives an empty name too.
QVariantMap record(const QString& pid, const QString& path, const QString& user)
{
    return QVariantMap {
        {QStringLiteral("processName"), QFileInfo(path).fileName()},
        {QStringLiteral("processId"), pid},
        {QStringLiteral("processPath"), path},
        {QStringLiteral("userId"), user},
    };
}

// A running stand-in copy, waiting to be ended.
std::unique_ptr<QProcess> startWaiting(const QString& program)
{
    auto process = std::make_unique<QProcess>();
    process->start(program, {QStringLiteral("wait")});
    // Being started only means the program was launched; the first output shows that its own code
    // is running. If either wait fails, the caller gets null and must check it before use, and the
    // QProcess is destroyed here.
    if (!process->waitForStarted(10000) || !process->waitForReadyRead(10000))
        return nullptr;
    return process;
}

} // namespace

class TestProcessUtil : public QObject
{
    Q_OBJECT
private slots:
    void listShowsThisProcessWithItsFullPath()
    {
        ProcessUtil util;
        const QList<QVariantMap> list = util.getProcessList();
        const QString ownPid = QString::number(QCoreApplication::applicationPid());
        bool found = false;
        for (const QVariantMap& entry : list) {
            if (entry.value(QStringLiteral("processId")).toString() != ownPid)
                continue;
            found = true;
            // The expected path is canonical, with symbolic links resolved, so the test also holds
            // when it is launched through a link.
            QCOMPARE(entry.value(QStringLiteral("processPath")).toString(),
                QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
            // This name has 16 characters, so a name cut to 15, as the Linux kernel keeps it,
            // would give "test_processuti" and fail.
            QCOMPARE(
                entry.value(QStringLiteral("processName")).toString(), QStringLiteral("test_processutil"));
            QCOMPARE(entry.value(QStringLiteral("userId")).toString(), QString::number(::geteuid()));
        }
        // Without this flag, a list lacking the process would compare nothing and pass.
        QVERIFY2(found, "this process is missing from the list");
    }

    void otherInstanceRule_data()
    {
        QTest::addColumn<QList<QVariantMap>>("list");
        QTest::addColumn<int>("expected");
        const QString self = QStringLiteral("/opt/a/norvale-student");
        QTest::newRow("only this process") << QList<QVariantMap> {record("10", self, "1000")} << -1;
        // The result is an index into the list, not a process id: 5 and 7 both match, and the
        // earlier one, at index 0, wins.
        QTest::newRow("first older copy of two") << QList<QVariantMap> {record("5", self, "1000"),
            record("7", self, "1000"), record("10", self, "1000")}
                                                 << 0;
        QTest::newRow("same name in another folder")
            << QList<QVariantMap> {record("5", "/opt/b/norvale-student", "1000"), record("10", self, "1000")}
            << -1;
        QTest::newRow("name differs in case")
            << QList<QVariantMap> {record("5", "/opt/a/Norvale-student", "1000"), record("10", self, "1000")}
            << -1;
        // Entry 5 belongs to user 1001, so the search goes on to entry 7, at index 1.
        QTest::newRow("another user's copy is skipped") << QList<QVariantMap> {record("5", self, "1001"),
            record("7", self, "1000"), record("10", self, "1000")}
                                                        << 1;
        QTest::newRow("unreadable path never matches")
            << QList<QVariantMap> {record("5", QString(), "1000"), record("10", self, "1000")} << -1;
    }

    void otherInstanceRule()
    {
        QFETCH(QList<QVariantMap>, list);
        QFETCH(int, expected);
        QCOMPARE(ProcessUtil::findOtherInstance(
                     list, 10, QStringLiteral("/opt/a/norvale-student"), QStringLiteral("1000")),
            expected);
    }

    // Real copies: two of this program from one path, plus copies that only look alike (a name that
    // shares the first 15 characters, a name in another case, the same name in another folder).
    // Starting a third copy ends exactly one of the two with SIGTERM and none of the others.
    void newestCopyEndsExactlyOneOlderCopy()
    {
        QTemporaryDir dir;
        QTemporaryDir otherDir;
        QVERIFY(dir.isValid() && otherDir.isValid());
        const QString helper = TestSupport::helperPath(QStringLiteral("instance_probe"));
        const QString program = dir.filePath(QStringLiteral("norvale-probe-instance"));
        const QString longerName = dir.filePath(QStringLiteral("norvale-probe-instance-other"));
        const QString otherCase = dir.filePath(QStringLiteral("Norvale-probe-instance"));
        const QString otherFolder = otherDir.filePath(QStringLiteral("norvale-probe-instance"));
        for (const QString& copy : {program, longerName, otherCase, otherFolder})
            QVERIFY2(TestSupport::copyProgram(helper, copy), qPrintable(copy));

        std::vector<std::unique_ptr<QProcess>> older;
        older.push_back(startWaiting(program));
        older.push_back(startWaiting(program));
        std::vector<std::unique_ptr<QProcess>> lookAlikes;
        for (const QString& copy : {longerName, otherCase, otherFolder})
            lookAlikes.push_back(startWaiting(copy));
        for (const auto& process : older)
            QVERIFY2(process, "an older copy did not start");
        for (const auto& process : lookAlikes)
            QVERIFY2(process, "a look-alike copy did not start");

        QProcess newest;
        newest.start(program, {QStringLiteral("kill")});
        QVERIFY(newest.waitForFinished(10000));
        // Empty or non-numeric output becomes 0, which matches no running copy, so the check on
        // "ended" below fails.
        const qint64 endedPid = newest.readAllStandardOutput().trimmed().toLongLong();

        QProcess* ended = nullptr;
        QProcess* survivor = nullptr;
        // This comes before waiting on the ended copy, because processId() returns 0 once QProcess
        // has handled the exit.
        for (const auto& process : older) {
            if (process->processId() == endedPid)
                ended = process.get();
            else
                survivor = process.get();
        }
        QVERIFY2(ended, "neither older copy was ended");
        QVERIFY(ended->waitForFinished(10000));
        QCOMPARE(ended->exitStatus(), QProcess::CrashExit); // ended by a signal
        QCOMPARE(survivor->state(), QProcess::Running);
        for (const auto& process : lookAlikes)
            QVERIFY2(process->state() == QProcess::Running, qPrintable(process->program()));

        // All copies are killed before any is waited for, so their exits overlap instead of adding
        // up.
        for (const auto& process : older)
            process->kill();
        for (const auto& process : lookAlikes)
            process->kill();
        for (const auto& process : older)
            process->waitForFinished(5000);
        for (const auto& process : lookAlikes)
            process->waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestProcessUtil)
#include "test_processutil.moc"
