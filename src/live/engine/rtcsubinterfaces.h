/*
 * Thin adapters that present parts of one RtcEngine as separate device, mixing and messaging
 * interfaces. The only state each object holds is a raw pointer to the engine given to its
 * constructor, so creating one is cheap and whatever a call changes lives elsewhere.
 */
#pragma once

#include "live/audiomixer.h"
#include "live/devicemanager.h"
#include "live/streammessenger.h"

// The forward declaration is enough here because the classes store only a pointer; the code that
// calls into the engine needs its full type.
class RtcEngine;

// The engine's sub-interfaces; each forwards to the engine it belongs to.
class RtcDeviceManager : public DeviceManager
{
public:
    explicit RtcDeviceManager(RtcEngine* engine)
        : m_engine(engine)
    {
    }
    void startDeviceTest() override;
    void stopDeviceTest() override;
    ZoLiveDeviceMap deviceMap() const override;
    int setPlayoutDevice(const QString& id) override;
    int setRecordingDevice(const QString& id) override;
    int setCamera(const QString& id) override;
    int enableCameraTest(bool on) override;
    int enableMicrophoneTest(bool on) override;
    int playTestFile(const QString& filePath, bool play) override;

private:
    int selectDevice(int kind, const QString& id);
    // Not owned and not checked for null by the constructor: the engine must outlive this object.
    RtcEngine* m_engine;
};

class RtcAudioMixer : public AudioMixer
{
public:
    explicit RtcAudioMixer(RtcEngine* engine)
        : m_engine(engine)
    {
    }
    int setMixingVolume(int volume) override;
    int startMixing(const char* filePath, bool loopback, bool replace, int cycle) override;
    int stopMixing() override;
    int pauseMixing() override;
    int resumeMixing() override;
    int getMixingPosition() const override;

private:
    RtcEngine* m_engine;
};

class RtcStreamMessenger : public StreamMessenger
{
public:
    explicit RtcStreamMessenger(RtcEngine* engine)
        : m_engine(engine)
    {
    }
    void sendStreamMessage(const QString& targetUid, const QString& message, const QString& uuid) override;

private:
    RtcEngine* m_engine;
};
