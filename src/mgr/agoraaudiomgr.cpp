/*
 * Passes players' requests to the live engine's audio mixer and keeps the path of the latest start
 * request. That path decides whether a stop that names a file is carried out; the stop without a
 * path skips this check. Each call looks the mixer up again, so none holds on to one from an
 * earlier engine.
 */
#include "mgr/agoraaudiomgr.h"

#include "live/audiomixer.h"
#include "live/zoliveresult.h"
#include "mgr/zostrovamgr.h"

#include <QtDebug>

AudioMixer* AgoraAudioMgr::mixer() const
{
    AudioMixer* audioMixer = ZoStrovaMgr::instance()->audioMixer();
    if (!audioMixer)
        qCritical() << "no live engine audio mixer";
    return audioMixer;
}

int AgoraAudioMgr::startAudioMixing(const QString& filePath, bool loopback, bool keepMicrophone, int cycle)
{
    // Emitted before the path changes: a directly connected slot still sees the previous file in
    // lastFilePath() and can stop it by name.
    emit signal_onStartAudioMixing();
    qInfo("startAudioMixing filePath:%s", qUtf8Printable(filePath));
    // Stored even when no mixer is found or the start fails, and not cleared by a stop.
    m_filePath = filePath;
    AudioMixer* audioMixer = mixer();
    if (!audioMixer)
        return ZoLiveResult::NotInitialized;
    audioMixer->setMixingVolume(80);
    // The mixer takes the opposite flag: keepMicrophone true is passed as false.
    return audioMixer->startMixing(filePath.toUtf8().constData(), loopback, !keepMicrophone, cycle);
}

int AgoraAudioMgr::stopAudioMixing(const QString& filePath)
{
    qInfo("stopAudioMixing filePath:%s", qUtf8Printable(filePath));
    if (filePath != m_filePath) {
        qCritical("different file, return");
        return -1;
    }
    AudioMixer* audioMixer = mixer();
    return audioMixer ? audioMixer->stopMixing() : ZoLiveResult::NotInitialized;
}

int AgoraAudioMgr::stopAudioMixing()
{
    qInfo("stopAudioMixing");
    AudioMixer* audioMixer = mixer();
    return audioMixer ? audioMixer->stopMixing() : ZoLiveResult::NotInitialized;
}

void AgoraAudioMgr::pauseAudioMixing()
{
    if (AudioMixer* audioMixer = mixer())
        audioMixer->pauseMixing();
}

void AgoraAudioMgr::resumeAudioMixing()
{
    if (AudioMixer* audioMixer = mixer())
        audioMixer->resumeMixing();
}
