#pragma once

#include <QPoint>
#include <QRect>

// Whiteboard coordinates travel in 1/10000 of the page image's width and height ("page units"), so
// they do not depend on zoom or window size.
namespace WbCoordinates {

constexpr int kPageUnits = 10000;

// A pixel position relative to the page image of imageW x imageH pixels, in page units:
// (int(x / W * 10000), int(y / H * 10000)), truncated toward zero, when x <= W and y <= H; otherwise
// (and for an image without size) the pixels are kept as they are.
QPoint toPageUnits(int x, int y, int imageW, int imageH);
// A rectangle relative to the page image, each corner converted on its own (a corner beyond the
// image's right or bottom edge stays in pixels); right and bottom are QRect's (left + width - 1).
QRect toPageUnits(const QRect& pixelRect, int imageW, int imageH);

} // namespace WbCoordinates
