#pragma once

#include "live/zolivedevice.h"

#include <QString>

// The engine's devices: their lists, the choice of each kind and the device tests. Operations that
// return int give 0 on success and a negative ZoLiveResult otherwise. Every call on an engine that is
// not started is a no-op (ZoLiveResult::NotInitialized).
class DeviceManager
{
public:
    virtual ~DeviceManager() = default;

    // Device test mode: startDeviceTest lists the devices afresh (a change raises
    // "ZOLIVE_DEVICE_REFRESH"); stopDeviceTest ends every running test (camera, microphone, test sound).
    virtual void startDeviceTest() = 0;
    virtual void stopDeviceTest() = 0;

    // A copy of the current device lists.
    virtual ZoLiveDeviceMap deviceMap() const = 0;

    // Choose the device of a kind by id; a running capture or playback moves to it at once. An id
    // that is not listed is kept (the device may be plugged in later) and, meanwhile, the first
    // device of the kind is used: the result is then ZoLiveResult::InvalidArgument.
    virtual int setPlayoutDevice(const QString& id) = 0;
    virtual int setRecordingDevice(const QString& id) = 0;
    virtual int setCamera(const QString& id) = 0;

    // Camera test: the camera runs and its picture goes to the local view of the preview user
    // (LiveEngine::kPreviewUid) while on.
    virtual int enableCameraTest(bool on) = 0;
    // Microphone test: the microphone runs and its level is raised as "ZOLIVE_VOLUME_CHANGE" (map
    // "volume", 0-255, with "uid" the own user id) five times a second while on.
    virtual int enableMicrophoneTest(bool on) = 0;
    // Plays the sound file on the chosen speaker, over and over, while play is true; an empty file
    // name or play false stops it.
    virtual int playTestFile(const QString& filePath, bool play) = 0;
};
