/*
 * Pins down the whiteboard's message format and undo rules. Colours, points and rectangles are
 * packed into numbers, pixels are converted to page units that reach 10000 at the image edge, and
 * strokes and text boxes travel to messages and back. Many expectations are fixed numbers and not
 * just round trips, so a change made alike to packing and unpacking still fails. Pages count from
 * 0 in WbStroke and WbText but from 1 in their messages. The tests share no state and can run in
 * any order.
 */
#include "biz/whiteboard/wbcoordinates.h"
#include "biz/whiteboard/wbmessagecodec.h"
#include "biz/whiteboard/wbpacking.h"
#include "biz/whiteboard/wbundochain.h"
#include "mgr/message/messageentity.h"

#include <QtTest>
#include <limits>

namespace {
// x grows by 10 with each point, so no two points are equal and a point lost or doubled by
// splitting shows up. zigzag(3) gives (0,100), (10,5000), (20,100).
QVector<QPoint> zigzag(int count)
{
    QVector<QPoint> points;
    for (int i = 0; i < count; ++i)
        points.append(QPoint(i * 10, (i % 2) ? 5000 : 100));
    return points;
}
} // namespace

class TestWhiteboardCodec : public QObject
{
    Q_OBJECT
private slots:
    // The packed value holds alpha in the top byte, then blue, green and red in the lowest. For
    // (245, 67, 48) that is 255 * 2^24 + 48 * 65536 + 67 * 256 + 245 = 4281353205.
    void colourPacking_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("packed");
        QTest::newRow("white") << QColor(255, 255, 255) << 4294967295.0;
        QTest::newRow("black") << QColor(0, 0, 0) << 4278190080.0;
        QTest::newRow("palette-red") << QColor(245, 67, 48) << 4281353205.0;
        QTest::newRow("translucent-blue") << QColor(0, 0, 255, 128) << 2164195328.0;
    }

    void colourPacking()
    {
        QFETCH(QColor, color);
        QFETCH(double, packed);
        QCOMPARE(WbPacking::packColor(color), packed);
        // The way back must restore alpha too, which the translucent row checks with 128.
        QCOMPARE(WbPacking::unpackColor(packed), color);
    }

    // A received colour is truncated to a 64-bit integer of which the low 32 bits count; 0 (also
    // what a missing or unreadable colour reads as) paints opaque blue, not the red of the pen.
    void receivedColoursReadTheLow32Bits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QColor>("color");
        const QColor opaqueBlue(0, 0, 255, 255);
        QTest::newRow("zero") << 0.0 << opaqueBlue;
        QTest::newRow("fraction-below-one") << 0.75 << opaqueBlue;
        QTest::newRow("exactly-2^32") << 4294967296.0 << opaqueBlue;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << opaqueBlue;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << opaqueBlue;
        QTest::newRow("beyond-64-bits") << 1e30 << opaqueBlue;
        // All low 32 bits of -1 are set, which reads as opaque white.
        QTest::newRow("negative-one") << -1.0 << QColor(255, 255, 255, 255);
        // Red is 255 * 2^24 + 255 = 4278190335. The added 2^32 lies above the low 32 bits and
        // drops out.
        QTest::newRow("2^32-plus-red") << 4294967296.0 + 4278190335.0 << QColor(255, 0, 0, 255);
        QTest::newRow("fraction-truncated") << 4278190335.9 << QColor(255, 0, 0, 255);
    }

    void receivedColoursReadTheLow32Bits()
    {
        QFETCH(double, value);
        QFETCH(QColor, color);
        QCOMPARE(WbPacking::unpackColor(value), color);
        // The pen's default is a separate constant, so a received 0 must not fall back to it.
        QCOMPARE(WbPacking::defaultPenColor(), QColor(255, 0, 0));
    }

    // The whole receiving path: a stroke whose colour is 0 is read as an opaque blue stroke.
    void aStrokeOfColourZeroIsOpaqueBlue()
    {
        DrawUnitData data;
        data.objectdetail = QStringLiteral(
            "{\"element\":{\"color\":0,\"page\":1,\"ptArray\":[131073000,163841500],\"size\":3,"
            "\"type\":1},\"version\":1}");
        WbStroke stroke;
        QVERIFY(WbMessageCodec::readStroke(data, stroke));
        QCOMPARE(stroke.color, QColor(0, 0, 255, 255));
    }

    // x takes the low 16 bits and y the high 16: (1000, 2000) is 2000 * 65536 + 1000 = 131073000.
    // Each coordinate therefore has room for 0 to 65535.
    void pointPacking_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("packed");
        QTest::newRow("first-example-point") << QPoint(1000, 2000) << 131073000;
        QTest::newRow("page-corner") << QPoint(10000, 10000) << 655370000;
        QTest::newRow("origin") << QPoint(0, 0) << 0;
        // A y above 32767 sets the sign bit and makes the packed int negative. Unpacking has to
        // read both halves as unsigned, or 40000 and 50000 would come back negative.
        QTest::newRow("pixels-above-32767") << QPoint(40000, 50000) << int(0xC3509C40u);
        QTest::newRow("top-half-max") << QPoint(65535, 65535) << -1;
    }

    void pointPacking()
    {
        QFETCH(QPoint, point);
        QFETCH(int, packed);
        QCOMPARE(WbPacking::packPoint(point), packed);
        QCOMPARE(WbPacking::unpackPoint(packed), point);
    }

    void rectanglePacking()
    {
        // The rectangle is built from its two corners, both beyond 32767 in x, so it also covers
        // the unsigned reading.
        const QRect pixels(QPoint(33000, 12), QPoint(40000, 36000)); // a box beyond the image: pixels
        QRect back;
        QVERIFY(WbPacking::unpackRect(WbPacking::packRect(pixels), back));
        QCOMPARE(back, pixels);

        // Has to stand before the call that logs; the test also fails if the message never comes.
        QTest::ignoreMessage(QtCriticalMsg, "receive WBTextData is wrong, rect point is less than 2.");
        QVERIFY(!WbPacking::unpackRect({5}, back));
        // A failed read leaves the caller's rectangle as it was.
        QCOMPARE(back, pixels);
    }

    // The image is 800 by 600, and a coordinate becomes pixel * 10000 / size, cut toward zero: x 1
    // gives 12.5, so 12, and y 599 gives 9983.3, so 9983.
    void coordinateConversion_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("edge-is-10000") << QPoint(800, 600) << QPoint(10000, 10000);
        // The point is kept or converted as a whole: x 801 is past the width, so y stays 10 and
        // does not become 166.
        QTest::newRow("one-beyond-stays-pixels") << QPoint(801, 10) << QPoint(801, 10);
        QTest::newRow("truncated") << QPoint(1, 599) << QPoint(12, 9983);
        QTest::newRow("negative-x-converted") << QPoint(-8, 0) << QPoint(-100, 0);
    }

    void coordinateConversion()
    {
        QFETCH(QPoint, pixel);
        QTEST(WbCoordinates::toPageUnits(pixel.x(), pixel.y(), 800, 600), "expected");
    }

    // An image size of 0 cannot be divided by, so points stay in pixels and the font size is 0.
    void conversionWithoutImageSizeKeepsPixels()
    {
        QCOMPARE(WbCoordinates::toPageUnits(5, 5, 0, 0), QPoint(5, 5));
        QCOMPARE(WbMessageCodec::textFontSize(100, 0), 0);
    }

    // The top left corner converts, 750 * 10000 / 800 = 9375. The bottom right one stays in pixels
    // with both coordinates, so its y is 59 and not 983, and one rectangle can mix both units.
    void textBoxRectangleCornersConvertOnTheirOwn()
    {
        // 100 px wide from x 750 in an 800 px image: the right edge (849) lies beyond the image.
        QCOMPARE(WbCoordinates::toPageUnits(QRect(750, 0, 100, 60), 800, 600),
            QRect(QPoint(9375, 0), QPoint(849, 59)));
    }

    // The rows fit a size of 14 scaled by the zoom, cut to a whole number and then multiplied by
    // 10000 / imageHeight. At 110% that is 15.4, cut to 15, which gives 150; cutting only at the
    // end would give 154.
    void textFontSize_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("imageHeight");
        QTest::addColumn<int>("fontSize");
        QTest::newRow("100%") << 100 << 1000 << 140;
        QTest::newRow("150%") << 150 << 1000 << 210;
        QTest::newRow("110%-truncates-point-size") << 110 << 1000 << 150;
    }

    void textFontSize()
    {
        QFETCH(int, zoom);
        QFETCH(int, imageHeight);
        QTEST(WbMessageCodec::textFontSize(zoom, imageHeight), "fontSize");
    }

    // Compares the JSON text character by character, so key order, missing spaces and the colour
    // written as a plain integer all count. pageIndex 0 appears as page 1.
    void workedStrokeExample()
    {
        WbStroke stroke;
        stroke.pageIndex = 0;
        stroke.penWidth = 3;
        stroke.color = QColor(245, 67, 48);
        stroke.points = {QPoint(1000, 2000), QPoint(1500, 2500), QPoint(2000, 2600)};
        const QVector<DrawUnitData> pieces = WbMessageCodec::splitStroke(stroke, "7788", "m1");
        QCOMPARE(pieces.size(), 1);
        QCOMPARE(pieces.at(0).objectdetail,
            QStringLiteral("{\"element\":{\"color\":4281353205,\"page\":1,\"ptArray\":[131073000,163841500,"
                           "170395600],\"size\":3,\"type\":1},\"version\":1}"));
        // objectdetail is itself JSON carried as a string, which is why its quotes are escaped
        // inside the outer object.
        QCOMPARE(compactJsonText(toJsonValue(pieces.at(0))),
            QStringLiteral(
                "{\"atPage\":1,\"classid\":\"7788\",\"mtlid\":\"m1\",\"objectdetail\":\"{\\\"element\\\":{"
                "\\\"color\\\":4281353205,\\\"page\\\":1,\\\"ptArray\\\":[131073000,163841500,170395600],"
                "\\\"size\\\":3,\\\"type\\\":1},\\\"version\\\":1}\",\"objecttype\":1}"));

        WbStroke back;
        QVERIFY(WbMessageCodec::readStroke(pieces.at(0), back));
        QCOMPARE(back.pageIndex, 0);
        QCOMPARE(back.penWidth, 3);
        QCOMPARE(back.color, stroke.color);
        QCOMPARE(back.points, stroke.points);
    }

    // A piece holds at most 50 points, and each later one starts by repeating the last point
    // before it, so it adds at most 49 new ones. 100 points give 50, then 49 new, then 1 new plus
    // the repeat: 50, 50, 2.
    void strokeSplitting_data()
    {
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<QVector<int>>("pieceSizes");
        QTest::newRow("2") << 2 << QVector<int> {2};
        QTest::newRow("50") << 50 << QVector<int> {50};
        QTest::newRow("51") << 51 << QVector<int> {50, 2};
        // Two pieces already cover 50 + 49 = 99 points, yet a third follows with only the repeated
        // last point. The row for 148 ends the same way.
        QTest::newRow("99") << 99 << QVector<int> {50, 50, 1};
        QTest::newRow("100") << 100 << QVector<int> {50, 50, 2};
        QTest::newRow("148") << 148 << QVector<int> {50, 50, 50, 1};
    }

    void strokeSplitting()
    {
        QFETCH(int, pointCount);
        QFETCH(QVector<int>, pieceSizes);
        WbStroke stroke;
        stroke.pageIndex = 4;
        stroke.penWidth = 3;
        stroke.color = Qt::black;
        stroke.points = zigzag(pointCount);
        const QVector<DrawUnitData> pieces = WbMessageCodec::splitStroke(stroke, "c", "m");

        QVector<int> sizes;
        QVector<QPoint> joined;
        for (int i = 0; i < pieces.size(); ++i) {
            // Every piece names the page itself, as pageIndex + 1.
            QCOMPARE(pieces.at(i).atPage, 5);
            WbStroke piece;
            QVERIFY(WbMessageCodec::readStroke(pieces.at(i), piece));
            QCOMPARE(piece.pageIndex, 4);
            sizes.append(piece.points.size());
            if (i > 0) {
                QVERIFY2(piece.points.first() == joined.last(),
                    "a piece must start with the last point before it");
                // Drops the repeated point, so that joined ends up equal to the original stroke
                // only if nothing was lost or doubled.
                joined.removeLast();
            }
            joined += piece.points;
        }
        QCOMPARE(sizes, pieceSizes);
        QCOMPARE(joined, stroke.points);
    }

    // A readable element of another type is refused without a log message, while unreadable JSON
    // is logged as critical. Neither may touch the output, so penWidth stays 7.
    void receivedElementsThatAreNoStroke()
    {
        WbStroke out;
        out.penWidth = 7;
        DrawUnitData data;
        data.objectdetail = QStringLiteral("{\"element\":{\"type\":2,\"ptArray\":[1]},\"version\":1}");
        QVERIFY(!WbMessageCodec::readStroke(data, out));
        data.objectdetail = QStringLiteral("not json");
        // The pattern leaves the error number open and fixes the rest of the message.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^parse json error:\\d+, json:not json$"));
        QVERIFY(!WbMessageCodec::readStroke(data, out));
        QCOMPARE(out.penWidth, 7);
    }

    void textBoxRoundTrip()
    {
        WbText text;
        text.pageIndex = 0;
        text.color = QColor(10, 20, 30);
        // A corner beyond 32767 checks that the rectangle survives the packed form.
        text.rect = QRect(QPoint(100, 200), QPoint(35000, 300));
        text.fontName = QStringLiteral("Sans");
        text.fontSize = 140;
        text.text = QStringLiteral("two\nlines");
        const WBTextData data = WbMessageCodec::textMessage(text, "7788");
        QCOMPARE(data.page, 1);
        WBTextData received;
        // Going through JSON also tests the field names on both sides, which handing the struct
        // over directly would not.
        fromJsonValue(toJsonValue(data), received);
        WbText back;
        QVERIFY(WbMessageCodec::readText(received, back));
        QCOMPARE(back.pageIndex, 0);
        QCOMPARE(back.color, text.color);
        QCOMPARE(back.rect, text.rect);
        QCOMPARE(back.fontName, text.fontName);
        QCOMPARE(back.fontSize, 140);
        QCOMPARE(back.text, text.text);
    }

    // Here the page is plain text counted from 0, without the added 1 of the drawing messages.
    // Text that is no number reads as page 0.
    void undoPageText()
    {
        QCOMPARE(WbMessageCodec::undoPageText(0), QStringLiteral("0"));
        QCOMPARE(WbMessageCodec::undoPageIndex(QStringLiteral("3")), 3);
        QCOMPARE(WbMessageCodec::undoPageIndex(QStringLiteral("abc")), 0);
    }

    // Records are ordered from oldest to newest. The search runs from the end past the teacher's
    // text at 3 and stops at the user's stroke at 2, before the older text at 0; -1 means there is
    // nothing to undo.
    void localUndoTakesTheNewestOwnDrawing()
    {
        const QVector<WbDrawRecord> page {WbDrawRecord::text("me"), WbDrawRecord::stroke("t", zigzag(3)),
            WbDrawRecord::stroke("me", zigzag(2)), WbDrawRecord::text("t")};
        QCOMPARE(WbUndoChain::localUndo(page, "me"), 2);
        QCOMPARE(WbUndoChain::localUndo(page, "nobody"), -1);
        QCOMPARE(WbUndoChain::localUndo({}, "me"), -1);
    }

    // A long stroke of the teacher arrives in three pieces, with the local user's stroke and a text of
    // the teacher in between; a remote undo removes the three pieces only.
    void remoteUndoRemovesEveryPieceOfASplitStroke()
    {
        WbStroke stroke;
        // 120 points split into 50, 50 and 22, since the later pieces repeat one point each.
        stroke.points = zigzag(120);
        QVector<WbDrawRecord> page;
        // Ends at (2,2), while the long stroke starts at (0,100), so the chain has to stop before
        // it although the author is the same.
        page.append(WbDrawRecord::stroke("t", {QPoint(1, 1), QPoint(2, 2)}));
        const QVector<DrawUnitData> pieces = WbMessageCodec::splitStroke(stroke, "c", "m");
        QCOMPARE(pieces.size(), 3);
        for (int i = 0; i < pieces.size(); ++i) {
            WbStroke piece;
            QVERIFY(WbMessageCodec::readStroke(pieces.at(i), piece));
            page.append(WbDrawRecord::stroke("t", piece.points));
            // The user's stroke starts exactly where piece A ends, so only its author keeps it out
            // of the chain.
            if (i == 0)
                page.append(WbDrawRecord::stroke("me", {piece.points.last(), QPoint(9, 9)}));
            if (i == 1)
                page.append(WbDrawRecord::text("t"));
        }
        // page: 0 old teacher stroke, 1 piece A, 2 mine, 3 piece B, 4 teacher text, 5 piece C
        QCOMPARE(WbUndoChain::remoteUndo(page, "me", "t"), (QVector<int> {5, 3, 1}));
        // Without an author the newest drawing of anyone but the local user is taken. That is
        // piece C, and the chain then follows its author. The indices run downwards, so removing
        // them in that order does not shift the ones still to come.
        QCOMPARE(WbUndoChain::remoteUndo(page, "me", QString()), (QVector<int> {5, 3, 1}));
    }

    void remoteUndoKeepsOtherMembersDrawings()
    {
        // s2's stroke ends where s1's newest stroke starts; it is not a piece of s1's stroke.
        const QVector<WbDrawRecord> page {WbDrawRecord::stroke("s2", {QPoint(0, 0), QPoint(5, 5)}),
            WbDrawRecord::stroke("s1", {QPoint(5, 5), QPoint(8, 8)}), WbDrawRecord::text("s2")};
        QCOMPARE(WbUndoChain::remoteUndo(page, "me", "s1"), QVector<int> {1});
        QCOMPARE(WbUndoChain::remoteUndo(page, "me", QString()), QVector<int> {2}); // newest foreign: a text
        // The local user's own drawings are not open to a remote undo, and an author without
        // drawings gives an empty list.
        QVERIFY(WbUndoChain::remoteUndo(page, "me", "me").isEmpty());
        QVERIFY(WbUndoChain::remoteUndo(page, "me", "s9").isEmpty());
    }
};

// Colours, points and JSON need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestWhiteboardCodec)
#include "test_whiteboardcodec.moc"
