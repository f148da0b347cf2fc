/*
 * Writes entries through the process-wide action log and reads the resulting files back from disk.
 * A parser splits each line into a fixed head, a time and the rest, so the texts can be compared
 * exactly and the time against a range taken around the call. The log is a singleton that keeps
 * its file and time offset from one test to the next. The first test therefore needs to run before
 * any init, and the later ones each start by opening a file name of their own in the shared
 * temporary folder.
 */
#include "mgr/actionlog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readAll(const QString& path)
{
    // A file that is missing or cannot be opened reads as empty, which the parser below turns into
    // no entries.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "<type>,1,<version>,<time>,<rest>" of one CR LF line; the time apart.
struct Entry
{
    QString head;
    qint64 time = -1;
    QString rest;
};

QVector<Entry> entriesOf(const QString& path)
{
    QVector<Entry> entries;
    const QByteArray content = readAll(path);
    if (!content.endsWith("\r\n"))
        return entries;
    // The last CR LF is cut off first; otherwise the split would yield an empty last line, which
    // the pattern rejects.
    const QString text = QString::fromUtf8(content.left(content.size() - 2));
    const QRegularExpression pattern(QStringLiteral("^([a-z]*,1,1\\.8\\.1\\.9),(\\d+),(.*)$"));
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch match = pattern.match(line);
        // The pattern's $ also matches before a final line feed, so a stray one has to be looked
        // for separately.
        if (!match.hasMatch() || line.contains(QLatin1Char('\n')))
            return {};
        entries.append(Entry {match.captured(1), match.captured(2).toLongLong(), match.captured(3)});
    }
    return entries;
}

} // namespace

class TestActionLog : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    // Depends on being declared first: Qt Test runs the slots in this order, and a later init
    // would leave the singleton with a file.
    void entriesBeforeTheFirstFileReachNoFile()
    {
        QVERIFY(ActionLog::instance()->currentFilePath().isEmpty());
        ActionLog::instance()->NormalInfo(
            QStringLiteral("app_start"), QStringLiteral("{StudentApplication}"));
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    }

    void lineOfEachKind()
    {
        ActionLog* log = ActionLog::instance();
        QVERIFY(log->init(path("kinds.action.log")));
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        log->NormalInfo(QStringLiteral("app_close"), QStringLiteral("{code:0}"));
        log->ClickInfo(QStringLiteral("click_help"), QStringLiteral("{}"));
        log->ImInfo(QStringLiteral("im_send"), QStringLiteral("{type:101,uid:7}")); // commas stay as they are
        // Error entries also go to Qt's message output. An announced message that does not appear
        // fails the test, so this checks the output as well as hiding it.
        QTest::ignoreMessage(
            QtCriticalMsg, "actionError -> actionName:sig_login_failure, actionInfo:{code:3}");
        log->ErrorInfo(QStringLiteral("sig_login_failure"), QStringLiteral("{code:3}"));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QVector<Entry> entries = entriesOf(path("kinds.action.log"));
        QCOMPARE(entries.size(), 4);
        const QStringList heads {QStringLiteral("normal,1,1.8.1.9"), QStringLiteral("click,1,1.8.1.9"),
            QStringLiteral("im,1,1.8.1.9"), QStringLiteral("error,1,1.8.1.9")};
        const QStringList rests {QStringLiteral("app_close,{code:0}"), QStringLiteral("click_help,{}"),
            QStringLiteral("im_send,{type:101,uid:7}"), QStringLiteral("sig_login_failure,{code:3}")};
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i].head, heads[i]);
            QCOMPARE(entries[i].rest, rests[i]);
            // The times before and after the calls bracket each entry, so the check holds however
            // long the writing takes.
            QVERIFY(entries[i].time >= before && entries[i].time <= after);
        }
        QVERIFY(readAll(path("kinds.action.log")).contains(",app_close,{code:0}\r\n"));
    }

    void offsetShiftsTimesAndRotationResetsIt()
    {
        ActionLog* log = ActionLog::instance();
        QVERIFY(log->init(path("offset.action.log")));
        // The offset is added to the clock: if the calls fall between 10000 and 10003, the logged
        // time must lie between 8500 and 8503.
        log->setTimeOffset(-1500);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        log->NormalInfo(QStringLiteral("shifted"), QStringLiteral("{}"));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVector<Entry> entries = entriesOf(path("offset.action.log"));
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries[0].time >= before - 1500 && entries[0].time <= after - 1500,
            qPrintable(QStringLiteral("%1 not in [%2, %3]")
                           .arg(entries[0].time)
                           .arg(before - 1500)
                           .arg(after - 1500)));

        QVERIFY(log->init(path("next.action.log")));
        QCOMPARE(log->timeOffset(), qint64(0));
        const qint64 nextBefore = QDateTime::currentMSecsSinceEpoch();
        log->NormalInfo(QStringLiteral("unshifted"), QStringLiteral("{}"));
        entries = entriesOf(path("next.action.log"));
        QCOMPARE(entries.size(), 1);
        // An offset of -1500 left over from the previous file would put this time below
        // nextBefore.
        QVERIFY(entries[0].time >= nextBefore);
        QCOMPARE(entriesOf(path("offset.action.log")).size(), 1); // the previous file receives nothing more
    }

    void unopenableFileKeepsThePreviousOne()
    {
        ActionLog* log = ActionLog::instance();
        QVERIFY(log->init(path("kept.action.log")));
        log->setTimeOffset(250);
        // A folder of that name cannot be opened for writing whatever the user's rights, so the
        // failure also occurs for root.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.action.log")));
        QVERIFY(!log->init(path("folder.action.log")));
        // A failed init must leave the file and the offset as they were; the entry written next
        // shows the old file is still open for writing.
        QCOMPARE(log->currentFilePath(), path("kept.action.log"));
        QCOMPARE(log->timeOffset(), qint64(250));
        log->NormalInfo(QStringLiteral("still_here"), QStringLiteral("{}"));
        QCOMPARE(entriesOf(path("kept.action.log")).size(), 1);
    }

    // Appending: a file that exists keeps its lines.
    void existingFileIsAppendedTo()
    {
        QFile file(path("existing.action.log"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The seeded line has the form the parser expects, so both lines can be read back
        // together.
        file.write("normal,1,1.8.1.9,1,old,{}\r\n");
        // Closing flushes the seeded line to disk before the log opens the same file.
        file.close();
        QVERIFY(ActionLog::instance()->init(path("existing.action.log")));
        ActionLog::instance()->ClickInfo(QStringLiteral("new"), QStringLiteral("{}"));
        const QVector<Entry> entries = entriesOf(path("existing.action.log"));
        QCOMPARE(entries.size(), 2);
        // The old entry coming first shows that the new one was added at the end.
        QCOMPARE(entries[0].rest, QStringLiteral("old,{}"));
        QCOMPARE(entries[1].rest, QStringLiteral("new,{}"));
    }
};

// Needs no display: the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestActionLog)
#include "test_actionlog.moc"
