/*
 * Exercises the upload of old log files against a local HTTP server whose answers are scripted. A
 * pass starts a new pair of log files, packs the earlier ones into a zip, posts it and renames
 * what was sent once the answer reports success. The tests start passes directly or through the
 * hub's signals, then compare the recorded request and the names left in the log folder. The
 * server, the folder and the manager singletons are shared by the tests, so init resets the
 * folder, the recorded requests and the scripted answer before each one.
 */
#include "biz/httpapi/baseapis.h"
#include "mgr/logmgr.h"
#include "mgr/loguploadmgr.h"
#include "mgr/signalqueuemgr.h"
#include "standin-server/localhttpserver.h"
#include "support/zipreader.h"
#include "utility/pathutil.h"
#include "utility/startupconfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

const QString kUploadPath = QStringLiteral("/new/NV1/Public/pcLogUpload");

// QVERIFY returns from this helper alone when it fails: the failure is recorded, but the calling
// test runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString logPath(const QString& name)
{
    return PathUtil::joinPath(PathUtil::getLogDir(), name);
}

QStringList logDirNames(const QString& filter = QStringLiteral("*"))
{
    // QDir::System is needed for the named pipe that one test creates, since QDir::Files by itself
    // lists regular files. Sorting by name lets callers compare the list by position.
    return QDir(PathUtil::getLogDir()).entryList({filter}, QDir::Files | QDir::System, QDir::Name);
}

} // namespace

class TestLogUploadMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The server has to run before its origin is read, and the origin has to be in the
        // environment before reloadConfiguration, so that uploads go to the local server.
        QVERIFY(m_server.start());
        // The temporary byte arrays behind constData live until the end of this statement, which
        // is long enough for the call.
        qputenv(
            StartupConfig::environmentName(QStringLiteral("server/main_api_origin")).toLatin1().constData(),
            m_server.origin().toUtf8());
        BaseApis::reloadConfiguration();
        LogUploadMgr::instance()->init();
    }

    // QtTest calls this before each test function and each data row, so a row starts with an empty
    // log folder, no recorded requests and an upload answer that means success.
    void init()
    {
        QDir(PathUtil::getLogDir()).removeRecursively();
        m_server.clearRequests();
        answerUploads(200);
    }

    void eligibility_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("ageSecs"); // negative: created "in the future" (clock changes)
        QTest::addColumn<bool>("collected");
        QTest::newRow("fresh-log") << "norvale_1.8.1.9_unknown_2024-03-05.0.log" << qint64(60) << true;
        QTest::newRow("dump") << "norvale_crash_1.8.1.9_unknown_1_2024-03-05-08-00-00_7_7.dmp" << qint64(0)
                              << true;
        // Three days are 3 * 86400 = 259200 seconds. The limit itself still counts as recent and
        // one second more does not; the two rows for files ahead of the clock mirror this.
        QTest::newRow("exactly-three-days") << "norvale_a.0.log" << qint64(259200) << true;
        QTest::newRow("one-second-older") << "norvale_a.0.log" << qint64(259201) << false;
        QTest::newRow("three-days-ahead") << "norvale_a.0.log" << qint64(-259200) << true;
        QTest::newRow("further-ahead") << "norvale_a.0.log" << qint64(-259201) << false;
        QTest::newRow("uploaded") << "norvale_a.0.uploaded.log" << qint64(10) << false;
        QTest::newRow("zip-archive") << "norvale_1.8.1.9_unknown_1_x.zip" << qint64(10) << false;
        // The letters "zip" rule a file out wherever they stand in its name: here they are the
        // start of "zipper" in a dump that is otherwise recent enough.
        QTest::newRow("zip-anywhere") << "norvale_frozen_1.8.1.9_zipper_1_x_2_3.dmp" << qint64(10) << false;
        QTest::newRow("current-log") << "norvale_cur.4.log" << qint64(1) << false;
        QTest::newRow("current-action-log") << "norvale_cur.4.action.log" << qint64(1) << false;
        // A pair is excluded by its exact names. With number 4 in use, number 3 is finished and
        // may be sent, even though it is one second old.
        QTest::newRow("earlier-pair-of-same-day") << "norvale_cur.3.action.log" << qint64(1) << true;
    }

    void eligibility()
    {
        QFETCH(QString, name);
        QFETCH(qint64, ageSecs);
        QFETCH(bool, collected);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1709596800123LL, Qt::UTC);
        // The age is subtracted from a fixed time, so the result does not depend on the real
        // clock. An age of -259200 gives a creation time three days after now.
        const QVector<FileListEntry> entries {{name, now.addSecs(-ageSecs)}};
        const QStringList names = LogUploadMgr::eligibleFileNames(
            entries, now, QStringLiteral("norvale_cur.4.log"), QStringLiteral("norvale_cur.4.action.log"));
        QCOMPARE(names, collected ? QStringList {name} : QStringList {});
    }

    void successRenamesExactlyWhatWasArchived()
    {
        const QStringList earlier {QStringLiteral("norvale_1.8.1.9_unknown_2024-03-04.0.log"),
            QStringLiteral("norvale_1.8.1.9_unknown_2024-03-04.0.action.log"),
            QStringLiteral("norvale_crash_1.8.1.9_unknown_1_2024-03-04-08-00-00_7_7.dmp")};
        for (const QString& name : earlier)
            writeFile(logPath(name), name.toUtf8() + " content\r\n");
        writeFile(logPath(QStringLiteral("norvale_old.1.uploaded.log")), "sent before");
        writeFile(
            logPath(QStringLiteral("norvale_1.8.1.9_unknown_1_2024-03-04-08-00-00.zip")), "old archive");
        writeFile(logPath(QStringLiteral("other.log")), "not ours");
        // The pipe gets an entry in the archive but keeps its name on disk, which shows that a
        // rename depends on the content having been read and not on the file having been listed.
        const QString pipe = QStringLiteral("norvale_pipe.0.log"); // listed, but cannot be read
        QCOMPARE(mkfifo(QFile::encodeName(logPath(pipe)).constData(), 0600), 0);

        LogUploadMgr::instance()->startUploading();
        // The names are read after startUploading because the pass itself switches to a new pair.
        // These two files must be neither sent nor renamed.
        const QString currentLog = LogMgr::instance()->getLogFileName();
        const QString currentActionLog = LogMgr::instance()->getActionLogFileName();
        QVERIFY(!currentLog.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(kUploadPath), 1, 10000);
        // The request count rises when the server has the request; the list of pending files
        // empties when the client has dealt with the answer. Checking names before the second wait
        // could catch the folder halfway.
        QTRY_VERIFY_WITH_TIMEOUT(LogUploadMgr::instance()->pendingUploadFiles().isEmpty(), 10000);

        const RecordedRequest request = m_server.lastRequest();
        const RecordedPart* part = request.part(QStringLiteral("appLog"));
        QVERIFY(part);
        QVERIFY2(part->fileName.startsWith(QStringLiteral("norvale_1.8.1.9_unknown_")),
            qPrintable(part->fileName));
        QVERIFY(part->fileName.endsWith(QStringLiteral(".zip")));
        QTemporaryDir scratch;
        writeFile(scratch.filePath(QStringLiteral("sent.zip")), part->body);
        const auto entries = TestSupport::readZipEntries(scratch.filePath(QStringLiteral("sent.zip")));
        QStringList expectedEntries = earlier;
        expectedEntries << pipe;
        expectedEntries.sort();
        QCOMPARE(entries.keys(), expectedEntries);
        QCOMPARE(entries.value(earlier.first()), earlier.first().toUtf8() + " content\r\n");

        // The mark goes in front of the last extension: "0.action.log" becomes
        // "0.action.uploaded.log", and a dump keeps its .dmp ending. The file marked earlier and
        // other.log stay exactly as they were.
        QStringList expectedNames {QStringLiteral("norvale_1.8.1.9_unknown_2024-03-04.0.uploaded.log"),
            QStringLiteral("norvale_1.8.1.9_unknown_2024-03-04.0.action.uploaded.log"),
            QStringLiteral("norvale_crash_1.8.1.9_unknown_1_2024-03-04-08-00-00_7_7.uploaded.dmp"),
            QStringLiteral("norvale_old.1.uploaded.log"), pipe, QStringLiteral("other.log"), currentLog,
            currentActionLog, part->fileName};
        expectedNames.sort();
        QCOMPARE(logDirNames(), expectedNames); // the old archive is gone, the new one stays
    }

    void failureLeavesFilesForTheNextPass()
    {
        const QString name = QStringLiteral("norvale_1.8.1.9_unknown_2024-03-04.2.log");
        writeFile(logPath(name), "kept for later");
        answerUploads(500);
        LogUploadMgr::instance()->startUploading();
        // This pair is in use during the first pass, so that pass leaves it out. The second pass
        // switches to another pair, which turns this one into an ordinary earlier file.
        const QString firstPair = LogMgr::instance()->getLogFileName();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(kUploadPath), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(LogUploadMgr::instance()->pendingUploadFiles().isEmpty(), 10000);
        QVERIFY(QFileInfo::exists(logPath(name)));

        answerUploads(200);
        LogUploadMgr::instance()->startUploading();
        // The count is 2 because the failed request is still recorded; requests are cleared
        // between tests, not between passes.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(kUploadPath), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(logPath(name)), 10000);
        QVERIFY(
            QFileInfo::exists(logPath(QStringLiteral("norvale_1.8.1.9_unknown_2024-03-04.2.uploaded.log"))));
        // The pair of the first pass went into the second archive as well.
        QVERIFY(!QFileInfo::exists(logPath(firstPair)));
        // Two passes ran, yet a single archive remains: the one from the failed pass does not pile
        // up.
        QCOMPARE(logDirNames(QStringLiteral("*.zip")).size(), 1);
    }

    void secondTriggerAbortsTheFirstAndCarriesBoth()
    {
        const QString name = QStringLiteral("norvale_1.8.1.9_unknown_2024-03-04.5.log");
        writeFile(logPath(name), "x");
        // With an answer 1500 ms away, the first pass is sure to be unfinished when the second one
        // starts.
        answerUploads(200, 1500); // the first answer would come late
        LogUploadMgr::instance()->startUploading();
        const QString firstPair = LogMgr::instance()->getLogFileName();
        // The list is filled by the time startUploading returns, so it can be read without
        // waiting. It holds the old file alone, as the new pair is in use.
        const QList<QString> firstFiles = LogUploadMgr::instance()->pendingUploadFiles();
        QCOMPARE(firstFiles, QList<QString> {logPath(name)});
        answerUploads(200);
        LogUploadMgr::instance()->startUploading();
        const QList<QString> secondFiles = LogUploadMgr::instance()->pendingUploadFiles();
        // The file of the aborted pass is still under its old name and is collected again, now
        // together with the pair that the first pass had opened.
        QVERIFY(secondFiles.contains(logPath(name)));
        QVERIFY(secondFiles.contains(logPath(firstPair)));
        QTRY_VERIFY_WITH_TIMEOUT(LogUploadMgr::instance()->pendingUploadFiles().isEmpty(), 10000);
        QVERIFY(!QFileInfo::exists(logPath(name)));
        QVERIFY(!QFileInfo::exists(logPath(firstPair)));
    }

    void hubSignalsStartOnePassEachAfterRepeatedInit()
    {
        // Repeated init must not connect the signals again. With doubled connections the first
        // signal would start two passes and leave two action logs where one is expected.
        LogUploadMgr::instance()->init(); // a rebuilt application cycle
        LogUploadMgr::instance()->init();
        SignalQueueMgr* hub = Singleton<SignalQueueMgr>::instance();
        hub->signalOnLoginOk();
        // The number of action logs serves as a count of passes, since each pass opens a pair. No
        // event loop runs between the signals, so no answer can rename a file and disturb the
        // counts 1, 2 and 3.
        QCOMPARE(logDirNames(QStringLiteral("*.action.log")).size(), 1);
        hub->signalClassroomClose(QStringLiteral("42"), false);
        QCOMPARE(logDirNames(QStringLiteral("*.action.log")).size(), 2);
        hub->signalMainAppClosed();
        QCOMPARE(logDirNames(QStringLiteral("*.action.log")).size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(LogUploadMgr::instance()->pendingUploadFiles().isEmpty(), 10000);
    }

private:
    // Success or failure is told by errorCode inside the JSON body: 200 lets the files be marked
    // as uploaded, 500 leaves them for later. A later call replaces the answer for the same path.
    void answerUploads(int errorCode, int delayMs = 0)
    {
        m_server.setResponse(kUploadPath,
            ScriptedResponse::json(
                QStringLiteral(R"({"errorCode":%1,"errorMsg":"","data":[]})").arg(errorCode).toUtf8())
                .withDelay(delayMs));
    }

    LocalHttpServer m_server;
};

// Timers and network replies need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestLogUploadMgr)
#include "test_loguploadmgr.moc"
