/*
 * Announces whether a teaching video plays, then sets or lifts the live engine's hold on local
 * audio; both public calls share one helper.
 */
#include "widget/teachingvideomicrophone.h"

#include "live/liveengine.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"

#include <QtDebug>

namespace {
void hold(bool held)
{
    // The announcement goes out even when there is no engine to hold the microphone.
    Singleton<SignalQueueMgr>::instance()->signalplayingVideo(held);
    if (LiveEngine* engine = ZoStrovaMgr::instance()->engine())
        engine->setLocalAudioHeld(held);
    else
        qWarning("no live engine: the microphone is not held");
}
} // namespace

void TeachingVideoMicrophone::muteSelfAudio()
{
    qInfo("mute self audio");
    hold(true);
}

void TeachingVideoMicrophone::unmuteSelfAudio()
{
    qInfo("unmute self audio");
    hold(false);
}
