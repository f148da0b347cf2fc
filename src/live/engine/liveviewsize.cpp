#include "live/engine/liveviewsize.h"

namespace {
constexpr int kIdleWidth = 160;
constexpr int kIdleHeight = 120;
constexpr int kSmallest = 2;
} // namespace

namespace LiveViewSize {

QSize forView(const QSize& source, const QSize& view, ZoLiveRenderMode mode)
{
    if (!source.isValid() || source.isEmpty())
        return QSize();
    if (!view.isValid() || view.isEmpty())
        return source;
    const qint64 sw = source.width();
    const qint64 sh = source.height();
    const qint64 vw = view.width();
    const qint64 vh = view.height();
    // The view is relatively wider than the picture: covering, the width decides; fitting, the height.
    const bool wider = vw * sh >= vh * sw;
    const bool byWidth = mode == ZoLiveRenderFit ? !wider : wider;
    qint64 width = 0;
    qint64 height = 0;
    if (byWidth) {
        width = vw;
        // Covering rounds up (no line of the view left empty), fitting to the nearest.
        height = mode == ZoLiveRenderFit ? (vw * sh + sw / 2) / sw : (vw * sh + sw - 1) / sw;
    } else {
        height = vh;
        width = mode == ZoLiveRenderFit ? (vh * sw + sh / 2) / sh : (vh * sw + sh - 1) / sh;
    }
    if (width >= sw || height >= sh)
        return source;
    return QSize(int(qMax<qint64>(kSmallest, width)), int(qMax<qint64>(kSmallest, height)));
}

QSize idle(const QSize& source)
{
    return forView(source, QSize(kIdleWidth, kIdleHeight), ZoLiveRenderFit);
}

} // namespace LiveViewSize
