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

// The desktop's sound server through libpulse: the volume of its default sink. Every step is bounded
// by the time-out, so a server that never answers cannot hold the caller.
class PulseVolumeSource : public SystemVolumeSource
{
public:
    explicit PulseVolumeSource(int timeoutMs = 2000);
    bool readMasterVolume(double& scalar, int& errorCode) override;

private:
    int m_timeoutMs;
};
