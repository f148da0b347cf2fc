// Courseware page rendering: a page through the courseware document and through the board's
// background renderer, each beside a bare Poppler render of the same page at the same size; and a
// page turn to a neighbour that the board has prepared, as the GUI thread spends it; and the same
// turn back to a page that carries thousands of drawings. The short form (NORVALE_BENCH_QUICK=1)
// takes one measured round and fewer turns.

#include "benchmode.h"
#include "biz/whiteboard/drawunit.h"
#include "biz/whiteboard/materialdoc.h"
#include "biz/whiteboard/pagerendercache.h"
#include "support/testpdf.h"
#include "widget/widgetwhiteboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <poppler-qt5.h>

namespace {
constexpr int kPages = 8;
const int kRounds = Bench::scaled(5, 1);
constexpr int kBusyPageDrawings = 5000;
const int kBusyTurns = Bench::scaled(20, 6);
const QSize kBoard(1280, 800);

double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const int index = qBound(0, int(std::ceil(p / 100.0 * values.size())) - 1, values.size() - 1);
    return values.at(index);
}

void figure(const char* name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
}

void ratio(const char* name, double value, const char* reference)
{
    std::printf("%s ratio: %.3fx %s\n", name, value, reference);
}

double msSince(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lesson.pdf"));
    if (!dir.isValid() || !TestPdf::write(pdf, kPages, QSizeF(595, 842), true)) {
        std::fprintf(stderr, "could not write the test document\n");
        return 1;
    }

    MaterialDoc doc;
    if (!doc.openFile(pdf, QString()))
        return 1;
    const QPair<float, float> size = doc.pageSize(0);
    const float zoom = qMin(kBoard.width() / size.first, kBoard.height() / size.second) * 100.0f;

    std::unique_ptr<Poppler::Document> bare(Poppler::Document::load(pdf));
    bare->setRenderHint(Poppler::Document::Antialiasing, true);
    bare->setRenderHint(Poppler::Document::TextAntialiasing, true);
    const double dpi = 72.0 * zoom / 100.0;

    PageRenderCache cache;
    cache.setCapacity(1);
    cache.setDocument(pdf, kPages);
    QSignalSpy rendered(&cache, &PageRenderCache::signal_pageRendered);

    // One warm-up round, then alternate the three ways page by page.
    QVector<double> bareMs;
    QVector<double> docMs;
    QVector<double> boardMs;
    for (int round = 0; round <= kRounds; ++round) {
        for (int page = 0; page < kPages; ++page) {
            QElapsedTimer timer;
            timer.start();
            std::unique_ptr<Poppler::Page> pdfPage(bare->page(page));
            const QImage image = pdfPage->renderToImage(dpi, dpi);
            const double bareTime = msSince(timer);

            QImage ours;
            timer.restart();
            const bool ok = doc.renderPage(page, zoom, ours);
            const double docTime = msSince(timer);

            // The board's way: asked on the GUI thread, rendered on the renderer's thread, the
            // image back in the cache on the GUI thread. A zoom of its own for each request, so the
            // cache never answers from memory.
            const float boardZoom = zoom + 0.0001f * (round * kPages + page + 1);
            const int before = rendered.count();
            QEventLoop loop;
            QObject::connect(&cache, &PageRenderCache::signal_pageRendered, &loop, &QEventLoop::quit);
            timer.restart();
            cache.request(page, boardZoom);
            if (rendered.count() == before)
                loop.exec(); // sleeps until the result is posted back
            const double boardTime = msSince(timer);
            if (image.isNull() || !ok || !rendered.last().at(2).toBool()) {
                std::fprintf(stderr, "render failed on page %d\n", page);
                return 1;
            }
            if (round > 0) {
                bareMs.append(bareTime);
                docMs.append(docTime);
                boardMs.append(boardTime);
            }
        }
    }
    const double bareMedian = percentile(bareMs, 50);
    figure("bare poppler page render p50", bareMedian, "ms");
    figure("courseware document page render p50", percentile(docMs, 50), "ms");
    ratio("courseware document page render p50", percentile(docMs, 50) / bareMedian,
        "bare poppler page render p50");
    figure("board page render p50", percentile(boardMs, 50), "ms");
    ratio("board page render p50", percentile(boardMs, 50) / bareMedian, "bare poppler page render p50");

    // Page turns to a prepared neighbour: what the GUI thread spends from the click to the painted
    // page (the turn and a synchronous repaint).
    WidgetWhiteBoard board;
    board.resize(kBoard);
    board.show();
    if (!QTest::qWaitForWindowExposed(&board))
        return 1;
    if (!board.openPdfFile(pdf))
        return 1;
    QVector<double> turnMs;
    for (int round = 0; round < Bench::scaled(3, 1); ++round) {
        for (int step = 0; step < kPages - 1; ++step) {
            const int next = round % 2 == 0 ? board.currentPage() + 1 : board.currentPage() - 1;
            if (!QTest::qWaitFor(
                    [&] { return board.isPageRendered(next) && board.pendingPage() < 0; }, 10000))
                return 1;
            QElapsedTimer timer;
            timer.start();
            board.gotoPage(next);
            board.repaint();
            turnMs.append(msSince(timer));
            if (board.currentPage() != next) {
                std::fprintf(stderr, "the turn to page %d waited for a render\n", next);
                return 1;
            }
        }
    }
    figure("page turn to a prepared page p50", percentile(turnMs, 50), "ms");
    figure("page turn to a prepared page p95", percentile(turnMs, 95), "ms");
    ratio("page turn to a prepared page p95", percentile(turnMs, 95) / 16.0, "one frame (16 ms)");

    // Turns between a page with thousands of drawings and its neighbour: the drawings were painted
    // when the page was first shown, a turn back must not paint them all again.
    const int busy = 1;
    board.gotoPage(busy + 1);
    if (!QTest::qWaitFor([&] { return board.currentPage() == busy + 1 && board.pendingPage() < 0; }, 10000))
        return 1;
    for (int i = 0; i < kBusyPageDrawings; ++i) {
        auto* unit = new DrawCurveUnit(3, QColor::fromHsv(i % 360, 200, 200), QStringLiteral("bench"));
        const int x = (i * 37) % 9000 + 500;
        const int y = (i * 91) % 9000 + 500;
        unit->appendRawPoint(QPoint(x, y));
        unit->appendRawPoint(QPoint(x + 300, y + 200));
        unit->appendRawPoint(QPoint(x + 500, y - 100));
        board.addDrawUnit(busy, unit);
    }
    QVector<double> busyTurnMs;
    QVector<double> firstShowMs;
    for (int turn = 0; turn <= kBusyTurns; ++turn) {
        const int next = turn % 2 == 0 ? busy : busy + 1; // starts on busy + 1
        if (!QTest::qWaitFor([&] { return board.isPageRendered(next) && board.pendingPage() < 0; }, 10000))
            return 1;
        QElapsedTimer timer;
        timer.start();
        board.gotoPage(next);
        board.repaint();
        const double ms = msSince(timer);
        if (board.currentPage() != next) {
            std::fprintf(stderr, "the turn to page %d waited for a render\n", next);
            return 1;
        }
        if (next == busy)
            (turn == 0 ? firstShowMs : busyTurnMs).append(ms);
    }
    figure("first showing of a page with 5000 drawings", percentile(firstShowMs, 50), "ms");
    figure("page turn back to a page with 5000 drawings p50", percentile(busyTurnMs, 50), "ms");
    figure("page turn back to a page with 5000 drawings p95", percentile(busyTurnMs, 95), "ms");
    ratio("page turn back to a page with 5000 drawings p95", percentile(busyTurnMs, 95) / 16.0,
        "one frame (16 ms)");
    return 0;
}
