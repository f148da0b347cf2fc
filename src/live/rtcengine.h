#pragma once

#include "live/liveengine.h"
#include "live/zoliveparams.h"

#include <QString>
#include <memory>

class KxAny;
struct ZoLiveError;

// The live engine of the module libnorvale-live.so (see LiveEngine), built on GStreamer. One engine
// per process (instance()); the module hands it out through its entry.
class RtcEngine : public LiveEngine
{
    Q_OBJECT
public:
    static RtcEngine* instance();

    RtcEngine();
    ~RtcEngine() override;

    void start() override;
    bool joinChannel() override;
    void leaveChannel() override;
    bool isInitialized() const override;
    void release() override;

    void muteLocalAudio(bool mute) override;
    void muteLocalVideo(bool mute) override;
    void setLocalAudioHeld(bool held) override;
    bool isLocalAudioHeld() const override;
    void setupLocalVideo(IZoLiveVideoView* view, unsigned uid) override;
    void setupRemoteVideo(IZoLiveVideoView* view, unsigned uid) override;
    void detachView(IZoLiveVideoView* view) override;
    void muteRemoteAudio(unsigned uid, bool mute) override;
    bool isLocalAudioMuted() const override;
    bool isLocalVideoMuted() const override;

    void setVolumeMultiple(int n) override;
    int volumeMultiple() const override;

    void setLogFile(const QString& folder, const QString& fileName) override;
    // One of the profile numbers of LiveVideoProfiles.
    int setVideoProfile(int profile) override;
    QString logDir() const override;
    QString logFileName() const override;

    DeviceManager* deviceManager() override;
    AudioMixer* audioMixer() override;
    StreamMessenger* streamMessenger() override;

    // By default the channel is the Janus media server's (JanusLiveChannel).
    void setChannelFactory(ChannelFactory factory) override;
    bool isInChannel() const override;

private:
    friend class RtcDeviceManager;
    friend class RtcAudioMixer;
    friend class RtcStreamMessenger;
    friend class RtcChannelHost;
    struct Private;

    // What a channel reports, on the GUI thread.
    void handleJoinSuccess(unsigned uid);
    void handleJoinFailure(const ZoLiveError& error);
    void handleUserJoined(unsigned uid);
    void handleUserLeft(unsigned uid);
    void handleUserCameraMuted(unsigned uid, bool muted);
    void handleStreamMessage(unsigned fromUid, const QString& text);
    void handleRemoteAudioAdded(const QString& channel, unsigned uid);
    void handleRemoteAudioGone(const QString& channel);

    void updateMedia();
    void updateCamera();
    void updateMicrophone();
    void updatePlayout();
    void onDevicesChanged();
    void raise(const QString& event, const KxAny& payload);
    void stopTestSound();
    void stopMixingFile();
    double remoteVolume(unsigned uid) const;

    std::unique_ptr<Private> d;
};
