#pragma once

#include <QSize>

// The zoom of the picture viewer: a factor on the picture's own size, opened fitted to the
// viewer's width (never enlarged), changed in steps of 0.2 within 0.2 and 4.0.
namespace ImageZoom {
constexpr double kStep = 0.2;
constexpr double kMinScale = 0.2;
constexpr double kMaxScale = 4.0;

// The scale at which a picture of imageWidth fits a viewer of viewWidth; 0 for a picture without
// width (nothing to show).
double fitScale(int imageWidth, int viewWidth);
double zoomIn(double scale);
double zoomOut(double scale);
// The picture's size at the scale, each side truncated to whole pixels.
QSize scaledSize(const QSize& imageSize, double scale);
} // namespace ImageZoom
