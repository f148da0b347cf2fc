#pragma once

#include <QPair>
#include <QPoint>
#include <QSize>

// The placement arithmetic of the whiteboard's page view, apart from any widget: the fit zoom and
// its limits, where the page image lies in the board, the scroll bars and what wheel and drag do.
namespace PageViewGeometry {

// One scroll bar: shown while the image is larger than the board on its axis; value = -offset.
struct ScrollAxis
{
    bool shown = false;
    int value = 0;
    int maximum = 0;
    int pageStep = 0;
};

constexpr float kZoomStep = 10.0f;

// The zoom (percent of the page size) at which the whole page fits the board:
// min(W / pw, H / ph) * 100. False, with `fit` unchanged, when the page or the board has no size.
bool fitZoom(const QPair<float, float>& pageSize, const QSize& board, float& fit);
// One step in, at most twice the fit; one step out, at least half the fit.
float zoomIn(float rate, float fit);
float zoomOut(float rate, float fit);

// Places an image `imageLength` long on a board axis `boardLength` long and returns the offset of
// the image's first pixel. A larger image shows the bar: centred when the bar was hidden or at 0,
// else keeping the bar's relative position; a smaller one is centred and hides the bar.
int placeAxis(int imageLength, int boardLength, ScrollAxis& axis);

// Wheel steps of a delta in eighths of a degree (one notch of 120 is one step; less is none).
int wheelSteps(int delta);
// Moves a shown bar by `pixels` (clamped to 0..maximum) and returns the new offset (-value); a
// hidden bar stays, and the offset returned is the one it had.
int scrollBy(ScrollAxis& axis, int pixels, int currentOffset);

// A board position in page image pixels: minus the image offset, clamped to the image.
QPoint toImagePoint(const QPoint& boardPos, const QPoint& offset, const QSize& image);
// True when the board position lies on the page image, edges included.
bool isInsideImage(const QPoint& boardPos, const QPoint& offset, const QSize& image);

} // namespace PageViewGeometry
