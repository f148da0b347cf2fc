#pragma once

#include "biz/whiteboard/pageviewgeometry.h"

#include <QPair>
#include <QPoint>
#include <QSize>

// Where the whiteboard's page lies and how large: the zoom (percent of the page's own size), the
// page image's offset in the board and the two scroll bars, changed by the zoom buttons, a resize,
// the wheel, a drag and the bars themselves. No widget: the board asks it and shows the bars as it
// says (PageViewGeometry has the arithmetic).
//
// The page area starts `top` pixels below the board's top (under the board's tools row); the
// vertical offset counts from the board's top, the vertical bar from the area's.
class PageViewport
{
public:
    using ScrollAxis = PageViewGeometry::ScrollAxis;

    float zoom() const { return m_zoom; }
    // The page image's first pixel in board coordinates.
    QPoint offset() const { return m_offset; }
    const ScrollAxis& horizontal() const { return m_horizontal; }
    const ScrollAxis& vertical() const { return m_vertical; }

    // The zoom at which a page of pageSize fits area; false, zoom unchanged, when either has no size.
    bool fit(const QPair<float, float>& pageSize, const QSize& area);
    // One zoom step, at most twice (in) or at least half (out) the fit of the page in area; false,
    // zoom unchanged, when there is no fit.
    bool zoomIn(const QPair<float, float>& pageSize, const QSize& area);
    bool zoomOut(const QPair<float, float>& pageSize, const QSize& area);

    // Both bars hidden (a new document: its first page is placed afresh).
    void hideBars();
    // Places an image of imageSize in a board boardWidth wide whose page area, starting at top, is
    // areaHeight high: centred on an axis where it is smaller, else with that axis's bar shown,
    // keeping its relative position when it was shown.
    void place(const QSize& imageSize, int boardWidth, int top, int areaHeight);

    // A wheel turn (angle delta in eighths of a degree): whole notches scroll the axis it turns
    // most on by 120 pixels each, clamped to its bar. False when nothing moved (less than a notch,
    // or that axis has no bar).
    bool wheel(const QPoint& angleDelta, int top);
    // The page dragged by `moved` (pointer anchor minus pointer) in a board of boardSize: nothing
    // until the pointer moved more than a tenth of the board on an axis, then each shown axis by
    // its part, clamped. False when the drag was too short to move anything.
    bool drag(const QPoint& moved, const QSize& boardSize, int top);
    // A bar's handle moved to position.
    void slideHorizontal(int position);
    void slideVertical(int position, int top);

private:
    float m_zoom = 100.0f;
    QPoint m_offset;
    ScrollAxis m_horizontal;
    ScrollAxis m_vertical;
};
