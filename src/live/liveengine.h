#pragma once

#include "platform/moduleapi.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class AudioMixer;
class DeviceManager;
class IZoLiveVideoView;
class LiveChannel;
class StreamMessenger;

// The live audio/video engine as the windows use it: devices, camera preview and the own picture
// in views, the microphone level, the speaker test, mixing a sound file into the local playback and
// the sent audio, the playback volume, and the media channel of a lesson through a LiveChannel made
// by the channel factory. Every event is raised on ZoLiveUtils on the GUI thread.
//
// The engine lives in the module libnorvale-live.so (live/liveenginemodule.h), which alone links
// GStreamer: instance() loads it when the first engine is asked for. Without the module there is no
// engine, and everything that needs one is skipped (the lesson goes on without sound and video).
//
// One engine per process; it lives on the GUI thread and is called there only. Every operation
// before start() or after release() is a safe no-op (an int result is then
// ZoLiveResult::NotInitialized, a bool false, a pointer null), except the log file and the channel
// factory, which may be set at any time. start() on a started engine releases it first.
class NORVALE_MODULE_API LiveEngine : public QObject
{
    Q_OBJECT
public:
    // The local uid of the device preview (setupLocalVideo).
    static constexpr unsigned kPreviewUid = static_cast<unsigned>(-1000);

    using ChannelFactory = std::function<std::unique_ptr<LiveChannel>()>;

    // The engine of the live module, loaded on the first call (GUI thread). Null when the module
    // cannot be loaded: the reason is logged once and kept in loadError().
    static LiveEngine* instance();
    // Why instance() has no engine; empty while it has one or has not been asked yet.
    static QString loadError();
    // A view that is destroyed calls this; it is then detached wherever it was set up.
    static void forgetView(IZoLiveVideoView* view);

    ~LiveEngine() override;

    // Opens the devices and raises "ZOLIVE_ENGIN_INIT" (or "ZOLIVE_ENGIN_INIT_FAIL" with the reason)
    // at the next turn of the event loop. Uses the init parameters of ZoLiveUtils.
    virtual void start() = 0;
    // Joins the media channel of ZoLiveUtils's join parameters through a new channel of the factory;
    // true when the join started (ZOLIVE_JOIN_SUCCESS or ZOLIVE_JOIN_FAIL follows).
    virtual bool joinChannel() = 0;
    virtual void leaveChannel() = 0;
    virtual bool isInitialized() const = 0;
    // Leaves the channel, stops every capture and playback, detaches every view. A second call does
    // nothing.
    virtual void release() = 0;

    // Stops sending the own sound (the microphone level drops to 0) / picture (the own views, except
    // the device preview, are cleared and get no frames).
    virtual void muteLocalAudio(bool mute) = 0;
    virtual void muteLocalVideo(bool mute) = 0;
    // Holds the own sound back while a teaching video plays, apart from muteLocalAudio: releasing
    // the hold gives the microphone back as muteLocalAudio last left it (never opens a microphone
    // that the user or the teacher closed meanwhile). isLocalAudioMuted reports muteLocalAudio's
    // state only.
    virtual void setLocalAudioHeld(bool held) = 0;
    virtual bool isLocalAudioHeld() const = 0;
    // Renders the own camera (uid the own user id, or kPreviewUid for the device preview) or member
    // uid into view; a null view detaches the view of that uid. uid 0 is refused. One view shows one
    // user: setting a view up again moves it.
    virtual void setupLocalVideo(IZoLiveVideoView* view, unsigned uid) = 0;
    virtual void setupRemoteVideo(IZoLiveVideoView* view, unsigned uid) = 0;
    // Detaches view wherever it is set up.
    virtual void detachView(IZoLiveVideoView* view) = 0;
    virtual void muteRemoteAudio(unsigned uid, bool mute) = 0;
    virtual bool isLocalAudioMuted() const = 0;
    virtual bool isLocalVideoMuted() const = 0;

    // The others' sound plays at n x 25 %; n is kept within 0 to 4.
    virtual void setVolumeMultiple(int n) = 0;
    virtual int volumeMultiple() const = 0;

    // From now on the engine writes its log into folder/fileName (0600, appended).
    virtual void setLogFile(const QString& folder, const QString& fileName) = 0;
    // One of the engine's video profile numbers; 0 or a negative ZoLiveResult.
    virtual int setVideoProfile(int profile) = 0;
    // The folder of the current log file, ending with a separator; empty before setLogFile.
    virtual QString logDir() const = 0;
    virtual QString logFileName() const = 0;

    virtual DeviceManager* deviceManager() = 0;
    virtual AudioMixer* audioMixer() = 0;
    virtual StreamMessenger* streamMessenger() = 0;

    // Makes the channel of each joinChannel: by default the Janus media server's (server address
    // from the start-up configuration); tests put their own in. Without one, joinChannel fails.
    virtual void setChannelFactory(ChannelFactory factory) = 0;
    virtual bool isInChannel() const = 0;

signals:
    // The log file changed (setLogFile): its folder (with separator) and name.
    void signal_logFileChanged(const QString& folder, const QString& fileName);

protected:
    LiveEngine() = default;
};
