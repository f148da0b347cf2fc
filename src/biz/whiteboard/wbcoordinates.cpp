/*
 * Scales pixel positions on the page image to page units, with the rectangle form built on the
 * point form.
 */
#include "biz/whiteboard/wbcoordinates.h"

namespace WbCoordinates {

QPoint toPageUnits(int x, int y, int imageW, int imageH)
{
    // One test covers both axes: if either coordinate is too large, both stay in pixels, so units
    // and pixels never mix within a point.
    if (imageW <= 0 || imageH <= 0 || x > imageW || y > imageH)
        return QPoint(x, y);
    // Dividing as double first keeps the fraction: 100 of 300 pixels gives 3333.
    const double unitX = static_cast<double>(x) / imageW * kPageUnits;
    const double unitY = static_cast<double>(y) / imageH * kPageUnits;
    return QPoint(static_cast<int>(unitX), static_cast<int>(unitY));
}

QRect toPageUnits(const QRect& pixelRect, int imageW, int imageH)
{
    const QPoint topLeft = toPageUnits(pixelRect.left(), pixelRect.top(), imageW, imageH);
    const QPoint bottomRight = toPageUnits(pixelRect.right(), pixelRect.bottom(), imageW, imageH);
    return QRect(topLeft, bottomRight);
}

} // namespace WbCoordinates
