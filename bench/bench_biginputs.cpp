// Inputs from outside made big on purpose, each through the part of the client that takes it in:
// a chat line of a million characters, 2,000 chat lines of 1 KB arriving at once, a chat picture
// of 20000 x 20000 pixels (a small PNG), courseware of a million pages, courseware of four pages of
// 30000 x 30000 points. For each: the longest stall of the GUI thread (the longest gap between two
// turns of its event loop while the input is taken in) and the process's peak memory (the kernel's
// high-water mark, reset before each input). Chat rows come from a member of the lesson whose sender
// the signalling service verified, as the message layer hands them over; a row that never shows is a
// failed run. The short form (NORVALE_BENCH_QUICK=1) takes fewer chat lines and a courseware of
// 100,000 pages.

#include "benchmode.h"
#include "biz/whiteboard/materialdoc.h"
#include "biz/whiteboard/materialdocloader.h"
#include "mgr/http/httpmgr.h"
#include "standin-server/localhttpserver.h"
#include "support/memberlistbuilder.h"
#include "support/processstats.h"
#include "support/stallprobe.h"
#include "support/testimages.h"
#include "support/testlesson.h"
#include "support/testpdf.h"
#include "support/verifiedsender.h"
#include "utility/userlist.h"
#include "widget/widgetmessage.h"
#include "widget/widgetmessageitembase.h"
#include "widget/widgetmessageitemleft.h"
#include "widget/widgetwhiteboard.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <functional>

namespace {

constexpr int kWaitMs = 120000;

// A field of this process's /proc status, in KiB.
qint64 statusKiB(const char* field)
{
    return ProcessStats::statusKiB(QCoreApplication::applicationPid(), field);
}

// Resets the kernel's peak resident size of this process to its present size.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        std::fprintf(stderr, "cannot reset the peak memory mark\n");
}

// Runs `feed` on the event loop, waits until `done`, and prints the stall and peak figures.
bool measure(const char* name, const std::function<void()>& feed, const std::function<bool()>& done)
{
    QTest::qWait(200); // whatever came before settles
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    const double stall = StallProbe::during(feed, done, kWaitMs, 100);
    const qint64 peak = statusKiB("VmHWM:");
    if (stall < 0) {
        std::fprintf(stderr, "%s: not done within %d ms\n", name, kWaitMs);
        return false;
    }
    std::printf("%s longest gui stall: %.1f ms\n", name, stall);
    std::printf("%s peak memory: %.1f MiB\n", name, peak / 1024.0);
    std::printf("%s peak memory growth: %.1f MiB\n", name, (peak - before) / 1024.0);
    std::fflush(stdout);
    return true;
}

// A PDF of `pages` pages of 595 x 842 points in one flat page tree, written as it goes.
bool writeManyPages(const QString& path, int pages)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QVector<qint64> offsets;
    offsets.reserve(pages + 2);
    qint64 at = 0;
    const auto put = [&](const QByteArray& bytes) {
        file.write(bytes);
        at += bytes.size();
    };
    put("%PDF-1.4\n");
    offsets.append(at);
    put("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n");
    offsets.append(at);
    put("2 0 obj << /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [");
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(3 + i) + " 0 R ";
        if (kids.size() > 64 * 1024) {
            put(kids);
            kids.clear();
        }
    }
    put(kids + "] >> endobj\n");
    for (int i = 0; i < pages; ++i) {
        offsets.append(at);
        put(QByteArray::number(3 + i)
            + " 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> endobj\n");
    }
    const qint64 xref = at;
    put("xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n");
    QByteArray table;
    for (qint64 offset : offsets) {
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        if (table.size() > 64 * 1024) {
            put(table);
            table.clear();
        }
    }
    put(table);
    put("trailer << /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n");
    return file.error() == QFile::NoError;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv); // scripts/bench gives it a fresh home
    HttpMgr::instance()->init();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    bool ok = true;

    // ---- chat ----
    WidgetMessage panel;
    panel.resize(280, 720);
    panel.show();
    if (!QTest::qWaitForWindowExposed(&panel))
        return 1;
    // The lesson's members as the class start lists them; the teacher's lines come as the message
    // layer hands over what the signalling service verified.
    const MemberListBuilder members = MemberListBuilder()
                                          .classId(QStringLiteral("9001"))
                                          .teacher(QStringLiteral("1001"), QStringLiteral("Ms Lane"))
                                          .student(QStringLiteral("10001"), QStringLiteral("Demo Student"))
                                          .own();
    members.fill();
    panel.setLesson(testLesson(members.ownUid(), false));
    const ImMsgInfo teacher = TestSupport::verifiedSender(QStringLiteral("1001"));
    const int lines = Bench::scaled(2000, 200);
    const auto lastLine = [&panel]() -> QString {
        auto* row = qobject_cast<WidgetMessageItemLeft*>(panel.rowAt(panel.rowCount() - 1));
        return row ? row->text() : QString();
    };

    ok = measure(
             "chat 1000000-character line",
             [&] {
                 TextMessage text;
                 text.content = QString(1000000, QLatin1Char('x'));
                 panel.slot_receiveTextMsg(teacher, text);
             },
             [&] { return panel.pendingRowCount() == 0; })
        && ok;
    // Longer than a chat line may be: refused on receipt, by design.
    std::printf(
        "chat 1000000-character line shown: %s\n", panel.rowCount() > 0 ? "yes" : "no (over the line limit)");

    int delivered = 0;
    const QByteArray linesName = QStringLiteral("chat %1 lines of 1 KB").arg(lines).toUtf8();
    ok = measure(
             linesName.constData(),
             [&] {
                 // As the message layer hands them over: one per event.
                 for (int i = 0; i < lines; ++i) {
                     QMetaObject::invokeMethod(
                         &panel,
                         [&panel, &delivered, teacher, i] {
                             TextMessage text;
                             text.content
                                 = QStringLiteral("line %1 ").arg(i) + QString(1016, QLatin1Char('a'));
                             panel.slot_receiveTextMsg(teacher, text);
                             ++delivered;
                         },
                         Qt::QueuedConnection);
                 }
             },
             [&] { return delivered == lines && panel.pendingRowCount() == 0; })
        && ok;
    std::printf("%s rows kept: %d\n", linesName.constData(), panel.rowCount());
    if (!lastLine().startsWith(QStringLiteral("line %1 ").arg(lines - 1))) {
        std::fprintf(stderr, "%s: the last line is not shown\n", linesName.constData());
        ok = false;
    }

    // The pictures' server runs on a thread of its own: what it spends sending is not the client's.
    LocalHttpServer server;
    const auto servePicture = [&](const QString& name, int width, int height) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!TestImages::writeFlatPng(path, width, height, true) || !file.open(QIODevice::ReadOnly))
            return false;
        server.setResponse(QLatin1Char('/') + name, ScriptedResponse::text(file.readAll(), 200, "image/png"));
        return true;
    };
    if (!servePicture(QStringLiteral("huge.png"), 20000, 20000)
        || !servePicture(QStringLiteral("photo.png"), 4000, 3000))
        return 1;
    QThread serverThread;
    server.moveToThread(&serverThread);
    serverThread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        &server, [&] { listening = server.start(); }, Qt::BlockingQueuedConnection);
    if (!listening)
        return 1;
    const auto pictureRow = [&](const char* name, const QString& url) {
        bool shown = false;
        bool answered = false;
        QWidget* const lastBefore = panel.rowAt(panel.rowCount() - 1);
        const bool measured = measure(
            name,
            [&] {
                ImageMessage image;
                image.url = url;
                image.nickname = QStringLiteral("Ms Lane");
                panel.slot_receiveImageMsg(teacher, image);
            },
            [&] {
                QWidget* last = panel.rowAt(panel.rowCount() - 1);
                auto* base = last != lastBefore ? qobject_cast<WidgetMessageItemBase*>(last) : nullptr;
                if (base && !base->property("benchWatched").toBool()) {
                    base->setProperty("benchWatched", true);
                    QObject::connect(base, &WidgetMessageItemBase::signal_pictureShown, [&](bool ok) {
                        shown = ok;
                        answered = true;
                    });
                }
                return answered;
            });
        std::printf("%s shown: %s\n", name, shown ? "yes" : "no (refused)");
        return measured ? shown : false;
    };
    const QString hugeUrl = server.url(QStringLiteral("/huge.png"));
    const QString photoUrl = server.url(QStringLiteral("/photo.png"));
    std::printf("chat 20000x20000 picture file size: %.2f MiB\n",
        QFileInfo(dir.filePath(QStringLiteral("huge.png"))).size() / 1048576.0);
    // Far beyond the picture limit: refused before decoding, by design; a photo is shown.
    const bool hugeShown = pictureRow("chat 20000x20000 picture", hugeUrl);
    const int rowsAfterHuge = panel.rowCount();
    const bool photoShown = pictureRow("chat 4000x3000 picture", photoUrl);
    if (hugeShown || !photoShown || rowsAfterHuge == 0) {
        std::fprintf(stderr,
            "the chat pictures did not end as they should (huge shown: %d, photo shown: %d)\n",
            int(hugeShown), int(photoShown));
        ok = false;
    }
    QMetaObject::invokeMethod(
        &server, [&] { server.moveToThread(app.thread()); }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();

    // ---- courseware ----
    const int manyPages = Bench::scaled(1000000, 100000);
    const QByteArray manyName = QStringLiteral("courseware %1 pages").arg(manyPages).toUtf8();
    const QString million = dir.filePath(QStringLiteral("million.pdf"));
    if (!writeManyPages(million, manyPages))
        return 1;
    std::printf("%s file size: %.1f MiB\n", manyName.constData(), QFileInfo(million).size() / 1048576.0);
    WidgetWhiteBoard board;
    board.resize(1280, 800);
    board.show();
    if (!QTest::qWaitForWindowExposed(&board))
        return 1;
    {
        MaterialDocLoader loader;
        bool answered = false;
        bool opened = false;
        QObject::connect(&loader, &MaterialDocLoader::signal_opened, [&](const QString&, bool ok) {
            answered = true;
            opened = ok;
        });
        ok = measure(
                 manyName.constData(), [&] { loader.open(million); }, [&] { return answered; })
            && ok;
        std::printf("%s opened: %s\n", manyName.constData(), opened ? "yes" : "no (refused)");
    }
    QFile::remove(million);

    const QString huge = dir.filePath(QStringLiteral("huge-pages.pdf"));
    if (!TestPdf::writeWithPageSizes(huge, QVector<QSizeF>(4, QSizeF(30000, 30000))))
        return 1;
    int shownPages = 0;
    QObject::connect(&board, &WidgetWhiteBoard::returnPageNum, [&](int page, int) { shownPages = page; });
    ok = measure(
             "courseware 4 pages of 30000x30000 pt",
             [&] {
                 if (!board.openPdfFile(huge))
                     std::fprintf(stderr, "the document of huge pages did not open\n");
             },
             [&] {
                 // Every page in turn, each once the one before it is shown.
                 if (board.pendingPage() < 0 && shownPages == board.currentPage() + 1
                     && board.currentPage() < 3)
                     board.gotoPage(board.currentPage() + 1);
                 return board.currentPage() == 3 && board.pendingPage() < 0 && shownPages == 4;
             })
        && ok;
    std::printf("courseware 4 pages of 30000x30000 pt page image: %d x %d pixels\n",
        board.pageImage().width(), board.pageImage().height());
    return ok ? 0 : 1;
}
