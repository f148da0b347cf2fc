#pragma once

#include "mgr/singletonmgrbase.h"

#include <QString>

class AudioMixer;

// The single entry of every player to the engine's audio mixer: mixes a teaching sound file into
// the live audio, remembers the file it started last so that a player stops only its own file, and
// announces each start so that other players stop showing themselves as playing.
class AgoraAudioMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    AgoraAudioMgr() = default;

    // Announces the start, then mixes filePath at volume 80: loopback as given, replacing the
    // microphone unless keepMicrophone, cycle times. The mixer's result (0: started).
    int startAudioMixing(const QString& filePath, bool loopback, bool keepMicrophone, int cycle);
    // Stops only when filePath is the file started last; otherwise -1.
    int stopAudioMixing(const QString& filePath);
    // Stops whatever is mixing.
    int stopAudioMixing();
    void pauseAudioMixing();
    void resumeAudioMixing();

    QString lastFilePath() const { return m_filePath; }

signals:
    void signal_onStartAudioMixing();

private:
    // The engine's mixer, looked up on every call; null (logged) without a started engine.
    AudioMixer* mixer() const;

    QString m_filePath;
};
