/*
 * Reports a dying view to the engine from the base destructor, when the derived overrides can no
 * longer be called.
 */
#include "live/izolivevideoview.h"

#include "live/liveengine.h"

IZoLiveVideoView::~IZoLiveVideoView()
{
    LiveEngine::forgetView(this);
}
