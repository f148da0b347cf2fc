#pragma once

#include "live/zoliveparams.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class AudioMixer;
class DeviceManager;
class IZoLiveVideoView;
class KxAny;
class LiveChannel;
struct ZoLiveError;
class StreamMessenger;

// The live audio/video engine, built on GStreamer: devices, camera preview and the own picture in
// views, the microphone level, the speaker test, mixing a sound file into the local playback and
// the sent audio, the playback volume, and the media channel of a lesson through a LiveChannel made
// by the channel factory. Every event is raised on ZoLiveUtils on the GUI thread.
//
// One engine per process (instance()); it lives on the GUI thread and is called there only. Every
// operation before start() or after release() is a safe no-op (an int result is then
// ZoLiveResult::NotInitialized, a bool false, a pointer null), except the log file and the channel
// factory, which may be set at any time. start() on a started engine releases it first.
class RtcEngine : public QObject
{
    Q_OBJECT
public:
    // The local uid of the device preview (setupLocalVideo).
    static constexpr unsigned kPreviewUid = static_cast<unsigned>(-1000);

    using ChannelFactory = std::function<std::unique_ptr<LiveChannel>()>;

    static RtcEngine* instance();
    // A view that is destroyed calls this; it is then detached wherever it was set up.
    static void forgetView(IZoLiveVideoView* view);

    RtcEngine();
    ~RtcEngine() override;

    // Opens the devices and raises "ZOLIVE_ENGIN_INIT" (or "ZOLIVE_ENGIN_INIT_FAIL" with the reason)
    // at the next turn of the event loop. Uses the init parameters of ZoLiveUtils.
    void start();
    // Joins the media channel of ZoLiveUtils's join parameters through a new channel of the factory;
    // true when the join started (ZOLIVE_JOIN_SUCCESS or ZOLIVE_JOIN_FAIL follows).
    bool joinChannel();
    void leaveChannel();
    bool isInitialized() const;
    // Leaves the channel, stops every capture and playback, detaches every view. A second call does
    // nothing.
    void release();

    // Stops sending the own sound (the microphone level drops to 0) / picture (the own views, except
    // the device preview, are cleared and get no frames).
    void muteLocalAudio(bool mute);
    void muteLocalVideo(bool mute);
    // Holds the own sound back while a teaching video plays, apart from muteLocalAudio: releasing
    // the hold gives the microphone back as muteLocalAudio last left it (never opens a microphone
    // that the user or the teacher closed meanwhile). isLocalAudioMuted reports muteLocalAudio's
    // state only.
    void setLocalAudioHeld(bool held);
    bool isLocalAudioHeld() const;
    // Renders the own camera (uid the own user id, or kPreviewUid for the device preview) or member
    // uid into view; a null view detaches the view of that uid. uid 0 is refused. One view shows one
    // user: setting a view up again moves it.
    void setupLocalVideo(IZoLiveVideoView* view, unsigned uid);
    void setupRemoteVideo(IZoLiveVideoView* view, unsigned uid);
    void muteRemoteAudio(unsigned uid, bool mute);
    bool isLocalAudioMuted() const;
    bool isLocalVideoMuted() const;

    // The others' sound plays at n x 25 %; n is kept within 0 to 4.
    void setVolumeMultiple(int n);
    int volumeMultiple() const;

    // From now on the engine writes its log into folder/fileName (0600, appended).
    void setLogFile(const QString& folder, const QString& fileName);
    // One of the profile numbers of LiveVideoProfiles; 0 or a negative ZoLiveResult.
    int setVideoProfile(int profile);
    // The folder of the current log file, ending with a separator; empty before setLogFile.
    QString logDir() const;
    QString logFileName() const;

    DeviceManager* deviceManager();
    AudioMixer* audioMixer();
    StreamMessenger* streamMessenger();

    // Makes the channel of each joinChannel: by default the Janus media server's (JanusLiveChannel,
    // server address from the start-up configuration); tests put their own in. Without one,
    // joinChannel fails.
    void setChannelFactory(ChannelFactory factory);
    bool isInChannel() const;

signals:
    // The log file changed (setLogFile): its folder (with separator) and name.
    void signal_logFileChanged(const QString& folder, const QString& fileName);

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
