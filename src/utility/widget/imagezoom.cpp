/*
 * Computes the viewer's scale factors and the resulting picture sizes without keeping any state,
 * so the caller holds the current scale.
 */
#include "utility/widget/imagezoom.h"

#include <QtGlobal>

namespace ImageZoom {

double fitScale(int imageWidth, int viewWidth)
{
    if (imageWidth <= 0)
        return 0.0;
    // Example: 1920 in a view of 960 gives 0.5, while 400 gives 1.0.
    const int width = qMin(imageWidth, viewWidth);
    return static_cast<double>(width) / imageWidth;
}

double zoomIn(double scale)
{
    const double next = scale + kStep;
    return next > kMaxScale ? kMaxScale : next;
}

double zoomOut(double scale)
{
    const double next = scale - kStep;
    return next < kMinScale ? kMinScale : next;
}

QSize scaledSize(const QSize& imageSize, double scale)
{
    return QSize(static_cast<int>(imageSize.width() * scale), static_cast<int>(imageSize.height() * scale));
}

} // namespace ImageZoom
