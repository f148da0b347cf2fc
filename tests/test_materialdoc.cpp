/*
 * Tests reading and drawing PDF pages at three levels: MaterialDoc used directly,
 * MaterialDocLoader opening a file on the thread pool, and PageRenderCache drawing pages in the
 * background. The PDFs are generated into a temporary folder, two of them once for the whole run
 * and the damaged or oversized ones where they are needed. Page indexes start at 0, sizes are in
 * points, and a zoom of 100 gives one pixel per point. Results of background work arrive through
 * the event loop, so those tests wait for a signal or for the cache to fill.
 */
#include "biz/whiteboard/materialdoc.h"
#include "biz/whiteboard/materialdocloader.h"
#include "biz/whiteboard/pagerendercache.h"
#include "support/messagecapture.h"
#include "support/testpdf.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

// The courseware document over Poppler (format check, open, sizes, rendering) and the background
// renderer with its cache.
class TestMaterialDoc : public QObject
{
    Q_OBJECT
private:
    // The folder lives as long as the test object and is deleted with its files afterwards.
    QTemporaryDir m_dir;
    QString m_threePages;
    QString m_landscape;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_threePages = path(QStringLiteral("three.pdf"));
        m_landscape = path(QStringLiteral("landscape.pdf"));
        QVERIFY(TestPdf::write(m_threePages, 3));
        // This document differs from the first in page count, 2 against 3, and in shape, wider
        // than high. Later tests use both differences to tell which document they were given.
        QVERIFY(TestPdf::write(m_landscape, 2, QSizeF(842, 595)));
    }

    // The rows on both sides of the limit are "%PDF", one byte short, and "%PDF-", which is just
    // enough. The comparison is case-sensitive, and nothing after the fifth byte matters here.
    void formatCheckReadsTheFirstFiveBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isPdf");
        QTest::newRow("four-bytes-%PDF") << QByteArray("%PDF") << false;
        QTest::newRow("five-bytes-%PDF-") << QByteArray("%PDF-") << true;
        QTest::newRow("header") << QByteArray("%PDF-1.7\n%...") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("lower-case") << QByteArray("%pdf-1.4") << false;
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n") << false;
    }

    void formatCheckReadsTheFirstFiveBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isPdf);
        const QString file = path(QStringLiteral("probe.bin"));
        QVERIFY(TestPdf::writeBytes(file, bytes));
        MessageCapture logs;
        QCOMPARE(MaterialDoc::isPdfFormat(file), isPdf);
        // The outcome is logged as well as returned. The two texts cannot be confused, as "is not
        // PDF." does not contain "is PDF.".
        QVERIFY(logs.contains(isPdf ? QStringLiteral("is PDF.") : QStringLiteral("is not PDF.")));
    }

    void missingFileIsRefusedWithoutTheFormatLine()
    {
        MessageCapture logs;
        QVERIFY(!MaterialDoc::isPdfFormat(path(QStringLiteral("nowhere.pdf"))));
        // This has to be checked before openFile adds its own message. A missing file yields no
        // verdict on its format, just a refusal.
        QVERIFY(!logs.contains(QStringLiteral("PDF.")));
        MaterialDoc doc;
        QVERIFY(!doc.openFile(path(QStringLiteral("nowhere.pdf")), QString()));
        QVERIFY(logs.contains(QStringLiteral("is not PDF format.")));
        // An empty name is refused with a message of its own, so the log tells it apart from a
        // file that is missing or has the wrong format.
        QVERIFY(!doc.openFile(QString(), QString()));
        QVERIFY(logs.contains(QStringLiteral("the variable of fileName is empty.")));
    }

    void opensAndReportsPagesInPoints()
    {
        MaterialDoc doc;
        QVERIFY(doc.openFile(m_threePages, QString()));
        QVERIFY(doc.isOpen());
        QCOMPARE(doc.pageCount(), 3);
        const QPair<float, float> size = doc.pageSize(0);
        QCOMPARE(qRound(size.first), 595);
        QCOMPARE(qRound(size.second), 842);
        // With three pages the last index is 2. An index outside the range gives a size of zero by
        // zero, which callers can test for.
        QCOMPARE(doc.pageSize(3), qMakePair(0.0f, 0.0f));
        QCOMPARE(doc.pageSize(-1), qMakePair(0.0f, 0.0f));
        doc.close();
        QVERIFY(!doc.isOpen());
        doc.close(); // closing a closed document is harmless
    }

    void refusedFileKeepsTheOpenDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not-pdf") << QByteArray("hello world");
        QTest::newRow("four-bytes") << QByteArray("%PDF");
        QTest::newRow("header-only") << QByteArray("%PDF-"); // passes the check, Poppler refuses it
        QTest::newRow("garbage-after-header") << QByteArray("%PDF-1.4\nthis is no pdf at all");
    }

    // A new file must be opened completely before it takes the place of the old one. Comparing
    // name and page count alone would miss a document that was already released, so a page is
    // rendered too.
    void refusedFileKeepsTheOpenDocument()
    {
        QFETCH(QByteArray, bytes);
        const QString bad = path(QStringLiteral("bad.pdf"));
        QVERIFY(TestPdf::writeBytes(bad, bytes));
        MaterialDoc doc;
        QVERIFY(doc.openFile(m_threePages, QString()));
        QVERIFY(!doc.openFile(bad, QString()));
        QVERIFY(doc.isOpen());
        QCOMPARE(doc.fileName(), m_threePages);
        QCOMPARE(doc.pageCount(), 3);
        QImage image;
        QVERIFY(doc.renderPage(2, 50.0f, image));
    }

    void renderSizeFollowsTheZoom_data()
    {
        QTest::addColumn<float>("zoom");
        QTest::newRow("100") << 100.0f;
        QTest::newRow("50") << 50.0f;
        QTest::newRow("137.5") << 137.5f;
    }

    void renderSizeFollowsTheZoom()
    {
        QFETCH(float, zoom);
        MaterialDoc doc;
        QVERIFY(doc.openFile(m_landscape, QString()));
        QImage image;
        QVERIFY(doc.renderPage(1, zoom, image));
        // A fractional size may be rounded either way: at 137.5 the width is 842 * 1.375 =
        // 1157.75, and 1157 as well as 1158 passes.
        QVERIFY(qAbs(image.width() - 842 * zoom / 100) <= 1.0);
        QVERIFY(qAbs(image.height() - 595 * zoom / 100) <= 1.0);
        // Page 2 has its number in large type: the page is not blank.
        QVERIFY(image.pixel(image.width() / 2, image.height() / 2) != 0);
    }

    void renderRefusesPagesAndZoomsOutOfRange()
    {
        MaterialDoc doc;
        // The small image is a marker: if its size is still 3 by 3 after the refusals, renderPage
        // has not touched the caller's image.
        QImage image(3, 3, QImage::Format_RGB32);
        QVERIFY(!doc.renderPage(0, 100.0f, image)); // nothing open
        QVERIFY(doc.openFile(m_threePages, QString()));
        QVERIFY(!doc.renderPage(3, 100.0f, image));
        QVERIFY(!doc.renderPage(-1, 100.0f, image));
        QVERIFY(!doc.renderPage(0, 0.0f, image));
        // A comparison with NaN is false, so a plain test for zoom <= 0 would let it through; it
        // has to be refused explicitly or by a test written the other way round.
        QVERIFY(!doc.renderPage(0, qQNaN(), image));
        QCOMPARE(image.size(), QSize(3, 3)); // left as it was
        // Poppler answers a page too large to render with a one-pixel image: that is no page.
        const QString huge = path(QStringLiteral("huge-page.pdf"));
        QVERIFY(TestPdf::writeWithPageSizes(huge, {QSizeF(200, 100), QSizeF(1e7, 1e7)}));
        // One oversized page does not make the document unusable. It opens with both pages, the
        // first renders at 200 by 100, and the refusal of the second leaves that image in place.
        QVERIFY(doc.openFile(huge, QString()));
        QCOMPARE(doc.pageCount(), 2);
        QVERIFY(doc.renderPage(0, 100.0f, image));
        QCOMPARE(image.size(), QSize(200, 100));
        QVERIFY(!doc.renderPage(1, 100.0f, image));
        QCOMPARE(image.size(), QSize(200, 100));
    }

    // Courseware made to exhaust memory: more pages than any lesson has are refused before their
    // sizes are read; pages of 30000 x 30000 points open, but are never rendered beyond the pixel
    // budget (the board asks for the bounded zoom, and a larger render is refused unallocated).
    void absurdDocumentsStayWithinBounds_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QSizeF>("pageSize");
        QTest::addColumn<bool>("opens");
        // The limit itself is allowed and one page more is not. Both rows take their count from
        // the constant, so they follow it if it changes.
        QTest::newRow("at-the-page-limit") << MaterialDoc::kMaxPageCount << QSizeF(200, 100) << true;
        QTest::newRow("over-the-page-limit") << MaterialDoc::kMaxPageCount + 1 << QSizeF(200, 100) << false;
        QTest::newRow("huge-pages") << 4 << QSizeF(30000, 30000) << true;
    }

    void absurdDocumentsStayWithinBounds()
    {
        QFETCH(int, pages);
        QFETCH(QSizeF, pageSize);
        QFETCH(bool, opens);
        const QString file = path(QStringLiteral("absurd-%1.pdf").arg(QTest::currentDataTag()));
        // The row's name is part of the file name, so the rows do not overwrite each other's
        // documents.
        QVERIFY(TestPdf::writeWithPageSizes(file, QVector<QSizeF>(pages, pageSize)));
        MaterialDoc doc;
        QVERIFY(doc.openFile(m_threePages, QString()));
        MessageCapture logs;
        QCOMPARE(doc.openFile(file, QString()), opens);
        if (!opens) {
            QCOMPARE(doc.fileName(), m_threePages); // the open document stays
            QVERIFY(logs.contains(QStringLiteral("more than %1: refused").arg(MaterialDoc::kMaxPageCount)));
            return;
        }
        QCOMPARE(doc.pageCount(), pages);
        const QPair<float, float> size = doc.pageSize(pages - 1);
        QImage image(3, 3, QImage::Format_RGB32);
        // For the huge pages this is 30000 * 30000 = 900 million pixels, for the small ones 200 *
        // 100 = 20000. The render must succeed exactly when this number fits the budget.
        const double pixelsAt100 = double(size.first) * size.second;
        QCOMPARE(doc.renderPage(pages - 1, 100.0f, image), pixelsAt100 <= MaterialDoc::kMaxRenderPixels);
        // boundedZoom lowers the requested zoom where the page needs it but does not raise it. The
        // render that follows shows that the returned zoom is accepted by renderPage's own check.
        const float zoom = MaterialDoc::boundedZoom(size, 100.0f);
        QVERIFY(zoom <= 100.0f);
        QVERIFY(doc.renderPage(pages - 1, zoom, image));
        // Width and height are multiplied as 64-bit numbers, so that an oversized result could not
        // overflow and look small.
        QVERIFY2(qint64(image.width()) * image.height() <= MaterialDoc::kMaxRenderPixels,
            qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
        QVERIFY(image.width() > 0 && image.height() > 0);
    }

    // The loader reads the document on the shared thread pool: with the pool's only thread held,
    // nothing is read and nothing reported; once it is free the open document arrives on this
    // thread. A newer open replaces an older one.
    void loaderOpensOnAWorker()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // With a single thread, one waiting job is enough to block the pool. The old limit is
        // stored first because the pool is shared by the whole process and is given it back below.
        pool->setMaxThreadCount(1);
        QSemaphore held;
        QSemaphore release;
        // The job uses the two semaphores by reference, so it has to finish before this function
        // returns. It reports that it has started, then waits until the test lets it go.
        pool->start([&] {
            held.release();
            release.acquire();
        });
        // Waits until the job really occupies the thread; without this the loader's work might run
        // first.
        held.acquire();
        MaterialDocLoader loader;
        QSignalSpy opened(&loader, &MaterialDocLoader::signal_opened);
        loader.open(m_threePages);
        // The second open comes while the first cannot have started. One signal is expected for
        // the two calls, and it names the landscape file.
        loader.open(m_landscape);
        QVERIFY(loader.isBusy());
        // The wait runs the event loop, so a signal sent too early would be delivered and counted
        // here.
        QTest::qWait(50);
        QCOMPARE(opened.count(), 0);
        release.release();
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
        pool->setMaxThreadCount(threads);
        QCOMPARE(opened.first().at(0).toString(), m_landscape);
        QVERIFY(opened.first().at(1).toBool());
        // The caller becomes the owner of the document. Its two pages confirm that it is the newer
        // file, and the loader is no longer busy.
        std::unique_ptr<MaterialDoc> doc = loader.takeDocument();
        QVERIFY(doc && doc->isOpen());
        QCOMPARE(doc->pageCount(), 2);
        QVERIFY(!loader.isBusy());

        // A failed open is reported by the same signal with false as its second argument, and
        // there is then no document to take.
        loader.open(path(QStringLiteral("missing.pdf")));
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, 10000);
        QVERIFY(!opened.last().at(1).toBool());
        QVERIFY(!loader.takeDocument());
    }

    void cacheRendersInTheBackgroundAndPreparesNeighbours()
    {
        PageRenderCache cache;
        QSignalSpy rendered(&cache, &PageRenderCache::signal_pageRendered);
        cache.setDocument(m_threePages, 3);
        QImage image;
        // Looking up a page that is not cached returns false at once; the drawing is started by
        // request.
        QVERIFY(!cache.image(1, 50.0f, image));
        cache.request(1, 50.0f);
        QTRY_VERIFY_WITH_TIMEOUT(cache.contains(1, 50.0f), 10000);
        QVERIFY(cache.image(1, 50.0f, image));
        QCOMPARE(image.width(), qRound(595 * 0.5));
        // Neighbours of page 1 are pages 0 and 2. The three signals counted below mean that page
        // 1, already cached, was not drawn again.
        cache.prefetchAround(1, 50.0f);
        QTRY_VERIFY_WITH_TIMEOUT(cache.contains(0, 50.0f) && cache.contains(2, 50.0f), 10000);
        // The zoom is part of what identifies an image, so a page drawn at 50 does not answer for
        // 60.
        QVERIFY(!cache.contains(1, 60.0f));
        QCOMPARE(rendered.count(), 3);

        cache.request(3, 50.0f); // no such page: nothing happens
        cache.request(-1, 50.0f);
        // A smaller capacity takes effect at once: of the three cached pages two remain.
        cache.setCapacity(2);
        QCOMPARE(cache.cachedCount(), 2);
    }

    void cacheForgetsTheOldDocument()
    {
        PageRenderCache cache;
        QSignalSpy rendered(&cache, &PageRenderCache::signal_pageRendered);
        cache.setDocument(m_threePages, 3);
        // Both documents are asked for the same page at the same zoom. A late result for the old
        // one would fit the new request by its numbers, so the cache must tell the documents apart
        // by something else.
        cache.request(0, 40.0f);
        cache.setDocument(m_landscape, 2); // the render under way for the old one is dropped
        cache.request(0, 40.0f);
        QTRY_VERIFY_WITH_TIMEOUT(cache.contains(0, 40.0f), 10000);
        QImage image;
        QVERIFY(cache.image(0, 40.0f, image));
        QVERIFY(image.width() > image.height()); // the landscape page
        // Exactly one signal is expected: the dropped render is neither stored nor reported.
        QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 1, 2000);

        // An empty path with zero pages detaches the document. The cache is emptied at once, and a
        // later request finds no page to draw.
        cache.setDocument(QString(), 0);
        QCOMPARE(cache.cachedCount(), 0);
        cache.request(0, 40.0f);
        QCOMPARE(cache.cachedCount(), 0);
    }

    void failedRenderIsReported()
    {
        const QString huge = path(QStringLiteral("huge-page-2.pdf"));
        QVERIFY(TestPdf::writeWithPageSizes(huge, {QSizeF(200, 100), QSizeF(1e7, 1e7)}));
        PageRenderCache cache;
        QSignalSpy rendered(&cache, &PageRenderCache::signal_pageRendered);
        cache.setDocument(huge, 2);
        // The second page measures 10 million points a side, which renderPage refuses. The signal
        // still comes, so a waiting caller learns of the failure, but nothing is cached.
        cache.request(1, 100.0f);
        QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 1, 10000);
        QCOMPARE(rendered.first().at(2).toBool(), false);
        QVERIFY(!cache.contains(1, 100.0f));
    }
};

QTEST_MAIN(TestMaterialDoc)
#include "test_materialdoc.moc"
