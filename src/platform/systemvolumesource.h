#pragma once

// Where the master volume of the default playback device comes from.
class SystemVolumeSource
{
public:
    virtual ~SystemVolumeSource() = default;
    // The master volume as a scalar (1.0 is the device's normal full volume; the sound server may
    // report more). False, with a negative error code, when it cannot be read.
    virtual bool readMasterVolume(double& scalar, int& errorCode) = 0;
};

// The desktop's sound server through libpulse, asked for the volume of its default sink; every step
// is bounded by the time-out. It lives in the module libnorvale-volume.so (platform/volume/), which
// alone links libpulse: the entry makes a new source, owned by the caller. The number in the symbol
// changes with SystemVolumeSource.
using SystemVolumeSourceEntry = SystemVolumeSource* (*)(int timeoutMs);
constexpr const char* kVolumeModuleName = "norvale-volume";
constexpr const char* kSystemVolumeSourceSymbol = "norvale_volume_source_v1";
