#pragma once

#include "live/webrtcpeer.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <gst/gst.h>
#include <map>
#include <memory>

// A decoded picture of a remote member, handed to that member's view.
struct RemoteVideoFrame
{
    QString uid;
    QImage image; // Format_RGB32; shares the decoder's buffer until written to
    qint64 arrivalUs = 0; // monotonic clock (g_get_monotonic_time) when the picture was ready
};
using RemoteVideoSink = std::function<void(const RemoteVideoFrame& frame)>;

// What a member sends: GStreamer sources of raw audio and video, each given as a pipeline
// description or made by a function (which returns a new element with one source pad). An empty
// source is not sent.
struct ChannelSources
{
    QString videoDescription;
    QString audioDescription;
    std::function<GstElement*()> makeVideo;
    std::function<GstElement*()> makeAudio;

    bool hasVideo() const { return !videoDescription.isEmpty() || makeVideo; }
    bool hasAudio() const { return !audioDescription.isEmpty() || makeAudio; }
};

// Where the others' media goes when the live engine plays it itself: GStreamer sink bins (sink pad
// "sink", any raw video or audio) made per member, on a streaming thread. The engine then shows the
// pictures, plays, mixes and mutes the sound and measures its level; the channel only decodes. Left
// empty, the channel plays the others itself (its own mix, levels and view sinks).
struct ChannelOutputs
{
    std::function<GstElement*(const QString& uid)> makeVideoSink;
    std::function<GstElement*(const QString& uid)> makeAudioSink;

    bool external() const { return makeVideoSink || makeAudioSink; }
};

// Picture size, rate and bit rate of the sent video.
struct ChannelVideoFormat
{
    int width = 640;
    int height = 480;
    int fps = 15;
    int kbps = 500;
};

// The channel's media in one GStreamer pipeline: the publishing branch (sources, VP8 and Opus
// encoders, the publishing webrtcbin), one bin per received member feed (webrtcbin, decoders, the
// member's volume and its pictures to the member's view), the mix of everything heard with its
// output, and the data-only webrtcbin of the stream messages. Owned and driven by the channel's
// thread; views and levels are reached from streaming threads as noted.
class ChannelMedia
{
public:
    using Poster = WebRtcPeer::Poster;
    // Speaking level 0-255 of one member (the own uid for what is sent), on the owner's thread.
    using LevelCallback = std::function<void(const QString& uid, int level)>;
    using ErrorCallback = std::function<void(const QString& error)>;

    struct Settings
    {
        QString iceAddress;
        int jitterMs = 50;
        QString audioSinkDescription = QStringLiteral("autoaudiosink");
        ChannelOutputs outputs; // external outputs: no mix, no levels here
    };

    explicit ChannelMedia(Poster poster);
    ~ChannelMedia();
    ChannelMedia(const ChannelMedia&) = delete;
    ChannelMedia& operator=(const ChannelMedia&) = delete;

    void setLevelCallback(LevelCallback callback) { m_shared->onLevel = std::move(callback); }
    void setErrorCallback(ErrorCallback callback) { m_shared->onError = std::move(callback); }

    // Builds the pipeline with the playback mix and starts it; false (logged) when it cannot.
    bool start(const Settings& settings);
    // Stops and removes everything.
    void stop();
    bool isRunning() const { return m_pipeline != nullptr; }
    void setIceAddress(const QString& address) { m_settings.iceAddress = address; }

    // The publishing connection with its sources; null when a source cannot be built.
    WebRtcPeer* createPublisher(const ChannelSources& sources, const QString& ownUid, QString* error);
    void removePublisher();
    WebRtcPeer* publisher() const { return m_publisher.get(); }

    // A receiving connection for one feed of member uid.
    WebRtcPeer* createSubscriber(const QString& feed, const QString& uid);
    void removeSubscriber(const QString& feed);
    WebRtcPeer* subscriber(const QString& feed) const;

    // The data-only connection of the stream messages.
    WebRtcPeer* createDataPeer();
    void removeDataPeer();
    WebRtcPeer* dataPeer() const { return m_data.get(); }

    void setLocalAudioMuted(bool muted);
    void setLocalVideoMuted(bool muted);
    bool isLocalVideoMuted() const { return m_localVideoMuted; }
    void setVideoFormat(const ChannelVideoFormat& format);
    ChannelVideoFormat videoFormat() const { return m_format; }
    // Local playback only: what the others hear is not touched.
    void setRemoteAudioMuted(const QString& uid, bool muted);
    // Gain of everything heard: n x 25 %.
    void setVolumeMultiple(int multiple);

    // Views: any thread. A frame of uid goes to its sink (none: dropped). Sinks run on streaming
    // threads and must return quickly.
    void setRemoteVideoSink(const QString& uid, RemoteVideoSink sink);
    // Monotonic milliseconds (g_get_monotonic_time / 1000) of the last received media packet; 0 before.
    qint64 lastRemoteMediaMs() const { return m_shared->lastRemoteMediaMs.load(); }
    // Level 0-255 of the mix that is played.
    int heardLevel() const { return m_shared->heardLevel.load(); }

private:
    struct Feed;
    struct Shared
    {
        Poster post;
        LevelCallback onLevel;
        ErrorCallback onError;
        std::atomic<qint64> lastRemoteMediaMs {0};
        std::atomic<int> heardLevel {0};
        QMutex mutex; // guards what follows
        QHash<QString, RemoteVideoSink> sinks;
        QHash<QString, bool> remoteMuted;
        QHash<QString, QList<GstElement*>> remoteVolumes; // uid -> volume elements (not owned)
        double gain = 0.25;
    };

    // Holds the sent picture rate down to the format's (on the streaming thread).
    // Also holds keyframe requests down to one a second: every member who misses a packet asks
    // for one, and each keyframe costs far more to make and to send than a usual picture.
    struct FrameGate
    {
        std::atomic<int> fps {15};
        GstClockTime next = GST_CLOCK_TIME_NONE; // streaming thread only
        std::atomic<qint64> lastKeyframeMs {0};
        std::atomic<bool> keyframeDue {false};
        GstPad* encoderSource = nullptr; // set while publishing
    };
    static GstPadProbeReturn onFrameGate(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static GstPadProbeReturn onKeyframeRequest(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static void requestKeyframe(GstPad* encoderSource);
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer data);
    void linkIncoming(const std::shared_ptr<Feed>& feed, GstPad* pad);
    // Decodes into the engine's sink of uid; false for a stream of another kind.
    bool linkToOutput(
        GstBin* bin, GstPad* pad, const QString& uid, const QString& media, const QString& encoding);
    GstElement* buildVideoBranch(GstBin* bin, const ChannelSources& sources, QString* error);
    GstElement* buildAudioBranch(
        GstBin* bin, const ChannelSources& sources, const QString& ownUid, QString* error);
    bool linkToWebrtc(GstElement* from, GstElement* webrtc, const char* media);
    double remoteVolumeFor(const QString& uid);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<FrameGate> m_frameGate;
    Settings m_settings;
    GstElement* m_pipeline = nullptr;
    GstElement* m_mixer = nullptr;
    GstElement* m_publishBin = nullptr;
    GstElement* m_videoCaps = nullptr;
    GstElement* m_videoValve = nullptr;
    GstElement* m_videoEncoder = nullptr;
    GstElement* m_audioMute = nullptr;
    std::unique_ptr<WebRtcPeer> m_publisher;
    std::unique_ptr<WebRtcPeer> m_data;
    std::map<QString, std::shared_ptr<Feed>> m_feeds;
    ChannelVideoFormat m_format;
    bool m_localVideoMuted = false;
    bool m_localAudioMuted = false;
};
