// Bounds on HTTP transfers against servers that misbehave on loopback: a reply that never ends, a
// file larger than allowed, a server that falls silent, a disk that is full. Every one ends as a
// failure with its code, ends the transfer, and leaves no temporary file; a large file streams to
// disk without its body in memory.
#include "mgr/http/httplimits.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "mgr/http/networkreplyholder.h"
#include "standin-server/localhttpserver.h"
#include "support/downloadrecorder.h"
#include "support/processstats.h"
#include "support/replyrecorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

// Longest wait in milliseconds for a transfer to end or its connection to close. It is far above
// the 300 ms stall time used below, so a slow machine doesn't fail a test; the polling waits
// return as soon as their condition holds.
const int kWait = 20000;
// 65536 bytes, small enough that the rows just at the limit and one byte past it cost little.
const qint64 kReplyLimit = 64 * 1024;
const qint64 kDownloadLimit = 1024 * 1024;

// Sets a start-up setting through its environment variable while it exists.
class ScopedSetting
{
public:
    // Keeps the pointer, not a copy of the name, so pass a string literal or something else that
    // outlives the object.
    ScopedSetting(const char* name, qint64 value)
        : m_name(name)
    {
        qputenv(m_name, QByteArray::number(value));
    }
    // Unsets the variable rather than putting an earlier value back, so two objects for the same
    // name must not overlap.
    ~ScopedSetting() { qunsetenv(m_name); }

private:
    const char* m_name;
};

// The resident memory of this process in KiB.
qint64 residentKiB()
{
    // VmRSS is a field of the Linux /proc status file, which ties the memory test to that
    // platform.
    return ProcessStats::statusKiB(QCoreApplication::applicationPid(), "VmRSS:");
}

// A LocalHttpServer on a thread of its own: it writes while the client's thread is busy, as a real
// server does, so the client's reading is what limits the pace.
class ServerThread
{
public:
    ServerThread()
        : m_server(new LocalHttpServer)
    {
    }
    // The server belongs to its thread once started, so it is deleted there. The blocking call has
    // to come before quit(): with the event loop gone nothing would run the lambda, and this
    // thread would wait forever. wait() then makes sure the thread has finished before the QThread
    // member is destroyed.
    ~ServerThread()
    {
        if (m_thread.isRunning()) {
            QMetaObject::invokeMethod(
                m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
            m_thread.quit();
            m_thread.wait();
        } else {
            // Never started, so the server still belongs to the creating thread and can be deleted
            // directly.
            delete m_server;
        }
    }
    LocalHttpServer* server() { return m_server; } // routes only before start()
    bool start()
    {
        // moveToThread() must be called from the thread that owns the object, and the server needs
        // to be on its new thread before start() runs there.
        m_server->moveToThread(&m_thread);
        m_thread.start();
        bool started = false;
        // The call stays queued until the new thread's event loop runs, and this thread waits for
        // it. That wait is what makes it valid to capture the local by reference and to read it on
        // the next line.
        QMetaObject::invokeMethod(
            m_server, [&] { started = m_server->start(); }, Qt::BlockingQueuedConnection);
        return started;
    }

private:
    QThread m_thread;
    LocalHttpServer* m_server;
};

} // namespace

// The tests share one server that runs on their own thread, so it can answer only while the event
// loop turns. Wait with the QTRY macros or qWait(), not with a blocking call.
class TestHttpLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // If this fails, QtTest skips the test functions instead of letting each one run into its
        // timeout.
        QVERIFY(m_server.start());
        HttpMgr::instance()->init();
    }

    // Runs before each test function and again before each data row. Replacing the pointer deletes
    // the previous directory with its contents, so a check for an empty directory sees only what
    // the current row left behind.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void settingsHaveGenerousDefaults()
    {
        // The first three checks need the variables to be absent, so they fail in a shell that
        // exports one of them.
        QCOMPARE(HttpLimits::maxReplyBytes(), HttpLimits::kDefaultMaxReplyBytes);
        QCOMPARE(HttpLimits::maxDownloadBytes(), HttpLimits::kDefaultMaxDownloadBytes);
        QCOMPARE(HttpLimits::stallTimeoutMs(), HttpLimits::kDefaultStallTimeoutMs);
        // Zero means the default, not an immediate timeout or no timeout at all.
        ScopedSetting zero("NORVALE_HTTP_STALL_TIMEOUT_MS", 0);
        QCOMPARE(HttpLimits::stallTimeoutMs(), HttpLimits::kDefaultStallTimeoutMs);
        // 1 << 40 is 1 TiB; a value that large is cut down to the ceiling rather than refused or
        // replaced by the default.
        ScopedSetting huge("NORVALE_HTTP_MAX_REPLY_BYTES", 1LL << 40);
        QCOMPARE(HttpLimits::maxReplyBytes(), HttpLimits::kMaxReplyBytesCeiling);
    }

    void anApiReplyPastItsLimitFails_data()
    {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<QString>("events");
        using Length = ScriptedResponse::Length;
        // Compared with the whole recorded sequence, so a second failure, or a success beside it,
        // breaks the row too.
        const QString tooLarge = QStringLiteral("start,failure:%1,finish")
                                     .arg(static_cast<int>(NetWorkReplyHolder::ERROR_REPLY_TOO_LARGE));
        QTest::newRow("endless-without-length") << ScriptedResponse::endless() << tooLarge;
        // Same endless body, framed in chunks: again no total is known up front, so the limit has
        // to be enforced while reading.
        ScriptedResponse chunked = ScriptedResponse::endless();
        chunked.length = Length::Chunked;
        QTest::newRow("endless-chunked") << chunked << tooLarge;
        // Refused on its headers: nothing of the body is read.
        QTest::newRow("announced-too-large") << ScriptedResponse::streamed(1LL << 40) << tooLarge;
        // 65537 bytes with no length announced, so the headers give nothing away and the excess
        // shows only in the bytes received.
        QTest::newRow("one-byte-over")
            << ScriptedResponse::streamed(kReplyLimit + 1).withLength(Length::None) << tooLarge;
        // The limit is inclusive: 65536 bytes must arrive as a success with the full body.
        QTest::newRow("exactly-the-limit")
            << ScriptedResponse::text(QByteArray(int(kReplyLimit), 'a')).withLength(Length::None)
            << "start,success,finish";
    }

    void anApiReplyPastItsLimitFails()
    {
        QFETCH(ScriptedResponse, response);
        QFETCH(QString, events);
        // Set long after HttpMgr was initialised, so the test depends on the limit being read
        // later than that.
        ScopedSetting limit("NORVALE_HTTP_MAX_REPLY_BYTES", kReplyLimit);
        m_server.setResponse(QStringLiteral("/api/endless"), response);
        std::unique_ptr<NetWorkReplyHolder> holder(
            HttpMgr::instance()->get(m_server.url(QStringLiteral("/api/endless")), {}, 0));
        // Attached once get() has returned, yet the expected events open with "start": the holder
        // must not announce it from inside get().
        ReplyRecorder recorder(holder.get());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
        QTest::qWait(50); // anything late would show now
        QCOMPARE(recorder.joined(), events);
        if (events.contains(QLatin1String("success")))
            QCOMPARE(recorder.bodies.last().size(), int(kReplyLimit));
        // The transfer was ended, not left to run.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, kWait);
    }

    void aDownloadPastItsLimitFailsAndLeavesNoFile_data()
    {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<int>("failure"); // 0: success
        QTest::newRow("endless-without-length")
            << ScriptedResponse::endless() << static_cast<int>(NetWorkDownloadReplyHolder::ERROR_TOO_LARGE);
        QTest::newRow("announced-too-large") << ScriptedResponse::streamed(1LL << 40)
                                             << static_cast<int>(NetWorkDownloadReplyHolder::ERROR_TOO_LARGE);
        // The 1 MiB body passes both as an announced length and as a count of bytes received, so
        // the download limit is inclusive as well.
        QTest::newRow("exactly-the-limit") << ScriptedResponse::streamed(kDownloadLimit) << 0;
    }

    void aDownloadPastItsLimitFailsAndLeavesNoFile()
    {
        QFETCH(ScriptedResponse, response);
        QFETCH(int, failure);
        ScopedSetting limit("NORVALE_HTTP_MAX_DOWNLOAD_BYTES", kDownloadLimit);
        m_server.setResponse(QStringLiteral("/files/endless.mp4"), response);
        DownloadRecorder recorder(HttpMgr::instance()->download(
            this, m_server.url(QStringLiteral("/files/endless.mp4")), m_dir->path()));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
        QTest::qWait(50);
        // Unlike the reply test, this one pins down only the first event, the last one and the
        // presence of the outcome.
        QCOMPARE(recorder.events.first(), QStringLiteral("start"));
        QCOMPARE(recorder.events.last(), QStringLiteral("finish"));
        if (failure == 0) {
            QVERIFY2(recorder.events.contains(QStringLiteral("success")), qPrintable(recorder.joined()));
            QCOMPARE(QFileInfo(recorder.filePath).size(), kDownloadLimit);
            // The finished file rightly stays in the directory, so the check for an empty one
            // below applies to failures alone.
            return;
        }
        QVERIFY2(recorder.events.contains(QStringLiteral("failure:%1").arg(failure)),
            qPrintable(recorder.joined()));
        // Covers any leftover, whether under a temporary or the final name.
        QCOMPARE(filesIn(m_dir->path()), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, kWait);
    }

    void aSilentServerEndsATransferWithoutTimeOut_data()
    {
        QTest::addColumn<QString>("kind"); // get, upload, download
        QTest::addColumn<ScriptedResponse>("response");
        ScriptedResponse stalled = ScriptedResponse::streamed(1024 * 1024);
        // Sends 100 KiB of 1 MiB and then stops, so headers and some data have already arrived:
        // the stall time must still be watched during the body, not just until the first answer.
        stalled.stallAfter = 100 * 1024;
        QTest::newRow("get-never-answered") << "get" << ScriptedResponse::silent();
        QTest::newRow("get-body-stalls") << "get" << stalled;
        QTest::newRow("upload-never-answered") << "upload" << ScriptedResponse::silent();
        QTest::newRow("download-never-answered") << "download" << ScriptedResponse::silent();
        QTest::newRow("download-body-stalls") << "download" << stalled;
    }

    void aSilentServerEndsATransferWithoutTimeOut()
    {
        QFETCH(QString, kind);
        QFETCH(ScriptedResponse, response);
        ScopedSetting stall("NORVALE_HTTP_STALL_TIMEOUT_MS", 300);
        m_server.setResponse(QStringLiteral("/silent"), response);
        const QString url = m_server.url(QStringLiteral("/silent"));
        // Network errors are reported as negated QNetworkReply codes; TimeoutError is 4, so the
        // expected event is "failure:-4".
        const QString timedOut
            = QStringLiteral("failure:%1").arg(-static_cast<int>(QNetworkReply::TimeoutError));

        if (kind == QLatin1String("download")) {
            DownloadRecorder recorder(HttpMgr::instance()->download(this, url, m_dir->path()));
            QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
            QCOMPARE(recorder.events.first(), QStringLiteral("start"));
            QVERIFY2(recorder.events.contains(timedOut), qPrintable(recorder.joined()));
            QCOMPARE(recorder.events.last(), QStringLiteral("finish"));
            QCOMPARE(filesIn(m_dir->path()), QStringList());
        } else {
            // Only the upload row sends this file; its content is filler, not a real archive. It
            // is closed before the upload starts so that all 300 KiB are on disk.
            const QString file = m_dir->filePath(QStringLiteral("app.zip"));
            QFile zip(file);
            QVERIFY(zip.open(QIODevice::WriteOnly));
            zip.write(QByteArray(300 * 1024, 'z'));
            zip.close();
            std::unique_ptr<NetWorkReplyHolder> holder(kind == QLatin1String("get")
                    ? HttpMgr::instance()->get(url, {}, 0)
                    : HttpMgr::instance()->upload(url, QStringLiteral("appLog"), file, {}));
            ReplyRecorder recorder(holder.get());
            QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
            QCOMPARE(recorder.joined(), QStringLiteral("start,%1,finish").arg(timedOut));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, kWait);
    }

    void aSlowBodyThatKeepsMovingIsNotAStall()
    {
        // 10000 bytes in pieces of 1000, 100 ms apart, take about a second, over three times the
        // 300 ms allowed. The download succeeds only if arriving data restarts the stall time.
        ScopedSetting stall("NORVALE_HTTP_STALL_TIMEOUT_MS", 300);
        // Ten pieces, each well inside the stall time, together far longer than it.
        m_server.setResponse(
            QStringLiteral("/files/slow.bin"), ScriptedResponse::ofSize(10000).withPieces(1000, 100));
        DownloadRecorder recorder(HttpMgr::instance()->download(
            this, m_server.url(QStringLiteral("/files/slow.bin")), m_dir->path()));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
        QVERIFY2(recorder.events.contains(QStringLiteral("success")), qPrintable(recorder.joined()));
    }

    void aFullDiskFailsTheDownloadAndRemovesItsFile()
    {
        // The file-size limit of this process stands in for a full disk: a write past it fails
        // (EFBIG) as a write to a full disk fails (ENOSPC).
        rlimit before {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        // SIGXFSZ kills the process by default. It is ignored before the limit is lowered, so that
        // a write past the limit returns an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // Only the soft limit drops, to 256 KiB against a 4 MiB file. The hard limit stays,
        // because an unprivileged process could not raise it again afterwards.
        small.rlim_cur = 256 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

        m_server.setResponse(QStringLiteral("/files/big.pdf"), ScriptedResponse::streamed(4 * 1024 * 1024));
        DownloadRecorder recorder(HttpMgr::instance()->download(
            this, m_server.url(QStringLiteral("/files/big.pdf")), m_dir->path()));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
        // Put back before the checks, since a failed check returns from the function and the limit
        // applies to the whole process, including the 512 MiB download in the next test.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY2(
            recorder.events.contains(
                QStringLiteral("failure:%1").arg(static_cast<int>(NetWorkDownloadReplyHolder::ERROR_FILE))),
            qPrintable(recorder.joined()));
        QCOMPARE(recorder.events.last(), QStringLiteral("finish"));
        QCOMPARE(filesIn(m_dir->path()), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, kWait);
    }

    void aLargeFileStreamsToDiskWithoutItsBodyInMemory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine; resident memory says nothing here");
#endif
        const qint64 size = 512LL * 1024 * 1024;
        ServerThread thread;
        thread.server()->setResponse(QStringLiteral("/files/video.mp4"), ScriptedResponse::streamed(size));
        QVERIFY(thread.start());
        const QString url = thread.server()->url(QStringLiteral("/files/video.mp4"));

        // Taken after the server thread has started, so its start-up memory is not counted as
        // growth. The values are in KiB, which makes the bound below 64 MiB against a body of 512
        // MiB.
        const qint64 baseline = residentKiB();
        QVERIFY(baseline > 0); // unread, the bound below would hold whatever the download kept
        qint64 peak = baseline;
        NetWorkDownloadReplyHolder* holder = HttpMgr::instance()->download(this, url, m_dir->path());
        // Samples memory while the transfer is running; a reading taken only at the end could miss
        // a body that was buffered and then freed.
        connect(holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
            [&peak] { peak = qMax(peak, residentKiB()); });
        DownloadRecorder recorder(holder);
        // Two minutes instead of kWait, as half a gibibyte has to pass through loopback and onto
        // the disk.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 120000);
        QVERIFY2(recorder.events.contains(QStringLiteral("success")), qPrintable(recorder.joined()));
        QCOMPARE(QFileInfo(recorder.filePath).size(), size);
        QFile file(recorder.filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The right size alone would not reveal lost or misplaced data. The last 4096 bytes, from
        // offset 536866816, are compared with the pattern the server generates for that offset.
        QVERIFY(file.seek(size - 4096));
        QCOMPARE(file.read(4096), ScriptedResponse::patternBytes(size - 4096, 4096));
        // The body is eight times this bound: it went to the file, not to memory.
        QVERIFY2(peak - baseline < 64 * 1024,
            qPrintable(QStringLiteral("resident memory grew by %1 KiB").arg(peak - baseline)));
    }

private:
    LocalHttpServer m_server;
    QScopedPointer<QTemporaryDir> m_dir;
};

// Provides a QCoreApplication, and so an event loop, without needing a display.
QTEST_GUILESS_MAIN(TestHttpLimits)
#include "test_httplimits.moc"
