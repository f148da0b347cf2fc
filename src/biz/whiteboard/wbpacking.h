#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QVector>

// The packed forms of whiteboard colours, points and rectangles in the whiteboard messages.
namespace WbPacking {

// alpha * 2^24 + blue * 2^16 + green * 2^8 + red (red is the lowest byte), an unsigned 32-bit
// value carried in a double.
double packColor(const QColor& color);
// The reverse of packColor: the value is truncated to a 64-bit integer and its low 32 bits are
// unpacked. A value of 0 (also a missing colour, one that was not a number, and a non-finite value
// or one beyond 64 bits) paints opaque blue.
QColor unpackColor(double value);
// Opaque red: the whiteboard's initial pen colour.
QColor defaultPenColor();

// (y << 16) | (x & 0xFFFF) as an unsigned 32-bit value, carried in an int of the same bits. Each
// half holds 0..65535, so coordinates above 32767 neither overflow nor sign-extend.
int packPoint(const QPoint& point);
// x = the low 16 bits, y = the high 16 bits, both unsigned.
QPoint unpackPoint(int packed);

// Two packed corners: top-left, then bottom-right (QRect's right and bottom).
QVector<int> packRect(const QRect& rect);
// False, with a critical log line, when `packed` holds fewer than two values; `out` is then left
// as it was.
bool unpackRect(const QVector<int>& packed, QRect& out);

} // namespace WbPacking
