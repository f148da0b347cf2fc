// The live module's entry (live/liveenginemodule.h). Built into libnorvale-live.so, which the
// programs load with the first engine asked for, so that only a process that goes live loads
// GStreamer and the libraries it brings.

#include "live/liveenginemodule.h"
#include "live/rtcengine.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT LiveEngine* norvale_live_engine_v1()
{
    return RtcEngine::instance();
}
