/*
 * Checks how CompressUtil::zipFiles turns a list of files into one archive, which files it reports
 * as complete and when it makes no archive at all. Each test builds its inputs in a temporary
 * folder of its own, so no state passes between tests, and an archive that results is read back
 * with readZipEntries. The list filled through the last argument is checked apart from the return
 * value, since a call can succeed while a file is left out of that list.
 */
#include "support/zipreader.h"
#include "utility/compressutil.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

using TestSupport::readZipEntries;

// A failed check returns from this helper only: the calling test is marked as failed but runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

} // namespace

class TestCompressUtil : public QObject
{
    Q_OBJECT
private slots:
    void zipsEachFileUnderItsBareName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        const QString small = dir.filePath(QStringLiteral("norvale_a.0.log"));
        const QString big = dir.filePath(QStringLiteral("sub/norvale_a.0.action.log"));
        QByteArray bigContent;
        // Counting up makes the lines differ, so a chunk that is lost, repeated or swapped changes
        // the content compared below.
        for (int i = 0; bigContent.size() < 3 * CompressUtil::kChunkSize + 17; ++i)
            bigContent += "line " + QByteArray::number(i) + "\r\n"; // spans several chunks
        writeFile(small, "one line\n");
        writeFile(big, bigContent);
        writeFile(dir.filePath(QStringLiteral("out.zip")), "an older archive that is replaced");

        QList<QString> complete;
        QVERIFY(CompressUtil::zipFiles({small, big}, dir.filePath(QStringLiteral("out.zip")), &complete));
        QCOMPARE(complete, (QList<QString> {small, big}));
        const auto entries = readZipEntries(dir.filePath(QStringLiteral("out.zip")));
        // The names come back sorted, not in the order passed: "norvale_a.0.a..." precedes
        // "norvale_a.0.l...". The exact list also proves that the folder "sub" is dropped.
        QCOMPARE(entries.keys(),
            (QStringList {QStringLiteral("norvale_a.0.action.log"), QStringLiteral("norvale_a.0.log")}));
        QCOMPARE(entries.value(QStringLiteral("norvale_a.0.log")), QByteArray("one line\n"));
        QCOMPARE(entries.value(QStringLiteral("norvale_a.0.action.log")), bigContent);
    }

    void unreadableFileLeavesEmptyEntryAndIsNotComplete()
    {
        QTemporaryDir dir;
        const QString readable = dir.filePath(QStringLiteral("norvale_b.1.log"));
        const QString missing = dir.filePath(QStringLiteral("norvale_gone.1.log"));
        writeFile(readable, "kept");
        QList<QString> complete;
        QVERIFY(
            CompressUtil::zipFiles({missing, readable}, dir.filePath(QStringLiteral("b.zip")), &complete));
        QCOMPARE(complete, QList<QString> {readable});
        const auto entries = readZipEntries(dir.filePath(QStringLiteral("b.zip")));
        QCOMPARE(entries.value(QStringLiteral("norvale_gone.1.log")), QByteArray());
        // value() gives an empty array for an absent key too, so this check is what tells an empty
        // entry from none.
        QVERIFY(entries.contains(QStringLiteral("norvale_gone.1.log")));
        QCOMPARE(entries.value(QStringLiteral("norvale_pipe.1.log")), QByteArray());
        QCOMPARE(entries.value(QStringLiteral("norvale_b.1.log")), QByteArray("kept"));
    }

    void noArchiveWithoutFilesOrFolder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("norvale_c.0.log"));
        writeFile(file, "x");
        // Starts filled to show that a failing call empties the list rather than leaving old paths
        // in it.
        QList<QString> complete {QStringLiteral("stale")};
        QVERIFY(!CompressUtil::zipFiles({}, dir.filePath(QStringLiteral("c.zip")), &complete));
        QVERIFY(complete.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("c.zip"))));
        QVERIFY(
            !CompressUtil::zipFiles({file}, dir.filePath(QStringLiteral("no/such/folder/c.zip")), &complete));
        QVERIFY(complete.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCompressUtil)
#include "test_compressutil.moc"
