#include "live/izolivevideoview.h"

#include "live/rtcengine.h"

IZoLiveVideoView::~IZoLiveVideoView()
{
    RtcEngine::forgetView(this);
}
