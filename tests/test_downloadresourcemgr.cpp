// The lesson resource manager against the local HTTP server: files on disk skipped, progress over
// the whole task, retries of a failed file, aborts and replaced tasks.
#include "mgr/downloadresourcemgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "standin-server/localhttpserver.h"
#include "support/downloadrecorder.h"

#include <QFile>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper bound in milliseconds for one wait. The QTRY macros poll and go on as soon as their
// condition holds, so a large value costs time only when a test fails.
const int kWait = 10000;

// Every report of the manager as "progress:<id>:<percent>", "success:<id>", "failure:<id>:<code>"
// or "abort:<id>"; a progress equal to the one before it is left out.
class ManagerRecorder : public QObject
{
public:
    // The recorder is the context object of each connection, so its destruction at the end of a
    // test cuts them. The manager is a singleton that outlives the test and would otherwise call
    // into a dead object.
    explicit ManagerRecorder(DownloadResourceMgr* mgr)
    {
        connect(mgr, &DownloadResourceMgr::signal_downloadProgress, this,
            [this](const QString& id, double percent) {
                // arg() writes a double in its short form, so 33.0 becomes "33" and 42.5 stays
                // "42.5". The expected lists rely on that.
                const QString event = QStringLiteral("progress:%1:%2").arg(id).arg(percent);
                // Only the last event is compared: the same percentage is recorded again once
                // another event has come between.
                if (events.isEmpty() || events.last() != event)
                    events << event;
            });
        connect(mgr, &DownloadResourceMgr::signal_onSuccess, this,
            [this](const QString& id) { events << QStringLiteral("success:%1").arg(id); });
        connect(mgr, &DownloadResourceMgr::signal_onFailure, this, [this](const QString& id, int code) {
            events << QStringLiteral("failure:%1:%2").arg(id).arg(code);
        });
        connect(mgr, &DownloadResourceMgr::signal_abort, this,
            [this](const QString& id) { events << QStringLiteral("abort:%1").arg(id); });
    }

    QStringList events;
    QString joined() const { return events.join(QLatin1Char(',')); }
};

} // namespace

// The tests share one manager and one server. Each test that starts a task waits for its success
// or aborts it, so that the next one finds the manager idle.
class TestDownloadResourceMgr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.routePrefix(
            QStringLiteral("/res/"), [](const RecordedRequest&) { return ScriptedResponse::ofSize(8000); });
        DownloadResourceMgr::instance()->init();
    }

    // Runs before each test function and each data row. The new folder keeps files of an earlier
    // row from counting as already on disk, and clearing the requests lets requestCount() start
    // from zero.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_server.clearRequests();
    }

    // Must run first: no download of this process has started yet.
    void abortBeforeAnyTaskDoesNothing()
    {
        ManagerRecorder recorder(DownloadResourceMgr::instance());
        DownloadResourceMgr::instance()->abort();
        // Lets the event loop run, so that a report queued by the abort would still reach the
        // recorder before the check.
        QTest::qWait(20);
        QCOMPARE(recorder.events, QStringList());
        QCOMPARE(DownloadResourceMgr::instance()->getResourceId(), QString());
    }

    void filesOnDiskAreSkipped_data()
    {
        QTest::addColumn<int>("fileCount");
        QTest::addColumn<QList<int>>("present"); // indexes of files already on disk
        QTest::addColumn<QStringList>("expected");
        // A task with no files still has to report 100 and success, just like a task whose files
        // are all present.
        QTest::newRow("empty-task") << 0 << QList<int>() << QStringList {"progress:t:100", "success:t"};
        QTest::newRow("all-present") << 3 << QList<int> {0, 1, 2}
                                     << QStringList {"progress:t:100", "success:t"};
        // Each of three files is worth 33 whole percent: 33 for the one on disk, 66 and 99 after
        // the two downloads, then a closing 100 before the success.
        QTest::newRow("one-of-three-present")
            << 3 << QList<int> {1}
            << QStringList {"progress:t:33", "progress:t:66", "progress:t:99", "progress:t:100", "success:t"};
    }

    void filesOnDiskAreSkipped()
    {
        QFETCH(int, fileCount);
        QFETCH(QList<int>, present);
        QFETCH(QStringList, expected);
        const QVector<DownloadFileInfo> files = makeFiles(fileCount, present);
        ManagerRecorder recorder(DownloadResourceMgr::instance());
        DownloadResourceMgr::instance()->download(QStringLiteral("t"), files);
        QCOMPARE(recorder.events, QStringList()); // reports come after the call returned
        QCOMPARE(DownloadResourceMgr::instance()->getResourceId(), QStringLiteral("t"));

        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("success:t")), kWait);
        // Leaves time for a report after the success, such as a second one, which the exact
        // comparison below would then catch.
        QTest::qWait(50);
        QCOMPARE(recorder.events, expected);
        // Only absent files may cost a request: 3 - 1 = 2 with one of three present, and 0 when
        // all are.
        QCOMPARE(m_server.requestCount(), fileCount - present.size());
        for (const DownloadFileInfo& file : files)
            QVERIFY(NetWorkDownloadReplyHolder::isFileAlreadyDownloaded(file.url, file.dirPath));
        QCOMPARE(DownloadResourceMgr::instance()->getResourceId(), QString());

        // Ended: an abort now reports nothing.
        DownloadResourceMgr::instance()->abort();
        QTest::qWait(20);
        QCOMPARE(recorder.events, expected);
    }

    void failedFileIsRetried()
    {
        int answered = 0;
        // The first request is answered with 503 and later ones with 3000 bytes, so exactly one
        // retry is needed.
        m_server.route(QByteArray(), QStringLiteral("/flaky/a.mp3"), [&answered](const RecordedRequest&) {
            return ++answered == 1 ? ScriptedResponse::text("busy", 503) : ScriptedResponse::ofSize(3000);
        });
        const QVector<DownloadFileInfo> files {{m_server.url(QStringLiteral("/flaky/a.mp3")), m_dir->path()}};
        ManagerRecorder recorder(DownloadResourceMgr::instance());
        DownloadResourceMgr::instance()->download(QStringLiteral("r"), files);
        // The additional 5000 ms leave room for the pause before the retry.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("success:r")), kWait + 5000);
        // The manager reports Qt's error number negated: 503 maps to ServiceUnavailableError, 403,
        // hence "failure:r:-403". The retry must not report 0 again; the recorder would list it,
        // as the event before it is the failure.
        QCOMPARE(recorder.joined(),
            QStringLiteral("progress:r:0,failure:r:%1,progress:r:100,success:r")
                .arg(-static_cast<int>(QNetworkReply::ServiceUnavailableError)));
        QCOMPARE(answered, 2);
    }

    void abortCancelsPendingRetry()
    {
        m_server.setResponse(QStringLiteral("/gone/b.mp4"), ScriptedResponse::text("gone", 404));
        const QVector<DownloadFileInfo> files {{m_server.url(QStringLiteral("/gone/b.mp4")), m_dir->path()}};
        ManagerRecorder recorder(DownloadResourceMgr::instance());
        DownloadResourceMgr::instance()->download(QStringLiteral("a"), files);
        // Waiting for the failure puts the abort into the pause before the retry. Qt maps 404 to
        // ContentNotFoundError, 203, reported negated.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("failure:a:-203")), kWait);
        DownloadResourceMgr::instance()->abort();
        // Checked without a wait in between, so the abort has to be reported before the call
        // returns.
        QCOMPARE(recorder.events.last(), QStringLiteral("abort:a"));
        QCOMPARE(DownloadResourceMgr::instance()->getResourceId(), QString());

        QTest::qWait(DownloadResourceMgr::kRetryDelayMs + 1500); // a retry, if one were left, runs here
        QCOMPARE(m_server.requestCount(), 1);
        QCOMPARE(recorder.joined(), QStringLiteral("progress:a:0,failure:a:-203,abort:a"));
    }

    void newTaskReplacesRunningOne()
    {
        // 400000 bytes in pieces of 4000 make 100 pieces, which keeps the first task running while
        // the second one is started.
        m_server.setResponse(
            QStringLiteral("/slow/c.mp4"), ScriptedResponse::ofSize(400000).withPieces(4000, 20));
        // The first task gets a folder of its own, so the check for leftovers sees none of the
        // second task's files.
        QTemporaryDir firstDir;
        const QVector<DownloadFileInfo> first {
            {m_server.url(QStringLiteral("/slow/c.mp4")), firstDir.path()}};
        ManagerRecorder recorder(DownloadResourceMgr::instance());
        DownloadResourceMgr::instance()->download(QStringLiteral("one"), first);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.size() >= 2, kWait); // 0, then a share of the file

        DownloadResourceMgr::instance()->download(QStringLiteral("two"), makeFiles(2, {}));
        QCOMPARE(recorder.events.last(), QStringLiteral("abort:one"));
        QCOMPARE(filesIn(firstDir.path()), QStringList()); // the temporary file went with the abort
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("success:two")), kWait);
        // From the abort on, each event must belong to the second task: a late report of the first
        // would mix two lessons.
        const int aborted = recorder.events.indexOf(QStringLiteral("abort:one"));
        for (const QString& event : recorder.events.mid(aborted + 1))
            QVERIFY2(event.contains(QStringLiteral(":two")), qPrintable(recorder.joined()));
        QVERIFY(!recorder.events.contains(QStringLiteral("success:one")));
    }

    // A lesson video without its own sound has an empty voice address: it is no file of the task,
    // so the task succeeds and nothing is tried again every five seconds.
    void blankAddressIsNeverFetched()
    {
        QVector<DownloadFileInfo> files = makeFiles(1, {});
        files.append({QString(), m_dir->path()});
        files.append({QStringLiteral("  "), m_dir->path()});
        ManagerRecorder recorder(DownloadResourceMgr::instance());
        DownloadResourceMgr::instance()->download(QStringLiteral("b"), files);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("success:b")), kWait);
        // Going straight from 0 to 100 shows that the blank entries have no share: counted among
        // three files, the real one would have been worth only 33.
        QCOMPARE(recorder.joined(), QStringLiteral("progress:b:0,progress:b:100,success:b"));
        QCOMPARE(DownloadResourceMgr::instance()->getResourceId(), QString());
    }

    void progressOfFilesOnDisk()
    {
        const QVector<DownloadFileInfo> files = makeFiles(3, {0, 2});
        // The entry put in beforehand shows that the call replaces the contents of the set instead
        // of adding to them.
        QSet<QString> urls {QStringLiteral("stale")};
        // Two of three files are on disk: 200 / 3 is 66.67, cut to 66. An empty list counts as 100
        // and empties the set.
        QCOMPARE(
            DownloadResourceMgr::instance()->calculateDownloadProgress(QStringLiteral("x"), files, urls), 66);
        QCOMPARE(urls, (QSet<QString> {files.at(0).url, files.at(2).url}));
        QCOMPARE(
            DownloadResourceMgr::instance()->calculateDownloadProgress(QStringLiteral("x"), {}, urls), 100);
        QVERIFY(urls.isEmpty());
        QCOMPARE(m_server.requestCount(), 0);
    }

private:
    // count files under /res/ in the test folder; those at the present indexes are put on disk.
    QVector<DownloadFileInfo> makeFiles(int count, const QList<int>& present)
    {
        QVector<DownloadFileInfo> files;
        for (int i = 0; i < count; ++i) {
            // The serial number gives each call its own addresses, /res/0/file0.pdf and then
            // /res/1/file0.pdf, so files of two calls never share one.
            const QString url = m_server.url(QStringLiteral("/res/%1/file%2.pdf").arg(m_serial).arg(i));
            files.append({url, m_dir->path()});
            if (present.contains(i)) {
                // The path comes from the downloader's own naming, so the file lies where the
                // manager looks for it. Its seven bytes differ from the 8000 the server would
                // send: presence is what counts, not size.
                QFile file(NetWorkDownloadReplyHolder::getFinalFilePath(url, m_dir->path()));
                if (file.open(QIODevice::WriteOnly))
                    file.write("on disk");
            }
        }
        ++m_serial;
        return files;
    }

    LocalHttpServer m_server;
    QScopedPointer<QTemporaryDir> m_dir;
    int m_serial = 0;
};

// Qt Test runs the slots in the order of their declaration, which abortBeforeAnyTaskDoesNothing()
// depends on.
QTEST_MAIN(TestDownloadResourceMgr)
#include "test_downloadresourcemgr.moc"
