/*
 * Holds the zoom, offset and bars, and changes offset and bar value together so that they agree.
 * Zooming touches only m_zoom: the offset and bars follow once place is called with the size of
 * the image at the new zoom. The top of the page area is not stored, so wheel, drag and
 * slideVertical need the same top that place was given.
 */
#include "biz/whiteboard/pageviewport.h"

#include <cstdlib>

bool PageViewport::fit(const QPair<float, float>& pageSize, const QSize& area)
{
    // m_zoom is passed directly as the output, which works because fitZoom writes it only on
    // success.
    return PageViewGeometry::fitZoom(pageSize, area, m_zoom);
}

bool PageViewport::zoomIn(const QPair<float, float>& pageSize, const QSize& area)
{
    float fit = 0.0f;
    if (!PageViewGeometry::fitZoom(pageSize, area, fit))
        return false;
    m_zoom = PageViewGeometry::zoomIn(m_zoom, fit);
    return true;
}

bool PageViewport::zoomOut(const QPair<float, float>& pageSize, const QSize& area)
{
    float fit = 0.0f;
    if (!PageViewGeometry::fitZoom(pageSize, area, fit))
        return false;
    m_zoom = PageViewGeometry::zoomOut(m_zoom, fit);
    return true;
}

void PageViewport::hideBars()
{
    m_horizontal.shown = false;
    m_vertical.shown = false;
}

void PageViewport::place(const QSize& imageSize, int boardWidth, int top, int areaHeight)
{
    m_offset.setX(PageViewGeometry::placeAxis(imageSize.width(), boardWidth, m_horizontal));
    m_offset.setY(top + PageViewGeometry::placeAxis(imageSize.height(), areaHeight, m_vertical));
}

bool PageViewport::wheel(const QPoint& angleDelta, int top)
{
    // A turn equal on both axes counts as vertical.
    const bool horizontal = std::abs(angleDelta.x()) > std::abs(angleDelta.y());
    const int steps = PageViewGeometry::wheelSteps(horizontal ? angleDelta.x() : angleDelta.y());
    ScrollAxis& axis = horizontal ? m_horizontal : m_vertical;
    if (!axis.shown || steps == 0)
        return false;
    const int origin = horizontal ? 0 : top;
    const int offset = horizontal ? m_offset.x() : m_offset.y();
    // The sign is reversed because a positive turn scrolls back: 240 is 2 steps, so a bar at 300
    // goes to 60. The origin is taken off and added again because scrollBy works in the axis's own
    // coordinates.
    const int moved = origin + PageViewGeometry::scrollBy(axis, -steps * 120, offset - origin);
    if (horizontal)
        m_offset.setX(moved);
    else
        m_offset.setY(moved);
    return true;
}

bool PageViewport::drag(const QPoint& moved, const QSize& boardSize, int top)
{
    // Passing the threshold on one axis releases both, each by its full distance: on a board 1000
    // wide, 100 pixels do nothing and 101 move the page.
    if (std::abs(moved.x()) <= boardSize.width() / 10 && std::abs(moved.y()) <= boardSize.height() / 10)
        return false;
    m_offset.setX(PageViewGeometry::scrollBy(m_horizontal, moved.x(), m_offset.x()));
    m_offset.setY(top + PageViewGeometry::scrollBy(m_vertical, moved.y(), m_offset.y() - top));
    return true;
}

void PageViewport::slideHorizontal(int position)
{
    // The position is taken as it is, without clamping, so it has to lie within 0..maximum
    // already.
    m_horizontal.value = position;
    m_offset.setX(-position);
}

void PageViewport::slideVertical(int position, int top)
{
    m_vertical.value = position;
    m_offset.setY(top - position);
}
