/*
 * Stateless arithmetic on the values passed in: what lasts between calls is the ScrollAxis the
 * caller keeps and hands back. placeAxis sets a bar's range and value for new lengths, and
 * scrollBy then moves within that range. While a bar is shown both return its negated value as the
 * offset, which keeps image and bar in step.
 */
#include "biz/whiteboard/pageviewgeometry.h"

#include <algorithm>
#include <cmath>

namespace PageViewGeometry {

bool fitZoom(const QPair<float, float>& pageSize, const QSize& board, float& fit)
{
    const float pw = pageSize.first;
    const float ph = pageSize.second;
    // Written as !(x > 0) so that NaN is refused too; infinity passes that test and is left to
    // isfinite.
    if (!(pw > 0.0f) || !(ph > 0.0f) || !std::isfinite(pw) || !std::isfinite(ph))
        return false;
    if (board.width() <= 0 || board.height() <= 0)
        return false;
    fit = std::min(board.width() / pw, board.height() / ph) * 100.0f;
    return true;
}

float zoomIn(float rate, float fit)
{
    return std::min(rate + kZoomStep, 2.0f * fit);
}

float zoomOut(float rate, float fit)
{
    return std::max(rate - kZoomStep, 0.5f * fit);
}

int placeAxis(int imageLength, int boardLength, ScrollAxis& axis)
{
    if (imageLength <= boardLength) {
        axis.shown = false;
        return (boardLength - imageLength) / 2;
    }
    int offset = (boardLength - imageLength) / 2;
    // The old value and maximum are read before they are overwritten below: a bar at 50 of 200
    // gives 0.25, so an image of 1000 on a board of 600 gets offset -100, that is value 100 of
    // 400.
    if (axis.shown && axis.maximum > 0) {
        const float ratio = static_cast<float>(axis.value) / static_cast<float>(axis.maximum);
        if (ratio != 0.0f)
            offset = static_cast<int>((boardLength - imageLength) * ratio);
    }
    axis.maximum = imageLength - boardLength;
    axis.pageStep = boardLength;
    axis.value = std::clamp(-offset, 0, axis.maximum);
    axis.shown = true;
    return -axis.value;
}

int wheelSteps(int delta)
{
    // Both divisions truncate toward zero, so 100 and -100 give no step and 250 gives 2; the
    // remainder is not carried over.
    return (delta / 8) / 15;
}

int scrollBy(ScrollAxis& axis, int pixels, int currentOffset)
{
    if (!axis.shown)
        return currentOffset;
    // The inner max keeps the upper bound from falling below 0, as std::clamp is undefined for
    // reversed bounds.
    axis.value = std::clamp(axis.value + pixels, 0, std::max(axis.maximum, 0));
    return -axis.value;
}

QPoint toImagePoint(const QPoint& boardPos, const QPoint& offset, const QSize& image)
{
    const QPoint p = boardPos - offset;
    return QPoint(
        std::clamp(p.x(), 0, std::max(image.width(), 0)), std::clamp(p.y(), 0, std::max(image.height(), 0)));
}

bool isInsideImage(const QPoint& boardPos, const QPoint& offset, const QSize& image)
{
    const QPoint p = boardPos - offset;
    return p.x() >= 0 && p.y() >= 0 && p.x() <= image.width() && p.y() <= image.height();
}

} // namespace PageViewGeometry
