/*
 * Checks the whiteboard's drawing model on in-memory images, with no board widget. Points are
 * stored on a page grid of 0 to 10000 and turned back into pixels for painting, and most painting
 * checks look for pixels that are no longer white. The store cases follow units through undo,
 * erase and clearing by owner and page, and the canvas cases compare a picture kept between
 * renders with one painted from nothing out of the same store. The rest covers reading pages from
 * messages and breaking text into lines. Each case builds its own objects, so none depends on
 * another having run.
 */
#include "biz/whiteboard/drawpagestore.h"
#include "biz/whiteboard/drawunit.h"
#include "biz/whiteboard/pagecanvas.h"
#include "biz/whiteboard/wbmessagecodec.h"
#include "session/textlinebreaker.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <climits>

namespace {
// A stroke of the given page-unit points.
DrawCurveUnit* stroke(const QString& owner, const QVector<QPoint>& points)
{
    // The points go in as given, without the pixel conversion setStart and setEnd make, so a test
    // can compare them exactly. The unit is allocated here and each caller hands it straight to a
    // store.
    auto* unit = new DrawCurveUnit(3, Qt::red, owner);
    for (const QPoint& point : points)
        unit->appendRawPoint(point);
    return unit;
}

QImage blank(int w = 200, int h = 200)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be filled before pixels are compared with
    // white.
    image.fill(Qt::white);
    return image;
}

int nonWhitePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // pixel() includes alpha, and qRgb gives an opaque colour, so only fully opaque white
            // counts as unpainted. Faint edge pixels count as painted.
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++count;
        }
    }
    return count;
}

// The rows that hold painted pixels: {first, last}, or {-1, -1}.
QPair<int, int> paintedRows(const QImage& image)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                // The first painted row is kept while the last is overwritten by each later one,
                // so paint in rows 40 to 99 gives {40, 99}. One painted pixel settles a row, hence
                // the break.
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}
} // namespace

// The drawing model (units in page units, their painting), the per-page store with undo and erase,
// and the text box's line breaking.
class TestWhiteboardModel : public QObject
{
    Q_OBJECT
private slots:
    void pixelPointsAreClampedToThePageAndConverted_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QPoint>("stored");
        // image 400 x 300
        QTest::newRow("top-left") << QPoint(0, 0) << QPoint(0, 0);
        // The far edge, one past the last pixel, is still accepted and gives exactly 10000.
        QTest::newRow("bottom-right-edge") << QPoint(400, 300) << QPoint(10000, 10000);
        QTest::newRow("one-beyond-is-clamped") << QPoint(401, 301) << QPoint(10000, 10000);
        QTest::newRow("far-beyond") << QPoint(65535, 99999) << QPoint(10000, 10000);
        // Each axis is clamped by itself: x is raised to 0 while y stays 150 of 300, which is
        // 5000.
        QTest::newRow("negative-x") << QPoint(-7, 150) << QPoint(0, 5000);
        QTest::newRow("truncated") << QPoint(1, 1) << QPoint(25, 33); // 1/400*10000 = 25, 1/300*10000 = 33.3
    }

    void pixelPointsAreClampedToThePageAndConverted()
    {
        QFETCH(QPoint, pixel);
        QFETCH(QPoint, stored);
        DrawCurveUnit unit(3, Qt::red, QStringLiteral("u"));
        // Strokes and text boxes are given the same pixel and must store the same point, so both
        // follow one conversion rule.
        unit.setStart(pixel.x(), pixel.y(), 400, 300);
        QCOMPARE(unit.points().first(), stored);
        TextUnit text(Qt::red, QStringLiteral("u"), QString());
        text.setRect(QRect(pixel, QSize(1, 1)), 400, 300);
        QCOMPARE(text.rect().topLeft(), stored);
    }

    void storedPointsResolveToPixels_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QPoint>("pixel");
        // image 400 x 300 at offset (10, 20)
        QTest::newRow("origin") << QPoint(0, 0) << QPoint(10, 20);
        QTest::newRow("page-corner") << QPoint(10000, 10000) << QPoint(410, 320);
        // 5000 of 10000 is half the image, 200 and 150 pixels, and the offset (10, 20) makes it
        // (210, 170).
        QTest::newRow("middle") << QPoint(5000, 5000) << QPoint(210, 170);
        // One coordinate above 10000 makes the whole point count as pixels, with just the offset
        // added. As a page unit y = 5 would round down to 0 and give 20, but here it gives 25.
        QTest::newRow("above-10000-is-pixels") << QPoint(10001, 5) << QPoint(10011, 25);
        QTest::newRow("unpacked-minus-one") << QPoint(65535, 65535) << QPoint(65545, 65555);
        // Negative units are not clamped on the way out: -2500 of 400 pixels is -100, and the
        // offset makes it -90.
        QTest::newRow("negative-unit") << QPoint(-2500, 0) << QPoint(-90, 20);
    }

    void storedPointsResolveToPixels()
    {
        QFETCH(QPoint, stored);
        QFETCH(QPoint, pixel);
        QCOMPARE(DrawLayer::resolvePoint(stored, 10, 20, 400, 300), pixel);
    }

    void strokeNeedsTwoPointsAndSetStartStartsOver()
    {
        DrawCurveUnit unit(3, Qt::red, QStringLiteral("u"));
        // The start alone leaves one point in the stroke, which is not valid and must paint
        // nothing.
        unit.setStart(10, 10, 100, 100);
        QVERIFY(!unit.isValid());
        QImage image = blank();
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            unit.paint(painter, 0, 0, 200, 200);
        }
        QCOMPARE(nonWhitePixels(image), 0);

        unit.setEnd(10, 10, 100, 100); // a click: two equal points, a dot
        QVERIFY(unit.isValid());
        {
            QPainter painter(&image);
            unit.paint(painter, 0, 0, 200, 200);
        }
        // Pixel 10 of 100 is stored as 1000, which on the 200-pixel image is 20, so the dot lies
        // around (20, 20).
        QVERIFY(nonWhitePixels(image) > 0);
        QCOMPARE(image.pixelColor(20, 20).red(), 255);

        // Starting again drops both points of the finished stroke, leaving just 50 of 100 as 5000.
        unit.setStart(50, 50, 100, 100);
        QCOMPARE(unit.points(), QVector<QPoint> {QPoint(5000, 5000)});
    }

    void newTextUnitIsBoldAndUpright()
    {
        TextUnit text(Qt::blue, QStringLiteral("u"), QStringLiteral("Sans"));
        // 75 is QFont::Bold on the scale of 0 to 99, and 0 is QFont::StyleNormal.
        QCOMPARE(text.weight(), 75);
        QCOMPARE(text.style(), 0);
        // These corners make a QRect of zero width and height, so a text unit whose box was never
        // set has nothing to fill.
        QCOMPARE(text.rect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
        // With a page height the pixel size is turned into page units: 14 of 700 is 200 of 10000.
        text.setFontSize(14, 700);
        QCOMPARE(text.fontSize(), 200);
    }

    void fittedPointSize_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fitted");
        // The rows follow start * height / (spacing * lines), rounded down: 12 * 40 / 20 is 24,
        // and 10 * 40 / 30 is 13.
        QTest::newRow("box-of-one-line") << 12 << 20 << 1 << 20 << 12;
        QTest::newRow("twice-as-high") << 12 << 20 << 1 << 40 << 24;
        QTest::newRow("three-lines") << 12 << 20 << 3 << 60 << 12;
        QTest::newRow("truncated") << 10 << 30 << 1 << 40 << 13;
        QTest::newRow("empty-box") << 12 << 20 << 1 << 0 << 0;
        // A line spacing of 0 must give 0 and not reach the division.
        QTest::newRow("no-metrics") << 12 << 0 << 1 << 20 << 0;
    }

    void fittedPointSize()
    {
        QFETCH(int, start);
        QFETCH(int, spacing);
        QFETCH(int, lines);
        QFETCH(int, height);
        QFETCH(int, fitted);
        QCOMPARE(TextUnit::fittedPointSize(start, spacing, lines, height), fitted);
    }

    void textFillsItsBoxHeightWhateverTheStoredSize()
    {
        // Three lines (the middle one empty) fill the box from its top to about its bottom, and a
        // stored size of 0 still paints: it only seeds the metrics.
        for (int storedSize : {0, 150, 900}) {
            TextUnit text(Qt::black, QStringLiteral("u"), QString());
            text.setText(QStringLiteral("Ab\n\nAb"));
            text.setFontSize(storedSize);
            // Without an image size the rectangle is taken as page units, unlike the call that
            // also passes a width and height.
            text.setRect(QRect(QPoint(1000, 2000), QPoint(6000, 5000))); // y 40..100 on a 200-high image
            QImage image = blank();
            {
                QPainter painter(&image);
                text.paint(painter, 0, 0, 200, 200);
            }
            const QPair<int, int> rows = paintedRows(image);
            // The glyphs start a little below the top of the box at 40, by an amount that depends
            // on the font, so a range is tested and not one row.
            QVERIFY2(rows.first >= 38 && rows.first < 55, qPrintable(QString::number(rows.first)));
            // Three lines share 60 pixels, 20 each, so the third begins near 80. Paint below 80
            // therefore shows that the empty middle line kept its height.
            QVERIFY2(rows.second > 80 && rows.second <= 104, qPrintable(QString::number(rows.second)));
        }
    }

    void degenerateTextBoxIsNotDrawn_data()
    {
        QTest::addColumn<QRect>("corners");
        QTest::newRow("unset") << QRect(QPoint(0, 0), QPoint(-1, -1));
        // QRect counts both corners as inside, so the width here is 4000 - 5000 + 1 = -999. The
        // next row has a negative height in the same way.
        QTest::newRow("right-before-left") << QRect(QPoint(5000, 1000), QPoint(4000, 3000));
        QTest::newRow("bottom-above-top") << QRect(QPoint(1000, 5000), QPoint(4000, 3000));
    }

    void degenerateTextBoxIsNotDrawn()
    {
        QFETCH(QRect, corners);
        TextUnit text(Qt::black, QStringLiteral("u"), QString());
        // Text and size are both set, so the box is the one thing that can keep the image white.
        text.setText(QStringLiteral("text"));
        text.setFontSize(500);
        text.setRect(corners);
        QImage image = blank();
        {
            QPainter painter(&image);
            text.paint(painter, 0, 0, 200, 200);
        }
        QCOMPARE(nonWhitePixels(image), 0);
    }

    void storeUndoOwnTakesTheNewestOwnUnit()
    {
        DrawPageStore store;
        store.add(0, stroke("me", {{1, 1}, {2, 2}}));
        store.add(0, stroke("other", {{3, 3}, {4, 4}}));
        store.add(0, stroke("me", {{5, 5}, {6, 6}}));
        store.add(0, stroke("other", {{7, 7}, {8, 8}}));
        // The newest unit belongs to "other", so the undo has to pass over it and take the third
        // one.
        QVERIFY(store.undoOwn(0, "me"));
        QCOMPARE(store.unitCount(0), 3);
        // The cast is not checked at run time. It holds because this store was given nothing but
        // strokes.
        QCOMPARE(static_cast<DrawUnit*>(store.units(0).at(1))->points().first(), QPoint(3, 3));
        QVERIFY(store.undoOwn(0, "me"));
        // With no own unit left, or on a page that was never drawn on, undo returns false and
        // changes nothing.
        QVERIFY(!store.undoOwn(0, "me"));
        QVERIFY(!store.undoOwn(5, "me"));
        QCOMPARE(store.unitCount(0), 2);
    }

    void storeRemoteUndoTakesTheSendersSplitStrokeOnly()
    {
        // Sender s1's stroke went as three pieces, each starting where the one before ended; s2
        // drew before and after it, and the local user too.
        DrawPageStore store;
        store.add(0, stroke("s2", {{9, 9}, {10, 10}}));
        store.add(0, stroke("s1", {{1, 1}, {2, 2}}));
        // This stroke starts at (2, 2), where two of s1's pieces meet, so matching points are not
        // enough and the owner must be compared too.
        store.add(0, stroke("me", {{2, 2}, {40, 40}}));
        store.add(0, stroke("s1", {{2, 2}, {3, 3}}));
        store.add(0, new TextUnit(Qt::red, "s1", QString()));
        store.add(0, stroke("s1", {{3, 3}, {4, 4}}));
        store.add(0, stroke("s2", {{4, 4}, {5, 5}}));
        // From s1's newest piece, starting at (3, 3), the undo goes back to the piece ending
        // there, then to the one ending at (2, 2). Other owners' strokes and s1's own text in
        // between do not break the chain.
        QCOMPARE(store.undoRemote(0, "me", "s1"), 3);
        QCOMPARE(store.unitCount(0), 4);
        QStringList owners;
        for (const DrawLayer* unit : store.units(0))
            owners << unit->uid();
        QCOMPARE(owners, (QStringList {"s2", "me", "s1", "s2"})); // the text stays, it was older
        QCOMPARE(store.undoRemote(0, "me", "s1"), 1); // now the text
        QCOMPARE(store.undoRemote(0, "me", "s1"), 0);
        // An empty sender, or a sender equal to the local user, removes nothing, although a stroke
        // of "me" is still on the page.
        QCOMPARE(store.undoRemote(0, "me", QString()), 0);
        QCOMPARE(store.undoRemote(0, "me", "me"), 0);
        QCOMPARE(store.unitCount(0), 3);
    }

    void storeEraseAndClear()
    {
        DrawPageStore store;
        store.add(1, stroke("a", {{1, 1}, {2, 2}}));
        store.add(1, stroke("b", {{1, 1}, {2, 2}}));
        store.add(1, stroke("a", {{1, 1}, {2, 2}}));
        store.add(2, stroke("a", {{1, 1}, {2, 2}}));
        // Adding null must not disturb the later calls that list and clear this page.
        store.add(2, nullptr);
        store.removeUserUnits("A", 1); // exact comparison
        QCOMPARE(store.unitCount(1), 3);
        // The two units of "a" lie on either side of b's, so removal has to go through the whole
        // page and keep the rest in place.
        store.removeUserUnits("a", 1);
        QCOMPARE(store.unitCount(1), 1);
        QCOMPARE(store.units(1).first()->uid(), QStringLiteral("b"));
        store.removeUserUnits("b", 1);
        // A page that loses its last unit is no longer listed, even though it was emptied by
        // erasing and not by clearPage.
        QCOMPARE(store.pages(), QList<int> {2});
        store.clearPage(2);
        QVERIFY(store.pages().isEmpty());
    }

    // Pages with few drawings paint them onto the picture; pages with many keep them on a picture
    // of their own. Either way the kept picture must equal one painted anew.
    void canvasGrowsByNewDrawingsAsIfPaintedAnew_data()
    {
        QTest::addColumn<int>("earlier");
        QTest::newRow("few-drawings") << 0;
        QTest::newRow("many-drawings") << PageCanvas::kLayeredFrom;
        // The first render then sees kLayeredFrom - 1 drawings and the second kLayeredFrom, so the
        // kept canvas has to change its way of painting between the two.
        QTest::newRow("crossing-to-many") << PageCanvas::kLayeredFrom - 2;
    }

    void canvasGrowsByNewDrawingsAsIfPaintedAnew()
    {
        QFETCH(int, earlier);
        QImage page(120, 160, QImage::Format_RGB32);
        page.fill(Qt::white);
        DrawPageStore store;
        for (int i = 0; i < earlier; ++i)
            store.add(0, stroke("e", {{100 * i, 500}, {100 * i + 300, 9500}}));
        store.add(0, stroke("a", {{1000, 1000}, {9000, 9000}}));
        // This canvas lives through the whole case, so each render can build on what the earlier
        // ones left in it.
        PageCanvas kept;
        const auto render = [&](PageCanvas& canvas, const QPoint& offset = QPoint(40, 20), int index = 0) {
            return canvas.render(QSize(200, 200), 1.0, 96, Qt::darkGray, page, offset, index, store);
        };
        // A canvas made for one call has nothing kept, which makes its picture the reference for
        // the current store.
        const auto fresh = [&] {
            PageCanvas canvas;
            return render(canvas);
        };
        QCOMPARE(render(kept), fresh());
        store.add(0, stroke("b", {{9000, 1000}, {1000, 9000}}));
        store.add(1, stroke("b", {{5000, 0}, {5000, 10000}})); // another page: not on this picture
        QCOMPARE(render(kept), fresh());
        store.add(0, stroke("b", {{2000, 8000}, {3000, 8500}}));
        auto* text = new TextUnit(Qt::blue, "c", QString());
        text->setText("Hi");
        text->setFontSize(800);
        text->setRect(QRect(QPoint(2000, 4000), QPoint(8000, 6000)));
        // A stroke and a text are added before the next render, so the canvas must take in several
        // new units at once, and of both kinds.
        store.add(0, text);
        QCOMPARE(render(kept), fresh());
        // A turn to another page and back.
        render(kept, QPoint(40, 20), 1);
        // Added while page 1 was the last one shown, so the canvas has to notice it on the way
        // back to page 0.
        store.add(0, stroke("d", {{500, 500}, {600, 9000}}));
        QCOMPARE(render(kept), fresh());
        // The newest unit of "b" is the short stroke lying under the text and d's stroke. Removing
        // it cannot be done by painting more on the kept picture.
        QVERIFY(store.undoOwn(0, "b"));
        QCOMPARE(render(kept), fresh());
        store.clearPage(1); // drawings leaving another page leave this one's picture alone
        QCOMPARE(render(kept), fresh());
        // Scrolled: the page and its drawings move together.
        const QImage moved = render(kept, QPoint(10, 5));
        // At offset (10, 5) the page covers x 10 to 129, so x = 5 is background. Pixel (12, 7)
        // lies just inside the page, though at the earlier offset (40, 20) it was outside.
        QCOMPARE(moved.pixelColor(5, 150), QColor(Qt::darkGray));
        QCOMPARE(moved.pixelColor(12, 7), QColor(Qt::white));
        PageCanvas scrolled;
        QCOMPARE(moved, render(scrolled, QPoint(10, 5)));
    }

    // The pictures of drawings are kept for the pages shown last, and only for pages with many.
    void canvasKeepsDrawingsOfRecentBusyPagesOnly()
    {
        QImage page(120, 160, QImage::Format_RGB32);
        page.fill(Qt::white);
        DrawPageStore store;
        // Two busy pages more than are kept, so pages 0 and 1 have to be dropped.
        const int busyPages = PageCanvas::kKeptLayers + 2;
        for (int index = 0; index < busyPages; ++index) {
            for (int i = 0; i < PageCanvas::kLayeredFrom; ++i)
                store.add(index, stroke("e", {{100 * i, 500}, {100 * i + 300, 9500}}));
        }
        // One page with a single drawing, shown last. It must neither get a picture of its own nor
        // push a busy page out.
        store.add(busyPages, stroke("e", {{100, 500}, {300, 9500}}));
        PageCanvas canvas;
        for (int index = 0; index <= busyPages; ++index)
            canvas.render(QSize(200, 200), 1.0, 96, Qt::darkGray, page, QPoint(40, 20), index, store);
        QList<int> expected;
        // The list runs from the page shown longest ago to the newest and always starts at page 2
        // here, since busyPages is kKeptLayers + 2.
        for (int index = busyPages - PageCanvas::kKeptLayers; index < busyPages; ++index)
            expected.append(index);
        QCOMPARE(canvas.layeredPages(), expected);
        // Showing the oldest kept page again moves it to the end, so the order follows the last
        // use and not the first.
        canvas.render(QSize(200, 200), 1.0, 96, Qt::darkGray, page, QPoint(40, 20), expected.first(), store);
        QCOMPARE(canvas.layeredPages().last(), expected.first());
        canvas.invalidate();
        QVERIFY(canvas.layeredPages().isEmpty());
    }

    void codecRejectsPagesBelowOneBeforeComputingTheIndex_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("accepted");
        // The index is the page minus one, which would overflow for INT_MIN, so the test for pages
        // below one has to come before the subtraction.
        QTest::newRow("smallest-int") << INT_MIN << false;
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("first") << 1 << true;
        QTest::newRow("largest-int") << INT_MAX << true; // the board checks the document's range
    }

    void codecRejectsPagesBelowOneBeforeComputingTheIndex()
    {
        QFETCH(int, page);
        QFETCH(bool, accepted);
        DrawObjectDetail detail;
        // The other fields hold values the codec accepts, so the page alone decides the result.
        detail.version = 1;
        detail.element.page = page;
        detail.element.type = 1;
        detail.element.size = 3;
        detail.element.ptArray = {0, 1};
        DrawUnitData draw;
        // A stroke travels as JSON text inside the message, while the text data below is passed as
        // a plain struct. Both readers must apply the same page rule.
        draw.objectdetail = toJsonString(detail);
        WbStroke stroke;
        QCOMPARE(WbMessageCodec::readStroke(draw, stroke), accepted);
        WBTextData textData;
        textData.page = page;
        textData.rect = {0, 1};
        WbText text;
        QCOMPARE(WbMessageCodec::readText(textData, text), accepted);
        // The index has a meaning only after a successful read: page 1 gives 0 and INT_MAX gives
        // 2147483646.
        if (accepted)
            QCOMPARE(text.pageIndex, page - 1);
    }

    void undoPageThatIsNoNumberIsNotRead()
    {
        // 7 is a marker: a failed read must leave the caller's value as it was.
        int page = 7;
        QVERIFY(!WbMessageCodec::readUndoPage(QStringLiteral("abc"), page));
        QVERIFY(!WbMessageCodec::readUndoPage(QString(), page));
        QCOMPARE(page, 7);
        // The page comes out as written, 2 for "2", and is not reduced to an index as readText
        // does.
        QVERIFY(WbMessageCodec::readUndoPage(QStringLiteral("2"), page));
        QCOMPARE(page, 2);
    }

    void lineBreakingNeverMakesEmptyPiecesAndEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns"); // box width in average characters beside the reserve
        QTest::newRow("fits") << "abc" << 10;
        QTest::newRow("one-long-line") << "abcdefghijklmnopqrstuvwxyz" << 6;
        QTest::newRow("two-long-lines") << "abcdefghijklmnop\nqrstuvwxyzabcdef" << 5;
        // With 0 columns there is no room beside the reserve, so not even one character fits.
        // Breaking must still come to an end.
        QTest::newRow("narrower-than-a-character") << "WWWW" << 0;
        QTest::newRow("single-wide-character") << "W" << 0;
        QTest::newRow("empty-lines-kept") << "abcdefghij\n\nabcdefghij" << 4;
    }

    void lineBreakingNeverMakesEmptyPiecesAndEnds()
    {
        QFETCH(QString, text);
        QFETCH(int, columns);
        const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 14));
        const int reserve = 22 + metrics.averageCharWidth();
        // The width is the reserve plus the columns, so the text itself gets columns *
        // averageCharWidth pixels.
        const TextLineBreaker breaker(metrics, reserve + columns * metrics.averageCharWidth(), reserve);
        QStringList lines = text.split(QLatin1Char('\n'));
        const int before = lines.size();
        // breakLines changes the list in place and returns how many lines it added, which must
        // match the growth in size.
        const int added = breaker.breakLines(lines);
        QCOMPARE(lines.size(), before + added);
        QCOMPARE(lines.join(QString()), QString(text).remove(QLatin1Char('\n'))); // nothing lost, order kept
        const QStringList original = text.split(QLatin1Char('\n'));
        for (const QString& line : qAsConst(lines)) {
            // An empty piece is allowed only where the text had an empty line of its own. A single
            // character may be wider than the box because it cannot be split further.
            if (line.isEmpty())
                QVERIFY(original.contains(QString())); // only the user's own empty lines
            else
                QVERIFY2(line.size() == 1 || breaker.fits(line), qPrintable(line));
        }
    }

    void cursorFollowsInsertedBreaks()
    {
        // The inserted break makes the text 8 characters long, so the old end at 7 becomes 8. A
        // break exactly at the cursor also pushes it on, from 6 to 7, in front of the "g".
        QCOMPARE(
            TextLineBreaker::mapPosition("abcdefg", "abcdef\ng", 7), 8); // typing at the end stays at the end
        QCOMPARE(
            TextLineBreaker::mapPosition("abcdefg", "abcdef\ng", 6), 7); // a break at the cursor: after it
        // Both breaks come after position 2, so the cursor does not move.
        QCOMPARE(TextLineBreaker::mapPosition("abcdefg", "abc\ndef\ng", 2), 2);
        // The first newline is in both texts and does not count as inserted, so the cursor before
        // "c" stays at 3.
        QCOMPARE(TextLineBreaker::mapPosition("ab\ncdefg", "ab\ncdef\ng", 3), 3);
    }
};

// The application object this macro creates is needed for the font metrics and for painting text.
QTEST_MAIN(TestWhiteboardModel)
#include "test_whiteboardmodel.moc"
