#pragma once

#include "live/zoliveparams.h"

#include <QString>

class AudioMixer;
class DeviceManager;
class LiveEngine;
class StreamMessenger;

// The playback volume multiple as stored under "enhance/multiple": {"number": n}, n from 1 (25 %)
// to 4 (100 %).
struct EnhanceMul
{
    int number = 1;
};

// The one holder of the live engine: it starts the engine at every login and hands it out. Until
// the first login there is no engine, and nothing that needs one (such as the data-stream copy of
// a classroom message) is done.
class ZoStrovaMgr
{
public:
    static constexpr int kMinVolumeMultiple = 1;
    static constexpr int kMaxVolumeMultiple = 4;

    static ZoStrovaMgr* instance();

    // At each login: the engine's log hooks and parameters, a new engine log file
    // "video_<yyyy-MM-dd>_<ms since epoch>.log" in the log folder, start, and the stored volume.
    void init(ZoLiveInitParams& params);
    // Applies the stored playback volume multiple to the engine.
    void initVolume();

    // The engine taken at login; null before.
    LiveEngine* engine() const { return m_engine; }
    // The engine's sub-interfaces; null without an engine or while it is not started.
    DeviceManager* deviceManager() const;
    AudioMixer* audioMixer() const;
    StreamMessenger* streamMessenger() const;

    // Replaces the engine taken at login (null forgets it); for the exit path and tests.
    void setEngine(LiveEngine* engine) { m_engine = engine; }

    // The stored multiple: 1 when none is stored or it cannot be read, else kept within 1 to 4.
    static int readVolumeMultiple();
    // Stores {"number": n} under "enhance/multiple".
    static void storeVolumeMultiple(int n);

private:
    ZoStrovaMgr() = default;
    LiveEngine* m_engine = nullptr;
    bool m_logFileFollowed = false;
};
