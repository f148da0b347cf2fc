/*
 * Converts between the board's own strokes and text boxes, with 0-based pages, and the message
 * payloads, whose pages start at 1. Colours, points and rectangles go through WbPacking in both
 * directions. The readers make all their checks first and fill the output last, so a refused
 * message leaves the caller's object as it was. Undo pages are the exception to the numbering:
 * they travel as the 0-based index.
 */
#include "biz/whiteboard/wbmessagecodec.h"

#include "biz/whiteboard/wbpacking.h"
#include "utility/jsonutil.h"

#include <QtDebug>

namespace {

constexpr int kPenStrokeType = 1;
constexpr int kTextPointSizeAt100 = 14;

// Type and page are written twice, in the outer message and inside the JSON, both from the same
// element so that they agree. readStroke uses only the inner ones.
DrawUnitData strokePiece(const DrawObjectElement& element, const QString& classId, const QString& mtlId)
{
    DrawObjectDetail detail;
    detail.version = 1;
    detail.element = element;
    DrawUnitData data;
    data.objecttype = element.type;
    data.atPage = element.page;
    data.classid = classId;
    data.mtlid = mtlId;
    data.objectdetail = toJsonString(detail);
    return data;
}

} // namespace

namespace WbMessageCodec {

QVector<DrawUnitData> splitStroke(
    const WbStroke& stroke, const QString& classId, const QString& mtlId, int chunkPoints)
{
    DrawObjectElement element;
    element.page = stroke.pageIndex + 1;
    element.type = kPenStrokeType;
    element.size = stroke.penWidth;
    element.color = WbPacking::packColor(stroke.color);

    QVector<DrawUnitData> pieces;
    // A stroke without points also comes this way and yields one message with an empty array.
    if (stroke.points.size() <= chunkPoints) {
        for (const QPoint& point : stroke.points)
            element.ptArray.append(WbPacking::packPoint(point));
        pieces.append(strokePiece(element, classId, mtlId));
        return pieces;
    }
    for (const QPoint& point : stroke.points) {
        const int packed = WbPacking::packPoint(point);
        element.ptArray.append(packed);
        if (element.ptArray.size() >= chunkPoints) {
            pieces.append(strokePiece(element, classId, mtlId));
            element.ptArray.clear();
            // Repeating the last point joins the pieces, which would otherwise show a gap when
            // drawn separately. With 120 points and chunks of 50, the pieces hold points 1-50,
            // 50-99 and 99-120.
            element.ptArray.append(packed);
        }
    }
    // The array is never empty here, since it holds at least the repeated point: 99 points in
    // chunks of 50 end with a piece holding point 99 alone.
    pieces.append(strokePiece(element, classId, mtlId));
    return pieces;
}

bool readStroke(const DrawUnitData& data, WbStroke& out, const WbLimits& limits)
{
    if (data.objectdetail.size() > limits.maxStrokeDetailChars()) {
        // Checked before the parse: no stroke within the bounds is written this long.
        qWarning().noquote() << QStringLiteral("receive DrawUnitData dropped: a stroke text of %1 characters")
                                    .arg(data.objectdetail.size());
        return false;
    }
    DrawObjectDetail detail;
    fromJson(data.objectdetail, detail); // a text that does not parse leaves the zero element
    const DrawObjectElement& element = detail.element;
    // This also ends the case of unparsable text, whose element has type 0, and it does so without
    // a log line.
    if (element.type != kPenStrokeType)
        return false;
    if (element.page < 1) {
        // Checked before any arithmetic: page - 1 of the smallest int would overflow.
        qCritical() << "receive DrawUnitData is wrong, page:" << element.page;
        return false;
    }
    // Has to come before the reserve and the copy below, so that the sender's point count is
    // bounded before memory is taken for it.
    const QString fault = limits.strokeFault(element.ptArray.size(), element.size);
    if (!fault.isEmpty()) {
        qWarning().noquote() << QStringLiteral("receive DrawUnitData dropped: %1").arg(fault);
        return false;
    }
    out.pageIndex = element.page - 1;
    out.penWidth = element.size;
    out.color = WbPacking::unpackColor(element.color);
    out.points.clear();
    out.points.reserve(element.ptArray.size());
    for (int packed : element.ptArray)
        out.points.append(WbPacking::unpackPoint(packed));
    return true;
}

WBTextData textMessage(const WbText& text, const QString& classId)
{
    WBTextData data;
    data.classid = classId;
    data.page = text.pageIndex + 1;
    data.color = WbPacking::packColor(text.color);
    data.rect = WbPacking::packRect(text.rect);
    data.fontName = text.fontName;
    data.fontSize = text.fontSize;
    data.text = text.text;
    return data;
}

bool readText(const WBTextData& data, WbText& out, const WbLimits& limits)
{
    if (data.page < 1) {
        qCritical() << "receive WBTextData is wrong, page:" << data.page;
        return false;
    }
    const QString fault = limits.textFault(data.text.size());
    if (!fault.isEmpty()) {
        qWarning().noquote() << QStringLiteral("receive WBTextData dropped: %1").arg(fault);
        return false;
    }
    // Unpacked into a local so that a rectangle with too few values leaves out unchanged.
    QRect rect;
    if (!WbPacking::unpackRect(data.rect, rect))
        return false;
    out.pageIndex = data.page - 1;
    out.color = WbPacking::unpackColor(data.color);
    out.rect = rect;
    out.fontName = data.fontName;
    out.fontSize = data.fontSize;
    out.text = data.text;
    return true;
}

int textPointSize(int zoomPercent)
{
    // Truncated, not rounded: 150 % gives 21 points, and 75 % gives 10 from 10.5.
    return static_cast<int>(kTextPointSizeAt100 * static_cast<double>(zoomPercent) / 100.0);
}

int textFontSize(int zoomPercent, int imageHeight)
{
    if (imageHeight <= 0)
        return 0;
    // Starts from the already truncated point size, so the two functions agree: at 75 % on an
    // image 900 high it is 10 / 900 * 10000, giving 111, where 10.5 would give 116.
    return static_cast<int>(static_cast<double>(textPointSize(zoomPercent)) / imageHeight * 10000.0);
}

QString undoPageText(int pageIndex)
{
    return QString::number(pageIndex);
}

int undoPageIndex(const QString& text)
{
    bool ok = false;
    const int index = text.toInt(&ok, 10);
    // A result of 0 can mean the first page or an unreadable text; readUndoPage tells the two
    // apart.
    return ok ? index : 0;
}

bool readUndoPage(const QString& text, int& pageIndex)
{
    bool ok = false;
    const int index = text.toInt(&ok, 10);
    if (!ok)
        return false;
    // Only the number format is checked, so "-1" is accepted and returned as -1; the range is left
    // to the caller.
    pageIndex = index;
    return true;
}

} // namespace WbMessageCodec
