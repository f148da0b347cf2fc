#pragma once

#include "biz/whiteboard/wblimits.h"
#include "mgr/message/whiteboardmsg.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

// A pen stroke as the whiteboard messages carry it: points in page units, page as a 0-based index.
struct WbStroke
{
    int pageIndex = 0;
    int penWidth = 0;
    QColor color;
    QVector<QPoint> points;
};

// A text box as the whiteboard messages carry it: rectangle in page units, font size in 1/10000 of
// the page image height, page as a 0-based index.
struct WbText
{
    int pageIndex = 0;
    QColor color;
    QRect rect;
    QString fontName;
    int fontSize = 0;
    QString text;
};

// Turns strokes and text boxes into whiteboard payloads and back.
namespace WbMessageCodec {

constexpr int kStrokeChunkPoints = 50;

// The DrawUnitData messages of one finished stroke: one message when it has at most `chunkPoints`
// points; otherwise a message each time the packed point array reaches `chunkPoints`, the next
// array starting again with that same point, and a last message with what remains (at least that
// repeated point). Every piece carries the same page, type 1, size and colour.
QVector<DrawUnitData> splitStroke(const WbStroke& stroke, const QString& classId, const QString& mtlId,
    int chunkPoints = kStrokeChunkPoints);
// Reads a received piece: `objectdetail` is parsed (a text that does not parse leaves the zero
// element), page = element page - 1, pen width = element size, the colour and points unpacked.
// False, with `out` untouched, when the element is not a pen stroke (type other than 1) or its page
// is below 1 (checked before the page is computed, so no page number can overflow), and false,
// logged, when it has more points or a wider pen than `limits` allow (the piece is dropped whole;
// a text too long to hold an allowed stroke is not even parsed).
bool readStroke(const DrawUnitData& data, WbStroke& out, const WbLimits& limits = WbLimits());

// The WBTextData of a text box: page + 1, packed colour, the rectangle as two packed corners.
WBTextData textMessage(const WbText& text, const QString& classId);
// False, with the critical log line of WbPacking::unpackRect, when `rect` holds fewer than 2 values,
// false when the page is below 1, and false, logged, when the text is longer than `limits` allow.
bool readText(const WBTextData& data, WbText& out, const WbLimits& limits = WbLimits());

// The font size of a text box in 1/10000 of the page image height: the box's point size at the
// zoom (int(14 * zoom / 100)) over the image height; 0 for an image without height.
int textFontSize(int zoomPercent, int imageHeight);
// The point size of a text box typed at `zoomPercent` (14 points at 100 %).
int textPointSize(int zoomPercent);

// The undo message's page: the 0-based index as decimal text ("0" for the first page), and back
// (a text that is not a base-10 number gives 0).
QString undoPageText(int pageIndex);
int undoPageIndex(const QString& text);
// The undo message's page as the board reads it: false, with pageIndex unchanged, when the text is
// not a base-10 number (such an undo is ignored rather than applied to the first page).
bool readUndoPage(const QString& text, int& pageIndex);

} // namespace WbMessageCodec
