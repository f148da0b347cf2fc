#pragma once

// Mixing a sound file into the live audio: it plays on the own speaker and, unless loopback, is
// mixed into what the others hear. One file at a time. Operations return 0 on success and a
// negative ZoLiveResult otherwise; on an engine that is not started each is a no-op.
class AudioMixer
{
public:
    virtual ~AudioMixer() = default;

    // 0 to 100, for the files started from now on and the one playing.
    virtual int setMixingVolume(int volume) = 0;
    // filePath: a local sound file (UTF-8 path, or a file:// URL); loopback: only the own speaker
    // plays it; replace: the others hear the file in place of the microphone; cycle: how many times
    // it plays, -1 for ever. A file that is mixing already is stopped first.
    virtual int startMixing(const char* filePath, bool loopback, bool replace, int cycle) = 0;
    virtual int stopMixing() = 0;
    virtual int pauseMixing() = 0;
    virtual int resumeMixing() = 0;
    // Where the mixing file is, in milliseconds; -1 when none is mixing.
    virtual int getMixingPosition() const = 0;
};
