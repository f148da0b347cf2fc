#pragma once

class SystemVolumeSource;

class SystemVolumeUtil
{
public:
    // Master volume of the default playback device in percent, 0 to 100; 30 when it cannot be read.
    // Reports on standard output only.
    static int getSystemVolume();
    static int getSystemVolume(SystemVolumeSource& source);

    static constexpr int kFallbackVolume = 30;
};
