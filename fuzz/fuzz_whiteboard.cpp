// The whiteboard codecs and what the board makes of a received drawing. One input is one envelope
// text, read as a pen stroke (300), a text box (304) and an undo (305), the way a member's drawing
// messages arrive. What the codec reads must survive its own writer: a stroke split into pieces
// reads back as the same points, and the pieces, stored as the board stores received strokes, all
// go with one remote undo of the newest; a text box written and read again is the same box; an
// undo's page text gives back its page.
#include "biz/whiteboard/drawpagestore.h"
#include "biz/whiteboard/drawunit.h"
#include "biz/whiteboard/wbmessagecodec.h"
#include "fuzzsupport.h"
#include "mgr/message/messageentity.h"
#include "mgr/message/whiteboardmsg.h"
#include "utility/jsonutil.h"

namespace {

const QString kClassId = QStringLiteral("7001");
const QString kLocalUid = QStringLiteral("1001");
const QString kSenderUid = QStringLiteral("2002");

QString pointsText(const QVector<QPoint>& points)
{
    QStringList parts;
    for (const QPoint& point : points)
        parts << QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
    return parts.join(QLatin1Char(' '));
}

void strokeSurvivesSplitting(const WbStroke& stroke, int chunkPoints)
{
    const QVector<DrawUnitData> pieces
        = WbMessageCodec::splitStroke(stroke, kClassId, QStringLiteral("m1"), chunkPoints);
    FuzzSupport::check(!pieces.isEmpty(), "a stroke split into no pieces");

    QVector<QPoint> joined;
    DrawPageStore board;
    for (int i = 0; i < pieces.size(); ++i) {
        WbStroke piece;
        FuzzSupport::check(WbMessageCodec::readStroke(pieces.at(i), piece), "a written piece is no stroke");
        FuzzSupport::check(piece.pageIndex == stroke.pageIndex && piece.penWidth == stroke.penWidth
                && piece.color == stroke.color,
            "a piece changed the stroke's page, width or colour");
        FuzzSupport::check(
            piece.points.size() <= qMax(chunkPoints, 1), "a piece holds more points than asked");
        // Every piece after the first starts again with the last point of the one before it.
        joined += i == 0 ? piece.points : piece.points.mid(1);
        // As the board stores a received stroke, and the part of the page it repaints for it.
        auto* unit = new DrawCurveUnit(piece.penWidth, piece.color, kSenderUid);
        for (const QPoint& point : qAsConst(piece.points))
            unit->appendRawPoint(point);
        (void)unit->paintedRect(0, 0, 1600, 900);
        (void)unit->paintedRect(120, 80, 800, 1131);
        board.add(piece.pageIndex, unit);
    }
    FuzzSupport::check(joined == stroke.points, "the pieces of a stroke read back as other points",
        pointsText(stroke.points) + QLatin1Char('\n') + pointsText(joined));

    FuzzSupport::check(!board.undoOwn(stroke.pageIndex, kLocalUid), "a local undo took a member's stroke");
    const int removed = board.undoRemote(stroke.pageIndex, kLocalUid, kSenderUid);
    // A stroke without points cannot be chained: its newest piece goes alone.
    FuzzSupport::check(removed == (stroke.points.isEmpty() ? 1 : pieces.size()),
        "a remote undo left pieces of the stroke behind");
}

void readDrawing(const QString& text)
{
    MessageEntity<DrawUnitData> message;
    if (!fromJson(text, message))
        return;
    WbStroke stroke;
    if (!WbMessageCodec::readStroke(message.data, stroke))
        return;
    strokeSurvivesSplitting(stroke, WbMessageCodec::kStrokeChunkPoints);
    strokeSurvivesSplitting(stroke, 2 + int(unsigned(stroke.points.size()) % 5));
}

void readTextBox(const QString& text)
{
    MessageEntity<WBTextData> message;
    if (!fromJson(text, message))
        return;
    WbText box;
    if (!WbMessageCodec::readText(message.data, box))
        return;
    DrawPageStore board;
    auto* unit = new TextUnit(box.color, kSenderUid, box.fontName);
    unit->setFontSize(box.fontSize);
    unit->setRect(box.rect);
    unit->setText(box.text);
    board.add(box.pageIndex, unit);
    FuzzSupport::check(
        board.undoRemote(box.pageIndex, kLocalUid, kSenderUid) == 1, "a text box was not undone");

    WbText again;
    FuzzSupport::check(WbMessageCodec::readText(WbMessageCodec::textMessage(box, kClassId), again),
        "a written text box does not read");
    FuzzSupport::check(again.pageIndex == box.pageIndex && again.color == box.color && again.rect == box.rect
            && again.fontName == box.fontName && again.fontSize == box.fontSize && again.text == box.text,
        "a text box written and read again differs");
}

void readUndo(const QString& text)
{
    MessageEntity<UnDrawData> message;
    if (!fromJson(text, message))
        return;
    const int index = WbMessageCodec::undoPageIndex(message.data.page);
    FuzzSupport::check(WbMessageCodec::undoPageIndex(WbMessageCodec::undoPageText(index)) == index,
        "an undo page written and read again differs", message.data.page);
    int page = -1;
    if (WbMessageCodec::readUndoPage(message.data.page, page)) {
        int again = -1;
        FuzzSupport::check(
            WbMessageCodec::readUndoPage(WbMessageCodec::undoPageText(page), again) && again == page,
            "an undo page written and read again differs", message.data.page);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzSupport::text(data, size);
    readDrawing(text);
    readTextBox(text);
    readUndo(text);
    return 0;
}
