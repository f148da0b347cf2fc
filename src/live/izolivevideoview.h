#pragma once

#include "platform/moduleapi.h"

#include <QImage>
#include <QSize>
#include <memory>

// How a view fits a picture whose shape differs from its own.
enum ZoLiveRenderMode
{
    ZoLiveRenderHidden = 1, // fills the view; the picture's overflow is cut off
    ZoLiveRenderFit = 2, // the whole picture, with bars where the shapes differ
};

// One decoded picture. image is 32-bit RGB (QImage::Format_RGB32) and may point into the engine's
// buffer, which it keeps alive as long as the frame lives: never write into it.
struct ZoLiveVideoFrame
{
    QImage image;
    qint64 timestampUs = 0; // monotonic time of arrival

    int width() const { return image.width(); }
    int height() const { return image.height(); }
};
using ZoLiveVideoFramePtr = std::shared_ptr<const ZoLiveVideoFrame>;

// Something the engine renders one member's picture into. The engine calls it on the GUI thread
// only. A view that is destroyed detaches itself from the engine.
class NORVALE_MODULE_API IZoLiveVideoView
{
public:
    virtual ~IZoLiveVideoView();

    virtual ZoLiveRenderMode getRenderMode() const = 0;
    virtual void onFrame(const ZoLiveVideoFramePtr& frame) = 0;
    // The member stopped sending, or the view was detached: forget the last picture.
    virtual void clear() = 0;
    virtual QSize getRenderSize() const = 0;
};
