#pragma once

#include <QPoint>
#include <QRect>

// The rectangles of a screen capture, in global screen coordinates. The crop tool stands over the
// selection: its size label takes the 20 pixels above it and its tool bar the 25 pixels below.
namespace ScreenCaptureGeometry {
constexpr int kToolTop = 20;
constexpr int kToolBottom = 25;

// The selection between the press point and the current point, whichever way the drag went.
QRect selection(const QPoint& pressPoint, const QPoint& currentPoint);
// Where the crop tool opens over a selection.
QRect toolGeometry(const QRect& selection);
// The selection under a crop tool whose global corners (both inclusive) are given.
QRect selectionUnderTool(const QPoint& toolTopLeft, const QPoint& toolBottomRight);
} // namespace ScreenCaptureGeometry
