// File downloads against the local HTTP server on loopback: the download handle's file names, size
// checks, signal order, aborts and clean-up; picture downloads; and file sets.
#include "mgr/http/httplimits.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkdownloadreplyholder.h"
#include "mgr/http/networkimagereplyholder.h"
#include "standin-server/localhttpserver.h"
#include "support/downloadrecorder.h"
#include "utility/download/downloadutil.h"
#include "utility/download/multifilesdownloadutil.h"
#include "utility/hashutil.h"
#include "utility/pathutil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper bound in milliseconds for the QTRY waits. They return as soon as their condition holds, so
// a large value costs time only when a test fails.
const int kWait = 10000;

// A file that cannot be opened gives the same empty array as an empty one, so a missing file shows
// up as a mismatch only against a body that is not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so writing an empty array over an existing file leaves it at size 0 and
// still returns true (0 == 0). presentFileIsServedFromDisk relies on that.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Encodes in memory: the QBuffer writes straight into bytes, so the array holds a complete PNG
// once save() returns.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// QtTest runs the private slots; init() comes before each test and before each data row. The
// folder and the request log start afresh every time, while the one server and the manager behind
// HttpMgr::instance() are shared by the whole run. A test connects a DownloadRecorder or signal
// spies to a handle right after creating it, lets the event loop run in a QTRY wait, then checks
// the signals, the folder and what the server was asked.
class TestDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // Target of the "redirected" row. Its 30000 bytes differ from the 20000 of the other rows,
        // so the target's body cannot be mistaken for another one.
        m_server.setResponse(QStringLiteral("/files/moved.pdf"), ScriptedResponse::ofSize(30000));
    }
    void init()
    {
        // Replacing the pointer deletes the previous QTemporaryDir and with it the folder's
        // contents. The rows of endsOfATransfer share one URL and therefore one file name, so a
        // leftover file would be served from disk and the next row would not transfer anything.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // The tests compare absolute request counts, so the log has to start at zero.
        m_server.clearRequests();
    }

    // The suffix is taken from the last path segment after percent decoding, from its last dot on.
    // Anything but a short run of plain characters drops the suffix altogether instead of being
    // repaired.
    void fileNameKeepsOnlyPlainSuffixes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("suffix"); // empty: no dot at all
        QTest::newRow("upper-case-kept") << "http://h/course/lesson.PDF"
                                         << ".PDF";
        QTest::newRow("query-ignored") << "http://h/a/b.tar.gz?v=1.exe"
                                       << ".gz";
        // The dot belongs to a folder name, so it does not count as the start of a suffix.
        QTest::newRow("no-dot") << "http://h/dir.v2/file"
                                << "";
        // %70 is p and %33 is 3, so the segment decodes to b.mp3.
        QTest::newRow("percent-decoded") << "http://h/a/b.m%70%33"
                                         << ".mp3";
        // Decodes to "x..." where nothing follows the last dot.
        QTest::newRow("dot-dot") << "http://h/a/x.%2E%2E"
                                 << "";
        // Decodes to x.a/../../etc. Appended as it is, that text would lead out of the download
        // folder.
        QTest::newRow("slash-in-suffix") << "http://h/a/x.a%2F..%2F..%2Fetc"
                                         << "";
        QTest::newRow("blank") << "http://h/a/x.p df"
                               << "";
        // %0A decodes to a line feed at the very end, a place where a regular expression closed
        // with $ would still match.
        QTest::newRow("newline") << "http://h/a/x.pdf%0A"
                                 << "";
        // Eleven letters are one too many; the next row shows that ten are still kept.
        QTest::newRow("too-long") << "http://h/a/x.abcdefghijk"
                                  << "";
        QTest::newRow("ten-letters") << "http://h/a/x.abcdefghij"
                                     << ".abcdefghij";
        QTest::newRow("trailing-dot") << "http://h/a/x."
                                      << "";
    }

    void fileNameKeepsOnlyPlainSuffixes()
    {
        QFETCH(QString, url);
        QFETCH(QString, suffix);
        // The base name is a hash over the URL text as given, query included, although the query
        // has no say in the suffix. Two addresses that differ only in their query therefore get
        // two files.
        const QString path = NetWorkDownloadReplyHolder::getFinalFilePath(url, m_dir->path());
        QCOMPARE(path,
            m_dir->path() + QLatin1Char('/') + HashUtil::md5Hex(url + QStringLiteral("_pelko")) + suffix);
    }

    // Three downloads of one URL: the first travels, the second finds the file, the third finds it
    // emptied and travels again. The server's request count goes 1, 1, 2.
    void presentFileIsServedFromDisk()
    {
        const QByteArray body = ScriptedResponse::patternBytes(3000);
        m_server.setResponse(QStringLiteral("/files/a.bin"), ScriptedResponse::ofSize(3000));
        const QString url = m_server.url(QStringLiteral("/files/a.bin"));

        DownloadRecorder first(HttpMgr::instance()->download(this, url, m_dir->path()));
        QTRY_VERIFY_WITH_TIMEOUT(first.ended(), kWait);
        QCOMPARE(first.joined(), QStringLiteral("start,progress,success,finish"));
        QCOMPARE(first.filePath, NetWorkDownloadReplyHolder::getFinalFilePath(url, m_dir->path()));
        QCOMPARE(readFile(first.filePath), body);
        QCOMPARE(first.percents.last(), 100.0);
        QCOMPARE(m_server.requestCount(), 1);
        // Without this header Qt asks for compressed content and unpacks it silently. The
        // announced length would then count packed bytes and could not be compared with the bytes
        // written.
        QCOMPARE(m_server.lastRequest().header("Accept-Encoding"), QByteArray("identity"));

        // The same URL again: nothing travels, and nothing is emitted before the creator connects.
        NetWorkDownloadReplyHolder* again = HttpMgr::instance()->download(this, url, m_dir->path());
        DownloadRecorder second(again);
        QVERIFY(second.events.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(second.ended(), kWait);
        // Had "start" been emitted inside download(), the recorder would have missed it and this
        // list would begin later. There is no "progress" because no bytes arrive.
        QCOMPARE(second.joined(), QStringLiteral("start,success,finish"));
        QCOMPARE(second.filePath, first.filePath);
        QCOMPARE(m_server.requestCount(), 1);
        // The creator passed to download() owns the handle on the disk path too, so it is deleted
        // with that object unless someone deletes it sooner.
        QCOMPARE(again->parent(), this);

        // A file of size 0 does not count: it is fetched again and replaced.
        QVERIFY(writeFile(first.filePath, QByteArray()));
        QVERIFY(!NetWorkDownloadReplyHolder::isFileAlreadyDownloaded(url, m_dir->path()));
        DownloadRecorder third(HttpMgr::instance()->download(this, url, m_dir->path()));
        QTRY_VERIFY_WITH_TIMEOUT(third.ended(), kWait);
        QCOMPARE(third.joined(), QStringLiteral("start,progress,success,finish"));
        QCOMPARE(readFile(first.filePath), body);
        QCOMPARE(m_server.requestCount(), 2);
        // The new body took the place of the empty file, and no temporary file is left beside it.
        QCOMPARE(filesIn(m_dir->path()).size(), 1);
    }

    // Each row scripts how one reply ends and gives the code that must be reported. Most codes are
    // negated QNetworkReply errors, so ContentNotFoundError (203) becomes -203; the -998 of the
    // repeated length is the exception.
    void endsOfATransfer_data()
    {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<int>("failure"); // 0: success
        using Length = ScriptedResponse::Length;
        const int size = 20000;
        const QByteArray text = QByteArray::number(size);

        QTest::newRow("exact-length") << ScriptedResponse::ofSize(size) << 0;
        // The file is the target's body, judged by the target's length.
        QTest::newRow("redirected") << ScriptedResponse::redirect(QStringLiteral("/files/moved.pdf")) << 0;
        QTest::newRow("two-length-headers")
            << ScriptedResponse::ofSize(size).withLength(Length::Doubled) << 0;
        // One header reading "20000, 20000". Equal values count as a single length, as two equal
        // headers do in the row above.
        QTest::newRow("length-repeated-in-one-header")
            << ScriptedResponse::ofSize(size)
                   .withLength(Length::None)
                   .withHeader("Content-Length", text + ", " + text)
            << 0;
        // The header reads "20000, 5". All 20000 bytes arrive, yet the differing last value makes
        // the download fail.
        QTest::newRow("last-repeated-length-wrong") << ScriptedResponse::ofSize(size)
                                                           .withLength(Length::None)
                                                           .withHeader("Content-Length", text + ", 5")
                                                    << -998;
        // A chunked body has no announced size to compare with; its closing chunk marks the end.
        QTest::newRow("chunked-without-length")
            << ScriptedResponse::ofSize(size).withLength(Length::Chunked).withPieces(4096, 0) << 0;
        // With neither a length nor chunks, the closing connection is the regular end of the body,
        // so this counts as success. The "cut-short" row closes early as well, but there an
        // announced length exposes it.
        QTest::newRow("ends-with-connection") << ScriptedResponse::ofSize(size).withLength(Length::None) << 0;
        ScriptedResponse cut = ScriptedResponse::ofSize(size);
        // 10000 of the 20000 announced bytes are sent before the connection goes.
        cut.cutAfter = size / 2;
        QTest::newRow("cut-short") << cut << -static_cast<int>(QNetworkReply::RemoteHostClosedError);
        // Announces 20100 bytes for a body of 20000.
        ScriptedResponse longer = ScriptedResponse::ofSize(size).withLength(Length::Declared, size + 100);
        // The server has to close here. On a connection kept open the client would go on waiting
        // for the missing 100 bytes and the expected error would not come.
        longer.closeConnection = true;
        QTest::newRow("length-larger-than-body")
            << longer << -static_cast<int>(QNetworkReply::RemoteHostClosedError);
        QTest::newRow("not-found") << ScriptedResponse::text("missing", 404)
                                   << -static_cast<int>(QNetworkReply::ContentNotFoundError);
        QTest::newRow("server-error")
            << ScriptedResponse::text("oops", 500) << -static_cast<int>(QNetworkReply::InternalServerError);
        // A 300 reply without a Location header leaves nothing to follow. Its body must not be
        // stored as if it were the file.
        QTest::newRow("redirect-without-target")
            << ScriptedResponse::text("choose", 300) << -static_cast<int>(QNetworkReply::UnknownContentError);
    }

    void endsOfATransfer()
    {
        QFETCH(ScriptedResponse, response);
        QFETCH(int, failure);
        // Every row uses this same path, so the new response replaces that of the row before.
        m_server.setResponse(QStringLiteral("/files/lesson.pdf"), response);
        const QString url = m_server.url(QStringLiteral("/files/lesson.pdf"));

        DownloadRecorder recorder(HttpMgr::instance()->download(this, url, m_dir->path()));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
        // ended() can turn true before a stray second signal is delivered. The pause lets the
        // event loop run so that the counts below would catch it.
        QTest::qWait(50); // anything late would show now
        QVERIFY2(recorder.events.first() == QLatin1String("start"), qPrintable(recorder.joined()));
        QCOMPARE(recorder.events.count(QStringLiteral("finish")), 1);
        QCOMPARE(recorder.events.last(), QStringLiteral("finish"));
        if (failure == 0) {
            QVERIFY2(recorder.events.contains(QStringLiteral("success")), qPrintable(recorder.joined()));
            // For a redirect the scripted body is that of the 302 reply, not of the file, so the
            // expected bytes come from the pattern of moved.pdf instead.
            const bool redirected = response.status == 302;
            QCOMPARE(readFile(recorder.filePath),
                redirected ? ScriptedResponse::patternBytes(30000) : response.body);
            // The final file is the only one in the folder, so the temporary one has been renamed
            // or removed.
            QCOMPARE(filesIn(m_dir->path()), QStringList {QFileInfo(recorder.filePath).fileName()});
        } else {
            QVERIFY2(recorder.events.contains(QStringLiteral("failure:%1").arg(failure)),
                qPrintable(recorder.joined()));
            QVERIFY(!recorder.events.contains(QStringLiteral("success")));
            QCOMPARE(filesIn(m_dir->path()), QStringList()); // neither the final nor a temporary file
        }
    }

    // Aborting removes the partial file before abort() returns, while the report comes later from
    // the event loop. The checks are split along that line.
    void abortMidTransferLeavesNothing()
    {
        // The reply goes out in pieces so that the body is still on its way when the test aborts.
        m_server.setResponse(
            QStringLiteral("/files/video.mp4"), ScriptedResponse::ofSize(400000).withPieces(4000, 20));
        NetWorkDownloadReplyHolder* holder = HttpMgr::instance()->download(
            this, m_server.url(QStringLiteral("/files/video.mp4")), m_dir->path());
        DownloadRecorder recorder(holder);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("progress")), kWait);
        // While bytes arrive, the folder holds just the temporary file. The final name does not
        // exist yet, so an unfinished body cannot pass for a present file.
        QCOMPARE(filesIn(m_dir->path()).size(), 1);
        QVERIFY(filesIn(m_dir->path()).first().contains(QStringLiteral(".mirelo{")));

        holder->abort();
        QCOMPARE(filesIn(m_dir->path()), QStringList());
        // Counted after abort() has returned. The wait below therefore passes only if the report
        // is emitted afterwards, not from inside the call.
        const int before = recorder.events.size();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.size() > before, kWait);
        // Long enough for a late "progress" or "finish", or for a file written again, to show up
        // in the next two checks.
        QTest::qWait(200);
        QCOMPARE(recorder.events.mid(before), QStringList {QStringLiteral("abort")});
        QCOMPARE(filesIn(m_dir->path()), QStringList());
        // The server sees its connection close too, so the abort reached the network transfer and
        // did not merely silence the handle.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, kWait);
    }

    void receiverMayDeleteOrAbortInsideASignal_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<bool>("deleteIt"); // else abort it
        // Two rows for each signal name, eight in all.
        for (const char* signal : {"start", "progress", "success", "failure"}) {
            QTest::newRow(qPrintable(QStringLiteral("delete-in-%1").arg(signal))) << signal << true;
            QTest::newRow(qPrintable(QStringLiteral("abort-in-%1").arg(signal))) << signal << false;
        }
    }

    void receiverMayDeleteOrAbortInsideASignal()
    {
        QFETCH(QString, signal);
        QFETCH(bool, deleteIt);
        m_server.setResponse(
            QStringLiteral("/files/pieces.bin"), ScriptedResponse::ofSize(40000).withPieces(8000, 5));
        // No response is scripted for none.bin, so the server answers 404 and the handle reports
        // failure -203.
        const QString path = signal == QLatin1String("failure") ? QStringLiteral("/files/none.bin")
                                                                : QStringLiteral("/files/pieces.bin");
        // QPointer turns null when the handle is deleted, which lets the test look at it
        // afterwards without touching freed memory.
        QPointer<NetWorkDownloadReplyHolder> holder
            = HttpMgr::instance()->download(this, m_server.url(path), m_dir->path());
        DownloadRecorder recorder(holder); // sees each signal before the receiver below acts
        bool acted = false;
        // "progress" can come several times, and only the first call may act. Since the lambda
        // takes no arguments, it connects to all four signals whatever parameters they carry.
        auto act = [&] {
            if (acted)
                return;
            acted = true;
            if (deleteIt)
                delete holder.data();
            else
                holder->abort();
        };
        if (signal == QLatin1String("start"))
            connect(holder, &NetWorkDownloadReplyHolder::signal_onStart, this, act);
        else if (signal == QLatin1String("progress"))
            connect(holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this, act);
        else if (signal == QLatin1String("success"))
            connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this, act);
        else
            connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, this, act);

        QTRY_VERIFY_WITH_TIMEOUT(acted, kWait);
        // Leaves time for signals still queued when the receiver acted, and for a deferred
        // deletion.
        QTest::qWait(300);
        // The handle is gone only where the receiver deleted it; an aborted one still exists after
        // the pause and stays with its creator.
        QCOMPARE(holder.isNull(), deleteIt);
        // Nothing after the signal in which the receiver acted, but the abort report.
        const QString acting = signal == QLatin1String("failure") ? QStringLiteral("failure:-203") : signal;
        // The receiver acts on the first occurrence, which is the one indexOf() finds. Abort in
        // "progress" gives start, progress, abort: index 1, so later is just abort. Were the
        // signal missing, -1 + 1 would select the whole list and the comparison would fail.
        const QStringList later = recorder.events.mid(recorder.events.indexOf(acting) + 1);
        QVERIFY2(later == (deleteIt ? QStringList() : QStringList {QStringLiteral("abort")}),
            qPrintable(recorder.joined()));
        // Only temporary names are forbidden here. A finished file may stay, for example when the
        // receiver acts in "success".
        for (const QString& name : filesIn(m_dir->path()))
            QVERIFY2(!name.contains(QStringLiteral(".mirelo")), qPrintable(name));
    }

    // For a file already on disk the signals are still pending when download() returns. An abort
    // at that point drops them all and, unlike an abort during a transfer, sends no report of its
    // own.
    void abortOfPresentFileIsSilent()
    {
        const QString url = m_server.url(QStringLiteral("/files/present.pdf"));
        // Three bytes are enough: any size above 0 counts as present.
        QVERIFY(writeFile(NetWorkDownloadReplyHolder::getFinalFilePath(url, m_dir->path()), "pdf"));
        NetWorkDownloadReplyHolder* holder = HttpMgr::instance()->download(this, url, m_dir->path());
        DownloadRecorder recorder(holder);
        holder->abort();
        QTest::qWait(100);
        QCOMPARE(recorder.events, QStringList());
        QCOMPARE(m_server.requestCount(), 0);
    }

    void handleDeletedMidTransferRemovesItsFile()
    {
        m_server.setResponse(
            QStringLiteral("/files/slow.bin"), ScriptedResponse::ofSize(400000).withPieces(4000, 20));
        auto* holder = HttpMgr::instance()->download(
            this, m_server.url(QStringLiteral("/files/slow.bin")), m_dir->path());
        DownloadRecorder recorder(holder);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("progress")), kWait);
        // Deletes without abort(). The folder is checked with no event loop in between, so the
        // destructor itself has to remove the temporary file.
        delete holder;
        QCOMPARE(filesIn(m_dir->path()), QStringList());
        // Closing the connection does need the event loop, hence a wait here and none above.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, kWait);
    }

    void downloadsThatCannotStartFail_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("folderIsAFile");
        QTest::addColumn<int>("failure");
        // Only web addresses are fetched. A local file is refused for its scheme, whether or not
        // it exists.
        QTest::newRow("local-file-address")
            << "file:///etc/hostname" << false << -static_cast<int>(QNetworkReply::ProtocolUnknownError);
        QTest::newRow("no-scheme") << "/etc/hostname" << false
                                   << -static_cast<int>(QNetworkReply::ProtocolUnknownError);
        // The URL stays empty here because the test fills it in together with the folder.
        QTest::newRow("folder-not-writable")
            << "" << true << static_cast<int>(NetWorkDownloadReplyHolder::ERROR_FILE);
    }

    void downloadsThatCannotStartFail()
    {
        QFETCH(QString, url);
        QFETCH(bool, folderIsAFile);
        QFETCH(int, failure);
        QString folder = m_dir->path();
        if (folderIsAFile) {
            m_server.setResponse(QStringLiteral("/files/x.pdf"), ScriptedResponse::ofSize(10));
            url = m_server.url(QStringLiteral("/files/x.pdf"));
            // A plain file stands where the folder should be. Nothing can be created below it, not
            // even by root, whom a folder without write permission would not stop.
            folder = m_dir->filePath(QStringLiteral("plain-file"));
            QVERIFY(writeFile(folder, "not a folder"));
        }
        DownloadRecorder recorder(HttpMgr::instance()->download(this, url, folder));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), kWait);
        // A download that never reaches the network reports the same sequence as one that fails
        // there, so receivers need no special case for it.
        QCOMPARE(recorder.joined(), QStringLiteral("start,failure:%1,finish").arg(failure));
        // What remains is the plain file written by the test, or nothing.
        QCOMPARE(filesIn(m_dir->path()).size(), folderIsAFile ? 1 : 0);
    }

    void pictureDownloadShowsTheFile()
    {
        m_server.setResponse(
            QStringLiteral("/img/avatar.png"), ScriptedResponse::text(pngBytes(40, 40), 200, "image/png"));
        QLabel label;
        // Half the picture's 40 x 40, so a cropped copy is needed; the label's size gives that
        // copy its ending .20_20.
        label.resize(20, 20);
        // The scheme in capitals is still a web address.
        const QString url = QStringLiteral("HTTP://127.0.0.1:%1/img/avatar.png").arg(m_server.port());
        NetworkImageReplyHolder* holder = DownloadUtil::downloadImage(
            this, url, &label, QStringLiteral("QLabel"), false, QString(), QString());
        QVERIFY(holder);
        // The spies are attached after downloadImage() has returned, so the test also depends on
        // no signal being emitted inside that call.
        QSignalSpy success(holder, &NetworkImageReplyHolder::signal_onSuccess);
        QSignalSpy finish(holder, &NetworkImageReplyHolder::signal_onFinish);
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, kWait);
        QCOMPARE(success.count(), 1);
        const QString file = success.first().first().toString();
        QCOMPARE(file, PathUtil::getDownloadImageFilePath(url));
        // Read and cropped on a worker, then shown.
        QTRY_VERIFY2_WITH_TIMEOUT(
            label.styleSheet().contains(QStringLiteral("border-image:url(%1.20_20);").arg(file)),
            qPrintable(label.styleSheet()), kWait);
    }

    // A picture download is bounded by http/max_image_bytes, not by the general download limit: a
    // larger one fails as too large once its length is announced.
    void pictureDownloadHasThePictureLimit()
    {
        // One byte above the limit is the smallest size that has to fail.
        m_server.setResponse(QStringLiteral("/img/large.png"),
            ScriptedResponse::ofSize(HttpLimits::kDefaultMaxImageBytes + 1, "image/png"));
        QLabel label;
        label.resize(20, 20);
        NetworkImageReplyHolder* holder
            = DownloadUtil::downloadImage(this, m_server.url(QStringLiteral("/img/large.png")), &label,
                QStringLiteral("QLabel"), false, QString(), QString());
        // Checks both pointers first, because the next line goes through them.
        QVERIFY(holder && holder->downloadHolder());
        QCOMPARE(holder->downloadHolder()->maxBytes(), HttpLimits::kDefaultMaxImageBytes);
        QSignalSpy failure(holder, &NetworkImageReplyHolder::signal_onFailure);
        QTRY_COMPARE_WITH_TIMEOUT(failure.count(), 1, kWait);
        QCOMPARE(failure.first().first().toInt(), int(NetWorkDownloadReplyHolder::ERROR_TOO_LARGE));
        QVERIFY(!QFileInfo::exists(
            PathUtil::getDownloadImageFilePath(m_server.url(QStringLiteral("/img/large.png")))));
    }

    void pictureFailureShowsTheFailurePicture()
    {
        const QString failed = m_dir->filePath(QStringLiteral("failed.png"));
        QVERIFY(writeFile(failed, pngBytes(8, 8)));
        QLabel label;
        label.resize(10, 10);
        // The sheet has to survive a failed download character for character when no failure
        // picture is given.
        label.setStyleSheet(QStringLiteral("QLabel\n{\ncolor:red;\n}\n"));

        NetworkImageReplyHolder* withoutPicture
            = DownloadUtil::downloadImage(this, m_server.url(QStringLiteral("/img/none1.png")), &label,
                QStringLiteral("QLabel"), true, QString(), QString());
        QSignalSpy failure1(withoutPicture, &NetworkImageReplyHolder::signal_onFailure);
        QTRY_COMPARE_WITH_TIMEOUT(failure1.count(), 1, kWait);
        QCOMPARE(label.styleSheet(), QStringLiteral("QLabel\n{\ncolor:red;\n}\n"));

        NetworkImageReplyHolder* withPicture
            = DownloadUtil::downloadImage(this, m_server.url(QStringLiteral("/img/none2.png")), &label,
                QStringLiteral("QLabel"), true, failed, QString());
        QSignalSpy failure2(withPicture, &NetworkImageReplyHolder::signal_onFailure);
        QTRY_COMPARE_WITH_TIMEOUT(failure2.count(), 1, kWait);
        QCOMPARE(failure2.first().first().toInt(), -static_cast<int>(QNetworkReply::ContentNotFoundError));
        // Waits because the sheet may change only after the failure signal. Passing true above
        // leads to background-image, where the tests that pass false look for border-image.
        QTRY_VERIFY2_WITH_TIMEOUT(label.styleSheet().contains(QStringLiteral("background-image:url(")),
            qPrintable(label.styleSheet()), kWait);
    }

    void localPictureAddresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("shown");
        // This picture is compiled into Qt Widgets itself, so the row does not depend on the
        // program's own resources.
        QTest::newRow("compiled-in") << ":/qt-project.org/styles/commonstyle/images/up-16.png" << true;
        // "own", "foreign" and "escape" are keywords; the test puts the real paths in their place.
        QTest::newRow("own-data-folder") << "own" << true;
        QTest::newRow("foreign-folder") << "foreign" << false;
        QTest::newRow("escape-from-own-folder") << "escape" << false;
    }

    void localPictureAddresses()
    {
        QFETCH(QString, path);
        QFETCH(bool, shown);
        const QString own = PathUtil::joinPath(PathUtil::getDownloadImageDir(), QStringLiteral("own.png"));
        QVERIFY(writeFile(own, pngBytes(8, 8)));
        const QString foreign = m_dir->filePath(QStringLiteral("foreign.png"));
        QVERIFY(writeFile(foreign, pngBytes(8, 8)));
        // The "escape" path begins with the allowed folder, climbs with forty "/.." to the root,
        // where further steps stay put, and comes down to foreign.png. Comparing the beginning of
        // the text alone would accept it.
        if (path == QLatin1String("own"))
            path = own;
        else if (path == QLatin1String("foreign"))
            path = foreign;
        else if (path == QLatin1String("escape"))
            path = PathUtil::getDownloadImageDir() + QStringLiteral("/..").repeated(40) + foreign;

        QLabel label;
        label.resize(8, 8);
        // A local address gives no handle, whether the picture is shown or refused. The sheet is
        // checked right after the call, so a local picture must be in place on return.
        QVERIFY(!DownloadUtil::downloadImage(
            this, path, &label, QStringLiteral("QLabel"), false, QString(), QString()));
        QCOMPARE(label.styleSheet().contains(QStringLiteral("border-image")), shown);
        QCOMPARE(m_server.requestCount(), 0);
        QCOMPARE(filesIn(m_dir->path()), QStringList {QStringLiteral("foreign.png")}); // no crop beside it
    }

    // The percentages expected are those of whole files: 1 of 2 is 50, and 1 of 3 is 33 without
    // decimals.
    void fileSets_data()
    {
        QTest::addColumn<QStringList>("paths"); // a path under /missing/ answers 404
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QList<double>>("percents");
        QTest::newRow("empty") << QStringList() << "success" << QList<double>();
        QTest::newRow("two") << QStringList {"/set/a.mp4", "/set/b.mp3"} << "success"
                             << QList<double> {50, 100};
        QTest::newRow("second-fails") << QStringList {"/set/a.mp4", "/missing/b.mp3", "/set/c.mp3"}
                                      << "failure:-203" << QList<double> {33};
    }

    void fileSets()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, outcome);
        QFETCH(QList<double>, percents);
        // Answers each path below /set/. Paths below /missing/ match no route and get 404.
        m_server.routePrefix(
            QStringLiteral("/set/"), [](const RecordedRequest&) { return ScriptedResponse::ofSize(5000); });
        QVector<DownloadFileInfo> files;
        for (const QString& path : qAsConst(paths))
            files.append({m_server.url(path), m_dir->path()});

        MultiFilesDownloadUtil util(this);
        QStringList outcomes;
        QList<double> seen;
        connect(&util, &MultiFilesDownloadUtil::signal_onSuccess, this,
            [&] { outcomes << QStringLiteral("success"); });
        connect(&util, &MultiFilesDownloadUtil::signal_onFailure, this,
            [&](int code) { outcomes << QStringLiteral("failure:%1").arg(code); });
        // Repeated reports of the same value are folded into one, so only changes are kept.
        connect(&util, &MultiFilesDownloadUtil::signal_downloadProgress, this, [&](double percent) {
            if (seen.isEmpty() || seen.last() != percent)
                seen << percent;
        });
        // The signals must be connected by now, since an empty set reports its success from inside
        // this call.
        util.download(files);
        if (files.isEmpty())
            QCOMPARE(outcomes, QStringList {QStringLiteral("success")}); // before download() returned
        QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), kWait);
        // A second outcome, such as a success after the failure, would arrive in this pause.
        QTest::qWait(100);
        QCOMPARE(outcomes, QStringList {outcome});
        // Compares only the last value and treats empty lists alike: {50, 100} gives {100}, and an
        // empty list stays empty. In "second-fails" progress therefore stops at 33.
        QCOMPARE(seen.isEmpty() ? QList<double>() : QList<double> {seen.last()},
            percents.mid(percents.size() - 1));
        // Values in between are allowed; only the listed ones must occur.
        for (double percent : qAsConst(percents))
            QVERIFY2(seen.contains(percent), qPrintable(QString::number(percent)));
        // The files are fetched one after the other, so once b.mp3 fails c.mp3 is not even
        // requested. The other rows do not list it.
        QCOMPARE(m_server.requestCount(QStringLiteral("/set/c.mp3")), 0);
    }

private:
    LocalHttpServer m_server;
    QScopedPointer<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestDownload)
#include "test_download.moc"
