/*
 * Runs the media side of a live lesson: camera, microphone and speaker pipelines, one media
 * channel, and the device, mixing and messaging interfaces around them. Calls change flags in
 * Private, then updateCamera, updateMicrophone and updatePlayout compare the flags with what runs
 * and start or stop pipelines. A joined channel fetches its sources and sinks from RtcChannelHost
 * and reports back through a gate to the handle functions, which raise events. Taps carry captured
 * media to the channel, and named interaudio channels carry sound to the speaker. Media calls do
 * nothing until start has succeeded.
 */
#include "live/rtcengine.h"

#include "live/engine/enginegst.h"
#include "live/engine/livecapture.h"
#include "live/engine/livedevicewatcher.h"
#include "live/engine/liveenginelog.h"
#include "live/engine/livehandoff.h"
#include "live/engine/liveplayout.h"
#include "live/engine/livevideoprofiles.h"
#include "live/engine/liveviewhub.h"
#include "live/engine/rtcsubinterfaces.h"
#include "live/januslivechannel.h"
#include "live/kxany.h"
#include "live/zoliveresult.h"
#include "live/zoliveutils.h"
#include "mgr/singleton.h"
#include "utility/startupconfig.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QUrl>
#include <QVariantMap>
#include <unistd.h>

namespace {
// 65536 bytes, used when the startup configuration sets no limit. It is compared with the UTF-8
// size of a message, and a message of exactly this size still passes.
constexpr int kDefaultMaxStreamMessageBytes = 64 * 1024;

// Gives 0 for text that is no decimal unsigned number, so 0 cannot be told apart from an
// unreadable uid: " 42 " gives 42, while "abc", "-1" and "4294967296" (over 32 bits) give 0.
// sendStreamMessage relies on this to refuse a bad target.
unsigned uidFromText(const QString& text)
{
    bool ok = false;
    const unsigned uid = text.trimmed().toUInt(&ok);
    return ok ? uid : 0;
}

// Event payloads carry uids as text, so the handle functions convert them here before raising an
// event.
QString uidText(unsigned uid)
{
    return QString::number(uid);
}
} // namespace

// ---- the channel's host: one per joined channel ----

// What a channel reaches of the engine. Reports travel through the host's gate, which closes when
// the engine leaves that channel, so a late report of an old channel never reaches a new one.
class RtcChannelHost : public LiveChannelHost
{
public:
    // The gate is made new for each host, so closing it silences this channel only; the taps and
    // the hub are the engine's own and serve one channel after the other.
    RtcChannelHost(RtcEngine* engine, const QString& interPrefix, const ZoLiveVideoProfile& profile,
        std::shared_ptr<LiveSendTap> videoTap, std::shared_ptr<LiveSendTap> audioTap, LiveViewHub* hub)
        : m_engine(engine)
        , m_gate(std::make_shared<LiveGate>(engine))
        , m_interPrefix(interPrefix)
        , m_profile(profile)
        , m_videoTap(std::move(videoTap))
        , m_audioTap(std::move(audioTap))
        , m_hub(hub)
    {
    }
    // leaveChannel and handleJoinFailure have closed the gate already when they drop the host.
    // Closing here as well covers the host that joinChannel throws away when the channel does not
    // start joining.
    ~RtcChannelHost() override { close(); }

    void close() { m_gate->close(); }
    // Changes what the next createLocalVideoSource asks for; a source that exists already keeps
    // the caps it was made with.
    void setProfile(const ZoLiveVideoProfile& profile)
    {
        QMutexLocker locker(&m_mutex);
        m_profile = profile;
    }

    // The caps are fixed from the profile at the moment of the call: a profile of 640x480 at 15
    // gives I420 frames of that size at 15/1 with square pixels. The frames come out of the tap
    // that the camera feeds, so the channel never opens the camera itself.
    GstElement* createLocalVideoSource() override
    {
        const ZoLiveVideoProfile profile = videoProfile();
        return m_videoTap->createSource(
            QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1,pixel-aspect-ratio=1/1")
                .arg(profile.width)
                .arg(profile.height)
                .arg(profile.frameRate),
            "local-video-");
    }
    GstElement* createLocalAudioSource() override
    {
        return m_audioTap->createSource(EngineGst::audioCaps(), "local-audio-");
    }
    // Ends a member's video in an appsink that holds one frame and drops the older one, without
    // waiting for the clock, so a slow view skips frames instead of delaying the stream. The relay
    // then takes each frame to the hub under the member's uid. Returns null if the bin cannot be
    // built.
    GstElement* createRemoteVideoSink(unsigned uid) override
    {
        // Converted once, at the size the member's view draws it.
        GstElement* bin = EngineGst::makeBin(LiveFrameRelay::scalerDescription()
            + QStringLiteral(" ! appsink name=frames sync=false max-buffers=1 drop=true"));
        if (!bin)
            return nullptr;
        // Copied to a local so that the callbacks hold the hub and not this host, which may be
        // gone while a sink still delivers frames.
        LiveViewHub* hub = m_hub;
        auto relay = std::make_shared<LiveFrameRelay>(
            m_gate, [hub, uid](const ZoLiveVideoFramePtr& frame) { hub->deliverRemote(uid, frame); },
            [hub, uid](const QSize& source) { return hub->remoteTarget(uid, source); });
        GstElement* sink = EngineGst::child(bin, "frames");
        relay->attach(sink);
        relay->scaleWith(bin);
        // Gives back only the reference that child handed out; the bin holds its own, so the
        // appsink stays.
        gst_object_unref(sink);
        return bin;
    }
    // Sends a member's sound into an interaudio channel of its own and tells the engine the name,
    // so that updatePlayout can add it as a speaker input. Returns null, and reports nothing, if
    // the bin cannot be built.
    GstElement* createRemoteAudioSink(unsigned uid) override
    {
        QString channel;
        {
            // The serial makes every sink's name unique, even for the same member: uid 7 as the
            // third sink gives "<prefix>-r7-3". A late report that an old sink has gone therefore
            // cannot remove the entry of its successor.
            QMutexLocker locker(&m_mutex);
            channel = QStringLiteral("%1-r%2-%3").arg(m_interPrefix).arg(uid).arg(++m_serial);
        }
        GstElement* bin = EngineGst::makeBin(
            QStringLiteral("audioconvert ! audioresample ! %1 ! interaudiosink channel=%2")
                .arg(EngineGst::audioCaps(), channel));
        if (!bin)
            return nullptr;
        RtcEngine* engine = m_engine;
        m_gate->post([engine, channel, uid] { engine->handleRemoteAudioAdded(channel, uid); });
        // When the channel drops the sink, the speaker stops taking its sound.
        struct Gone
        {
            // Held by shared pointer because the bin may outlive the host; posting then still
            // reaches a valid gate, which is closed by that time.
            std::shared_ptr<LiveGate> gate;
            RtcEngine* engine;
            QString channel;
        };
        // GLib calls this once, when the bin is being disposed of, on whichever thread drops the
        // last reference. So it only posts to the engine, and it must not use the object it is
        // told about.
        g_object_weak_ref(
            G_OBJECT(bin),
            [](gpointer data, GObject*) {
                auto* gone = static_cast<Gone*>(data);
                // The values are copied out first, because gone is deleted before the posted
                // function needs them.
                RtcEngine* target = gone->engine;
                const QString name = gone->channel;
                gone->gate->post([target, name] { target->handleRemoteAudioGone(name); });
                delete gone;
            },
            new Gone {m_gate, engine, channel});
        return bin;
    }
    // Returns a copy taken under the lock, so width, height and frame rate belong to the same
    // profile even while setProfile runs on another thread.
    ZoLiveVideoProfile videoProfile() const override
    {
        QMutexLocker locker(&m_mutex);
        return m_profile;
    }

    void onJoinSuccess(unsigned uid) override
    {
        post([uid](RtcEngine* engine) { engine->handleJoinSuccess(uid); });
    }
    void onJoinFailure(const ZoLiveError& error) override
    {
        post([error](RtcEngine* engine) { engine->handleJoinFailure(error); });
    }
    void onUserJoined(unsigned uid) override
    {
        post([uid](RtcEngine* engine) { engine->handleUserJoined(uid); });
    }
    void onUserLeft(unsigned uid) override
    {
        post([uid](RtcEngine* engine) { engine->handleUserLeft(uid); });
    }
    void onUserCameraMuted(unsigned uid, bool muted) override
    {
        post([uid, muted](RtcEngine* engine) { engine->handleUserCameraMuted(uid, muted); });
    }
    void onStreamMessage(unsigned fromUid, const QString& text) override
    {
        post([fromUid, text](RtcEngine* engine) { engine->handleStreamMessage(fromUid, text); });
    }
    void onNetworkQuality(int quality) override
    {
        post([quality](
                 RtcEngine* engine) { engine->raise(QLatin1String(ZoLiveEvent::NetworkQuality), quality); });
    }
    void onNetworkStatus(bool connected) override
    {
        post([connected](RtcEngine* engine) {
            LiveEngineLog::info(QStringLiteral("channel: network %1").arg(connected ? "up" : "down"));
            engine->raise(QLatin1String(ZoLiveEvent::NetworkStatus), connected);
        });
    }
    void onChannelKeyRequested() override
    {
        post(
            [](RtcEngine* engine) { engine->raise(QLatin1String(ZoLiveEvent::RequestChannelKey), KxAny()); });
    }
    void onForcedOffline() override
    {
        post([](RtcEngine* engine) {
            LiveEngineLog::warning(QStringLiteral("channel: forced offline"));
            engine->raise(QLatin1String(ZoLiveEvent::UserForceOffline), QString());
        });
    }
    void onConnectionLost() override
    {
        post([](RtcEngine* engine) {
            LiveEngineLog::warning(QStringLiteral("channel: connection lost"));
            engine->raise(QLatin1String(ZoLiveEvent::UserNetworkDisconnect), QString());
        });
    }

private:
    // Common way of the reports into the engine. The callers above capture their arguments by
    // value, since the references they were given may have ended when the function runs.
    void post(std::function<void(RtcEngine*)> function)
    {
        // The posted function must not capture this host: handleJoinFailure destroys the host
        // while a function posted here is still running.
        RtcEngine* engine = m_engine;
        m_gate->post([engine, function] { function(engine); });
    }

    RtcEngine* m_engine;
    std::shared_ptr<LiveGate> m_gate;
    // Guards m_profile and m_serial, which the channel's calls and the engine's setProfile may
    // touch from different threads.
    mutable QMutex m_mutex;
    QString m_interPrefix;
    ZoLiveVideoProfile m_profile;
    int m_serial = 0;
    std::shared_ptr<LiveSendTap> m_videoTap;
    std::shared_ptr<LiveSendTap> m_audioTap;
    LiveViewHub* m_hub;
};

// ---- engine state ----

struct RtcEngine::Private
{
    // The pipelines, the watcher and the hub are children of the engine: moveToThread takes them
    // along, and QObject deletes them after Private itself has gone. The engine's d is not set yet
    // while this runs, so their constructors must not reach back into it.
    explicit Private(RtcEngine* engine)
        : watcher(new LiveDeviceWatcher(engine))
        , hub(new LiveViewHub(RtcEngine::kPreviewUid, engine))
        , camera(new LiveCamera(engine))
        , microphone(new LiveMicrophone(engine))
        , playout(new LivePlayout(engine))
        , testPlayer(new LiveFilePlayer(QStringLiteral("test sound"), engine))
        , mixingPlayer(new LiveFilePlayer(QStringLiteral("mixing"), engine))
        , deviceManager(engine)
        , audioMixer(engine)
        , streamMessenger(engine)
    {
        LiveVideoProfiles::lookup(LiveVideoProfiles::kDefaultProfile, &profile);
    }

    // Set at the end of a successful start and cleared by release. The media calls test it first,
    // so they have no effect on a stopped engine.
    bool started = false;
    std::shared_ptr<LiveGate> gate; // per start; closed by release
    int startSerial = 0;
    QString interPrefix; // names the interaudio channels of this start
    // The user id as start was given it, which goes into the microphone's level events unchanged;
    // ownUid is its number, or 0 if it is not numeric.
    QString ownUidText;
    unsigned ownUid = 0;

    QString logFolder; // with a trailing separator
    QString logFileName;

    // The lesson's media channel on the Janus media server, unless replaced (setChannelFactory).
    ChannelFactory channelFactory = &JanusLiveChannel::create;
    // Set and dropped together with channelHost. The channel is given the host as a plain pointer,
    // so leaving resets the channel first and the host after it.
    std::unique_ptr<LiveChannel> channel;
    std::unique_ptr<RtcChannelHost> channelHost;

    int videoProfileNumber = LiveVideoProfiles::kDefaultProfile;
    ZoLiveVideoProfile profile;
    // From 0 to 4, in quarters of full volume; see remoteVolume.
    int volumeMultiple = 1;
    // Kept apart from audioHeld, so that ending a hold does not undo a mute and unmuting does not
    // break a hold. The own sound is sent only while both are false.
    bool audioMuted = false;
    bool audioHeld = false; // a teaching video holds the own sound back
    bool videoMuted = false;
    // Kept by member and not by interaudio channel, so a mute also holds for sound of that member
    // that arrives later. Leaving the channel clears it.
    QSet<unsigned> remoteAudioMuted;

    bool cameraTest = false;
    bool microphoneTest = false;
    // The failed flags stay set so that the update functions do not open a broken device again at
    // every call. A change of devices, a new choice of device, an explicit test or playback, or
    // release clears them.
    bool cameraFailed = false;
    bool microphoneFailed = false;
    bool playoutFailed = false;
    // The id that was chosen, while cameraUsed is the id of the device actually opened. They
    // differ when the watcher falls back to another device, and onDevicesChanged compares them to
    // find a capture that has to move.
    QString cameraId;
    QString microphoneId;
    QString speakerId;
    QString cameraUsed;
    QString microphoneUsed;
    QString speakerUsed;

    bool testSound = false;
    bool mixing = false;
    bool mixingReplace = false;
    // True when the mixed file goes to the speaker only and not to the channel.
    bool mixingLoopback = false;
    int mixingVolume = 100;
    QHash<QString, unsigned> remoteAudio; // interaudio channel -> member

    LiveDeviceWatcher* watcher;
    LiveViewHub* hub;
    LiveCamera* camera;
    LiveMicrophone* microphone;
    LivePlayout* playout;
    LiveFilePlayer* testPlayer;
    LiveFilePlayer* mixingPlayer;
    // Made by each start around that start's gate and dropped by release.
    std::shared_ptr<LiveFrameRelay> localRelay;
    // Connects a capture pipeline with the channel's source. The tap outlives both sides, so the
    // camera can restart without the channel, and a channel can be left without closing a preview.
    std::shared_ptr<LiveSendTap> videoTap = std::make_shared<LiveSendTap>();
    std::shared_ptr<LiveSendTap> audioTap = std::make_shared<LiveSendTap>();

    RtcDeviceManager deviceManager;
    RtcAudioMixer audioMixer;
    RtcStreamMessenger streamMessenger;

    // Gives the name under which two pipelines of this process meet, such as "<prefix>-mix". The
    // writing and the reading side must use the same suffix: "test" and "mix" lead to the speaker,
    // "send" to the microphone pipeline.
    QString channelName(const char* suffix) const
    {
        return interPrefix + QLatin1Char('-') + QLatin1String(suffix);
    }
};

// ---- RtcEngine ----

RtcEngine* RtcEngine::instance()
{
    return Singleton<RtcEngine>::instance();
}

// Has no check of started, so a view can take itself out after release as well.
void RtcEngine::detachView(IZoLiveVideoView* view)
{
    d->hub->forget(view);
}

RtcEngine::RtcEngine()
    : d(std::make_unique<Private>(this))
{
    // The engine and its pipelines' reports live on the GUI thread.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    connect(d->watcher, &LiveDeviceWatcher::signal_devicesChanged, this, &RtcEngine::onDevicesChanged);
    // Only the flag is set and the stale picture removed; the camera is not opened again here, so
    // a device that fails at once cannot cause an endless round of attempts.
    connect(d->camera, &LivePipeline::signal_failed, this, [this](const QString& reason) {
        d->cameraFailed = true;
        d->hub->clearLocal();
        ZoLiveUtils::instance()->logError(QStringLiteral("live_camera_error"), reason);
    });
    connect(d->microphone, &LivePipeline::signal_failed, this, [this](const QString& reason) {
        d->microphoneFailed = true;
        ZoLiveUtils::instance()->logError(QStringLiteral("live_microphone_error"), reason);
    });
    connect(d->playout, &LivePipeline::signal_failed, this, [this](const QString& reason) {
        d->playoutFailed = true;
        ZoLiveUtils::instance()->logError(QStringLiteral("live_speaker_error"), reason);
    });
    // A failed player goes through the ordinary stop, which also takes its input away from the
    // speaker.
    connect(d->testPlayer, &LivePipeline::signal_failed, this, [this](const QString& reason) {
        ZoLiveUtils::instance()->logError(QStringLiteral("live_test_sound_error"), reason);
        stopTestSound();
    });
    connect(d->mixingPlayer, &LivePipeline::signal_failed, this, [this](const QString& reason) {
        ZoLiveUtils::instance()->logError(QStringLiteral("live_mixing_error"), reason);
        stopMixingFile();
    });
    connect(d->mixingPlayer, &LiveFilePlayer::signal_finished, this, [this] {
        LiveEngineLog::info(QStringLiteral("mixing: the file has played"));
        stopMixingFile();
    });
    // The uid is left out when start was given no user id, so listeners must cope with a level
    // without one.
    connect(d->microphone, &LiveMicrophone::signal_level, this, [this](int volume) {
        QVariantMap map;
        if (!d->ownUidText.isEmpty())
            map.insert(QStringLiteral("uid"), d->ownUidText);
        map.insert(QStringLiteral("volume"), volume);
        raise(QLatin1String(ZoLiveEvent::VolumeChange), map);
    });
    connect(d->playout, &LivePlayout::signal_level, this, [this](unsigned uid, int volume) {
        QVariantMap map;
        map.insert(QStringLiteral("uid"), uidText(uid));
        map.insert(QStringLiteral("volume"), volume);
        raise(QLatin1String(ZoLiveEvent::VolumeChange), map);
    });
}

RtcEngine::~RtcEngine()
{
    // At process exit the dispatcher may be gone already: release raises no event and writes to the
    // action log only while it exists.
    release();
}

// Starts the engine, or restarts it if it runs. The gate has to exist before GStreamer is
// initialized, because even that failure is reported through it. Success and failure both arrive
// as events, EngineInit or EngineInitFail.
void RtcEngine::start()
{
    if (d->started) {
        LiveEngineLog::info(QStringLiteral("start: the engine runs already; it starts again"));
        release();
    }
    d->gate = std::make_shared<LiveGate>(this);
    const std::shared_ptr<LiveGate> gate = d->gate;
    QString error;
    if (!EngineGst::init(&error)) {
        LiveEngineLog::error(QStringLiteral("start: GStreamer cannot start: %1").arg(error));
        ZoLiveUtils::instance()->logError(QStringLiteral("live_engine_init_fail"), error);
        gate->post([this, error] { raise(QLatin1String(ZoLiveEvent::EngineInitFail), error); });
        // started is still false here, so the engine stays unusable, and a later start can try
        // again from the beginning.
        d->gate.reset();
        return;
    }
    const ZoLiveInitParams params = ZoLiveUtils::instance()->initParams();
    d->ownUidText = params.userId;
    d->ownUid = uidFromText(params.userId);
    // With process 4242 and the second start this gives "norvale-live-4242-2". The serial keeps a
    // late pipeline of the previous start from meeting the new ones on the same name.
    d->interPrefix = QStringLiteral("norvale-live-%1-%2").arg(::getpid()).arg(++d->startSerial);
    d->localRelay = std::make_shared<LiveFrameRelay>(
        gate, [this](const ZoLiveVideoFramePtr& frame) { d->hub->deliverLocal(frame); },
        [this](const QSize& source) { return d->hub->localTarget(source); });
    // Captured media stays local until a channel is joined; updateCamera and updateMicrophone open
    // the taps then.
    d->videoTap->setEnabled(false);
    d->audioTap->setEnabled(false);
    d->watcher->start(LiveDeviceWatcher::configuredMode());
    d->started = true;
    gchar* version = gst_version_string();
    LiveEngineLog::info(QStringLiteral("start: user %1, %2").arg(params.userId, QString::fromUtf8(version)));
    // gst_version_string returns a string that the caller owns.
    g_free(version);
    ZoLiveUtils::instance()->logNormal(
        QStringLiteral("live_engine_start"), QStringLiteral("{uid:%1}").arg(params.userId));
    // Goes through this start's gate, which release closes, so the event belongs to this run of
    // the engine only.
    gate->post([this] {
        LiveEngineLog::info(QStringLiteral("start: ready"));
        raise(QLatin1String(ZoLiveEvent::EngineInit), KxAny());
    });
}

bool RtcEngine::isInitialized() const
{
    return d->started;
}

// Stops everything and puts the state of a lesson back to its defaults; does nothing if the engine
// is not running, so the destructor and start may call it freely.
void RtcEngine::release()
{
    if (!d->started)
        return;
    // Must come first: leaveChannel returns early once started is false, and its updateMedia may
    // open a pipeline again, which the stops below then end.
    leaveChannel();
    d->gate->close();
    d->mixingPlayer->stop();
    d->testPlayer->stop();
    d->camera->stop();
    d->microphone->stop();
    d->playout->stop();
    d->hub->unbindAll();
    d->watcher->stop();
    d->gate.reset();
    d->localRelay.reset();
    d->videoTap->setEnabled(false);
    d->audioTap->setEnabled(false);
    d->started = false;
    // These belong to one run of the engine. The chosen devices, the volume multiple, the mixing
    // volume and the log file are not touched and carry over to the next start.
    d->audioMuted = false;
    d->audioHeld = false;
    d->videoMuted = false;
    d->hub->setLocalMuted(false);
    d->remoteAudioMuted.clear();
    d->remoteAudio.clear();
    d->cameraTest = false;
    d->microphoneTest = false;
    d->cameraFailed = false;
    d->microphoneFailed = false;
    d->playoutFailed = false;
    d->testSound = false;
    d->mixing = false;
    d->mixingReplace = false;
    d->videoProfileNumber = LiveVideoProfiles::kDefaultProfile;
    LiveVideoProfiles::lookup(d->videoProfileNumber, &d->profile);
    LiveEngineLog::info(QStringLiteral("release: the engine has stopped"));
    if (ZoLiveUtils::exists())
        ZoLiveUtils::instance()->logNormal(QStringLiteral("live_engine_release"), QStringLiteral("{}"));
}

// ---- channel ----

void RtcEngine::setChannelFactory(ChannelFactory factory)
{
    // Takes effect at the next joinChannel; a channel already joined stays. With an empty factory
    // joinChannel fails.
    d->channelFactory = std::move(factory);
}

bool RtcEngine::isInChannel() const
{
    return d->channel != nullptr;
}

// True means only that joining has begun; whether it worked arrives later as JoinSuccess or
// JoinFail. False means that no channel was taken over, and no event follows from here.
bool RtcEngine::joinChannel()
{
    if (!d->started)
        return false;
    const ZoLiveJoinParams params = ZoLiveUtils::instance()->joinParams();
    LiveEngineLog::info(QStringLiteral("joinChannel: channel %1").arg(params.channelId));
    if (d->channel) {
        LiveEngineLog::warning(QStringLiteral("joinChannel: in a channel already; leave it first"));
        return false;
    }
    if (!d->channelFactory) {
        LiveEngineLog::error(QStringLiteral("joinChannel: no media channel is available"));
        ZoLiveUtils::instance()->logError(
            QStringLiteral("live_join_channel_fail"), QStringLiteral("{reason:no channel}"));
        return false;
    }
    std::unique_ptr<LiveChannel> channel = d->channelFactory();
    if (!channel) {
        LiveEngineLog::error(QStringLiteral("joinChannel: the channel factory made no channel"));
        return false;
    }
    // The uid of the join parameters wins over the user's own. Text in it that is no number gives
    // 0 and does not fall back to the own uid.
    const unsigned uid = params.uid.isEmpty() ? d->ownUid : uidFromText(params.uid);
    auto host = std::make_unique<RtcChannelHost>(
        this, d->interPrefix, d->profile, d->videoTap, d->audioTap, d->hub);
    if (!channel->join(host.get(), ZoLiveUtils::instance()->initParams(), params, uid)) {
        LiveEngineLog::error(QStringLiteral("joinChannel: the channel does not start joining"));
        ZoLiveUtils::instance()->logError(
            QStringLiteral("live_join_channel_fail"), QStringLiteral("{channel:%1}").arg(params.channelId));
        return false;
    }
    // Stored only after the channel has accepted the join, because a set channel is what the rest
    // of the engine takes for being in one.
    d->channel = std::move(channel);
    d->channelHost = std::move(host);
    // Mutes and holds set before joining are known to the engine only, so the new channel has to
    // be told.
    d->channel->muteLocalAudio(d->audioMuted || d->audioHeld);
    d->channel->muteLocalVideo(d->videoMuted);
    ZoLiveUtils::instance()->logNormal(QStringLiteral("live_join_channel"),
        QStringLiteral("{channel:%1, uid:%2}").arg(params.channelId).arg(uid));
    // With the channel set this opens the taps and starts the microphone, and the camera too
    // unless the video is muted.
    updateMedia();
    return true;
}

void RtcEngine::leaveChannel()
{
    if (!d->started || !d->channel)
        return;
    LiveEngineLog::info(QStringLiteral("leaveChannel"));
    // The gate closes before anything else, so reports that the channel makes while it shuts down
    // no longer reach the engine.
    d->channelHost->close();
    d->channel->leave();
    d->channel.reset();
    d->channelHost.reset();
    // Has to be done by hand: the sinks report their end through the gate, which is closed, so
    // handleRemoteAudioGone will not be called for them.
    d->remoteAudio.clear();
    d->remoteAudioMuted.clear();
    d->hub->clearRemoteAll();
    if (ZoLiveUtils::exists())
        ZoLiveUtils::instance()->logNormal(QStringLiteral("live_leave_channel"), QStringLiteral("{}"));
    // Closes the camera and the microphone unless a preview or a device test still needs them, and
    // takes the members' sound off the speaker.
    updateMedia();
}

void RtcEngine::handleJoinSuccess(unsigned uid)
{
    LiveEngineLog::info(QStringLiteral("channel: joined as %1").arg(uid));
    QVariantMap map;
    map.insert(QStringLiteral("uid"), uidText(uid));
    raise(QLatin1String(ZoLiveEvent::JoinSuccess), map);
}

void RtcEngine::handleJoinFailure(const ZoLiveError& error)
{
    LiveEngineLog::error(QStringLiteral("channel: join failed, %1 %2").arg(error.code).arg(error.message));
    ZoLiveUtils::instance()->logError(QStringLiteral("live_join_channel_fail"),
        QStringLiteral("{code:%1, msg:%2}").arg(error.code).arg(error.message));
    // The failed channel is dropped, so a new join can follow.
    if (d->channel) {
        // This function itself was posted by the host that is dropped here. That works because the
        // posted function holds the engine and its arguments, and nothing of the host.
        d->channelHost->close();
        d->channel->leave();
        d->channel.reset();
        d->channelHost.reset();
        d->remoteAudio.clear();
        updateMedia();
    }
    // Raised last, with the channel already gone, so a listener may call joinChannel straight from
    // the event; before that it would be refused.
    raise(QLatin1String(ZoLiveEvent::JoinFail), error);
}

void RtcEngine::handleUserJoined(unsigned uid)
{
    LiveEngineLog::info(QStringLiteral("channel: %1 joined").arg(uid));
    raise(QLatin1String(ZoLiveEvent::UserJoin), uidText(uid));
}

// Takes the member's picture and sound away at once, without waiting for the channel to drop the
// sinks.
void RtcEngine::handleUserLeft(unsigned uid)
{
    LiveEngineLog::info(QStringLiteral("channel: %1 left").arg(uid));
    d->hub->clearRemote(uid);
    bool changed = false;
    // A member can have several entries, as each sink has its own name. When a sink reports its
    // end later, its entry is missing and the speaker is not rebuilt a second time.
    for (auto it = d->remoteAudio.begin(); it != d->remoteAudio.end();) {
        if (it.value() == uid) {
            it = d->remoteAudio.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed)
        updatePlayout();
    raise(QLatin1String(ZoLiveEvent::UserLeave), uidText(uid));
}

void RtcEngine::handleUserCameraMuted(unsigned uid, bool muted)
{
    LiveEngineLog::info(QStringLiteral("channel: %1 camera %2").arg(uid).arg(muted ? "off" : "on"));
    // Without this the last frame would stay in the view. Nothing is needed when the camera comes
    // back, as the next frame fills the view again.
    if (muted)
        d->hub->clearRemote(uid);
    QVariantMap map;
    map.insert(QStringLiteral("mute"), muted);
    map.insert(QStringLiteral("uid"), uidText(uid));
    raise(QLatin1String(ZoLiveEvent::UserCameraMute), map);
}

void RtcEngine::handleStreamMessage(unsigned fromUid, const QString& text)
{
    const int limit = StartupConfig::intValue(
        QStringLiteral("live/max_stream_message_bytes"), kDefaultMaxStreamMessageBytes);
    // The limit counts bytes and not characters: 30000 characters of three UTF-8 bytes each make
    // 90000 bytes and are dropped under the default limit.
    const int size = text.toUtf8().size();
    if (size > limit) {
        LiveEngineLog::warning(
            QStringLiteral("data stream: a message of %1 bytes from %2 is over the limit of %3, dropped")
                .arg(size)
                .arg(fromUid)
                .arg(limit));
        return;
    }
    QVariantMap map;
    map.insert(QStringLiteral("message"), text);
    map.insert(QStringLiteral("uid"), uidText(fromUid));
    raise(QLatin1String(ZoLiveEvent::StreamMessage), map);
}

void RtcEngine::handleRemoteAudioAdded(const QString& channel, unsigned uid)
{
    // Sound counts only while in a channel; an entry added after leaving would keep a dead input
    // on the speaker.
    if (!d->started || !d->channel)
        return;
    d->remoteAudio.insert(channel, uid);
    updatePlayout();
}

void RtcEngine::handleRemoteAudioGone(const QString& channel)
{
    // The name may have been removed already by handleUserLeft; then the speaker stays as it is.
    if (d->remoteAudio.remove(channel) > 0)
        updatePlayout();
}

// ---- local media ----

void RtcEngine::muteLocalAudio(bool mute)
{
    if (!d->started)
        return;
    LiveEngineLog::info(QStringLiteral("muteLocalAudio: %1").arg(mute));
    // The user's wish is kept by itself, while microphone and channel get it combined with the
    // hold. Unmuting during a hold therefore stays silent until setLocalAudioHeld(false). The
    // microphone keeps running while muted.
    d->audioMuted = mute;
    d->microphone->setMuted(mute || d->audioHeld);
    if (d->channel)
        d->channel->muteLocalAudio(mute || d->audioHeld);
}

void RtcEngine::setLocalAudioHeld(bool held)
{
    if (!d->started)
        return;
    LiveEngineLog::info(QStringLiteral("setLocalAudioHeld: %1").arg(held));
    // Mirror of muteLocalAudio: if the user has muted, ending the hold leaves the sound off.
    d->audioHeld = held;
    d->microphone->setMuted(d->audioMuted || held);
    if (d->channel)
        d->channel->muteLocalAudio(d->audioMuted || held);
}

bool RtcEngine::isLocalAudioHeld() const
{
    return d->audioHeld;
}

// Unlike the microphone, a muted camera is closed, unless a camera test needs it. The new flag has
// to be stored before updateCamera, which decides by it.
void RtcEngine::muteLocalVideo(bool mute)
{
    if (!d->started)
        return;
    LiveEngineLog::info(QStringLiteral("muteLocalVideo: %1").arg(mute));
    d->videoMuted = mute;
    d->hub->setLocalMuted(mute);
    if (d->channel)
        d->channel->muteLocalVideo(mute);
    updateCamera();
}

bool RtcEngine::isLocalAudioMuted() const
{
    return d->audioMuted;
}

bool RtcEngine::isLocalVideoMuted() const
{
    return d->videoMuted;
}

void RtcEngine::setupLocalVideo(IZoLiveVideoView* view, unsigned uid)
{
    if (!d->started)
        return;
    LiveEngineLog::info(
        QStringLiteral("setupLocalVideo: uid %1, %2").arg(uid).arg(view ? "attach" : "detach"));
    // The camera may have to open for the first local view or close after the last one, so it is
    // checked again when the binding reports a change.
    if (d->hub->bindLocal(view, uid))
        updateCamera();
}

void RtcEngine::setupRemoteVideo(IZoLiveVideoView* view, unsigned uid)
{
    if (!d->started)
        return;
    LiveEngineLog::info(
        QStringLiteral("setupRemoteVideo: uid %1, %2").arg(uid).arg(view ? "attach" : "detach"));
    // Remote views have no influence on what is captured, so no pipeline needs an update.
    d->hub->bindRemote(view, uid);
}

void RtcEngine::muteRemoteAudio(unsigned uid, bool mute)
{
    if (!d->started)
        return;
    LiveEngineLog::info(QStringLiteral("muteRemoteAudio: uid %1, %2").arg(uid).arg(mute));
    if (mute)
        d->remoteAudioMuted.insert(uid);
    else
        d->remoteAudioMuted.remove(uid);
    // Applied to the running speaker pipeline in place, since updatePlayout would not notice a
    // change of volume alone.
    for (auto it = d->remoteAudio.cbegin(); it != d->remoteAudio.cend(); ++it) {
        if (it.value() == uid)
            d->playout->setVolume(it.key(), remoteVolume(uid));
    }
    if (d->channel)
        d->channel->muteRemoteAudio(uid, mute);
}

void RtcEngine::setVolumeMultiple(int n)
{
    if (!d->started)
        return;
    // Values out of range are moved to the nearest end and not refused: 7 becomes 4 and -1 becomes
    // 0.
    const int kept = qBound(0, n, 4);
    if (kept != n)
        LiveEngineLog::warning(
            QStringLiteral("setVolumeMultiple: %1 is out of 0 to 4, %2 is used").arg(n).arg(kept));
    LiveEngineLog::info(QStringLiteral("setVolumeMultiple: %1").arg(kept));
    d->volumeMultiple = kept;
    for (auto it = d->remoteAudio.cbegin(); it != d->remoteAudio.cend(); ++it)
        d->playout->setVolume(it.key(), remoteVolume(it.value()));
}

int RtcEngine::volumeMultiple() const
{
    return d->volumeMultiple;
}

// A mute wins over the multiple. Otherwise each step is a quarter: 1 gives 0.25, 4 gives 1.0, and
// 0 is silent.
double RtcEngine::remoteVolume(unsigned uid) const
{
    return d->remoteAudioMuted.contains(uid) ? 0.0 : d->volumeMultiple * 0.25;
}

// Works without start, so the log can be set up before the engine runs. The file name must not
// contain a slash, and the folder is kept with one at its end: "/tmp/log" becomes "/tmp/log/".
void RtcEngine::setLogFile(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty() || fileName.isEmpty() || fileName.contains(QLatin1Char('/'))) {
        LiveEngineLog::error(QStringLiteral("setLogFile: not a folder and plain file name: \"%1\", \"%2\"")
                                 .arg(folder, fileName));
        return;
    }
    // If the file cannot be set, the former folder and name stay valid and no signal is sent.
    if (!LiveEngineLog::setFile(folder, fileName))
        return;
    d->logFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    d->logFileName = fileName;
    LiveEngineLog::info(QStringLiteral("log file: %1%2").arg(d->logFolder, d->logFileName));
    emit signal_logFileChanged(d->logFolder, d->logFileName);
}

QString RtcEngine::logDir() const
{
    return d->logFolder;
}

QString RtcEngine::logFileName() const
{
    return d->logFileName;
}

int RtcEngine::setVideoProfile(int profile)
{
    if (!d->started)
        return ZoLiveResult::NotInitialized;
    ZoLiveVideoProfile value;
    // Looked up into a local value, so an unknown number leaves the current profile untouched.
    if (!LiveVideoProfiles::lookup(profile, &value)) {
        LiveEngineLog::warning(QStringLiteral("setVideoProfile: %1 is no profile").arg(profile));
        return ZoLiveResult::InvalidArgument;
    }
    LiveEngineLog::info(QStringLiteral("setVideoProfile: %1 (%2x%3 at %4 frames/s)")
                            .arg(profile)
                            .arg(value.width)
                            .arg(value.height)
                            .arg(value.frameRate));
    d->videoProfileNumber = profile;
    d->profile = value;
    // The host gets the new profile before the channel does, because the channel may ask the host
    // for a new video source while it changes over.
    if (d->channelHost)
        d->channelHost->setProfile(value);
    if (d->channel)
        d->channel->setVideoProfile(value);
    // The camera takes its profile only when it starts, and updateCamera leaves a running one
    // alone, so it must be stopped first.
    if (d->camera->isRunning()) {
        d->camera->stop();
        updateCamera();
    }
    return ZoLiveResult::Ok;
}

// Null while the engine is not started, as with the two getters below, so callers have to check.
// The object belongs to the engine and must not be deleted.
DeviceManager* RtcEngine::deviceManager()
{
    return d->started ? &d->deviceManager : nullptr;
}

AudioMixer* RtcEngine::audioMixer()
{
    return d->started ? &d->audioMixer : nullptr;
}

StreamMessenger* RtcEngine::streamMessenger()
{
    return d->started ? &d->streamMessenger : nullptr;
}

// ---- what runs ----

void RtcEngine::updateMedia()
{
    // Safe to repeat: each step compares what should run with what does run, and changes only what
    // differs. Callers set their flags first.
    updateCamera();
    updateMicrophone();
    updatePlayout();
}

void RtcEngine::updateCamera()
{
    const bool inChannel = d->channel != nullptr;
    // Set before the decision about the device, since the camera can run for a preview or a test
    // while nothing may go to the channel.
    d->videoTap->setEnabled(inChannel && !d->videoMuted);
    const bool hasCamera = !d->watcher->devices().value(ZoLiveDeviceCamera).isEmpty();
    // A test needs the camera even when the video is muted. Otherwise it is wanted for a local
    // view or the channel, and only while not muted: in a channel with the video muted and no test
    // it closes.
    const bool wanted = d->cameraTest || (!d->videoMuted && (d->hub->hasLocalViews() || inChannel));
    const bool needed = d->started && hasCamera && !d->cameraFailed && wanted;
    if (!needed) {
        if (d->camera->isRunning()) {
            d->camera->stop();
            d->hub->clearLocal();
        }
        return;
    }
    if (d->camera->isRunning())
        return;
    // Also fills in the id of the device that is really opened, which the log, the failure report
    // and the later comparisons use.
    GstElement* source = d->watcher->createElement(ZoLiveDeviceCamera, d->cameraId, &d->cameraUsed);
    LiveEngineLog::info(QStringLiteral("camera: opening %1").arg(d->cameraUsed));
    if (!d->camera->start(source, d->profile, d->localRelay, d->videoTap)) {
        // Later updates do not try again until one of the places that clear this flag is reached.
        d->cameraFailed = true;
        ZoLiveUtils::instance()->logError(
            QStringLiteral("live_camera_error"), QStringLiteral("{id:%1}").arg(d->cameraUsed));
    }
}

void RtcEngine::updateMicrophone()
{
    const bool inChannel = d->channel != nullptr;
    d->audioTap->setEnabled(inChannel);
    // Muting plays no part here. Unlike the camera, no listed device is asked for: the microphone
    // is started even when the watcher gives no source.
    const bool needed = d->started && !d->microphoneFailed && (d->microphoneTest || inChannel);
    if (!needed) {
        d->microphone->stop();
        return;
    }
    if (d->microphone->isRunning())
        return;
    GstElement* source
        = d->watcher->createElement(ZoLiveDeviceRecording, d->microphoneId, &d->microphoneUsed);
    if (!source)
        d->microphoneUsed.clear();
    LiveEngineLog::info(QStringLiteral("microphone: opening %1").arg(d->microphoneUsed));
    // Both are set before the start, so a mute or a replacing file applies to the first sound as
    // well. Replacing only matters when the file also goes to the channel, hence the test of
    // loopback.
    d->microphone->setMuted(d->audioMuted || d->audioHeld);
    d->microphone->setReplaced(d->mixing && d->mixingReplace && !d->mixingLoopback);
    // "send" is the interaudio channel into which startMixing plays a file meant for the members.
    if (!d->microphone->start(source, d->channelName("send"), d->audioTap)) {
        d->microphoneFailed = true;
        ZoLiveUtils::instance()->logError(
            QStringLiteral("live_microphone_error"), QStringLiteral("{id:%1}").arg(d->microphoneUsed));
    }
}

void RtcEngine::updatePlayout()
{
    // Collects what should be heard: the test sound and the mixed file at full volume under uid 0,
    // then the members with their own volume.
    QVector<LivePlayout::Input> inputs;
    if (d->started) {
        if (d->testSound)
            inputs.append({d->channelName("test"), 1.0, 0});
        if (d->mixing)
            inputs.append({d->channelName("mix"), 1.0, 0});
        QStringList remote = d->remoteAudio.keys();
        // QHash gives its keys in no fixed order. Without sorting, the comparison by position
        // below could see a difference where there is none and interrupt the sound.
        remote.sort();
        for (const QString& channel : qAsConst(remote)) {
            const unsigned uid = d->remoteAudio.value(channel);
            inputs.append({channel, remoteVolume(uid), uid});
        }
    }
    if (inputs.isEmpty() || d->playoutFailed) {
        d->playout->stop();
        return;
    }
    // A new set of inputs needs a restart, an unchanged one does not. Only the names are compared,
    // because setVolume changes volumes in the running pipeline. A change of speaker is not
    // noticed here either, so callers stop the playout first.
    if (d->playout->isRunning()) {
        const QVector<LivePlayout::Input> running = d->playout->inputs();
        bool same = running.size() == inputs.size();
        for (int i = 0; same && i < inputs.size(); ++i)
            same = running.at(i).channel == inputs.at(i).channel;
        if (same)
            return;
    }
    GstElement* sink = d->watcher->createElement(ZoLiveDevicePlayout, d->speakerId, &d->speakerUsed);
    if (!sink) {
        LiveEngineLog::warning(QStringLiteral("speaker: no device; the sound plays nowhere"));
        d->speakerUsed.clear();
        // Takes the sound at the pace of the clock and discards it, so the playout pipeline keeps
        // running normally without a speaker.
        sink = EngineGst::makeBin(QStringLiteral("fakesink sync=true"));
    }
    LiveEngineLog::info(QStringLiteral("speaker: %1 inputs on %2").arg(inputs.size()).arg(d->speakerUsed));
    if (!d->playout->start(sink, inputs)) {
        d->playoutFailed = true;
        ZoLiveUtils::instance()->logError(
            QStringLiteral("live_speaker_error"), QStringLiteral("{id:%1}").arg(d->speakerUsed));
    }
}

void RtcEngine::onDevicesChanged()
{
    // A device that came back may work again; a running capture whose device went away moves to
    // the first one.
    d->cameraFailed = false;
    d->microphoneFailed = false;
    d->playoutFailed = false;
    // Asks which device the watcher would pick now for the chosen id and compares it with the one
    // in use. If "B" was chosen but "A" had to be opened, and "B" now resolves to itself, the
    // result is true and the pipeline moves to "B".
    auto moved = [this](int kind, const QString& chosen, const QString& used) {
        return d->watcher->resolveId(kind, chosen) != used;
    };
    // Only stopped here; updateMedia below opens it on the device that is now right.
    if (d->camera->isRunning() && moved(ZoLiveDeviceCamera, d->cameraId, d->cameraUsed))
        d->camera->stop();
    if (d->microphone->isRunning() && moved(ZoLiveDeviceRecording, d->microphoneId, d->microphoneUsed))
        d->microphone->stop();
    if (d->playout->isRunning() && moved(ZoLiveDevicePlayout, d->speakerId, d->speakerUsed))
        d->playout->stop();
    updateMedia();
    // Raised after the pipelines have moved, so listeners find the new state.
    raise(QLatin1String(ZoLiveEvent::DeviceRefresh), KxAny());
    raise(QLatin1String(ZoLiveEvent::DeviceChange), KxAny());
}

void RtcEngine::raise(const QString& event, const KxAny& payload)
{
    ZoLiveUtils::instance()->dispatchEvent(event, payload);
}

void RtcEngine::stopTestSound()
{
    // The player is stopped whatever the flag says, because playTestFile also comes here after a
    // failed start. The speaker is rebuilt only if the test sound was one of its inputs.
    d->testPlayer->stop();
    if (!d->testSound)
        return;
    d->testSound = false;
    updatePlayout();
}

void RtcEngine::stopMixingFile()
{
    d->mixingPlayer->stop();
    if (!d->mixing)
        return;
    // The flags go before updatePlayout, which would otherwise keep the "mix" input.
    // setReplaced(false) lets the microphone's own sound through again, subject to mute and hold.
    d->mixing = false;
    d->mixingReplace = false;
    d->microphone->setReplaced(false);
    updatePlayout();
}

// ---- device manager ----

void RtcDeviceManager::startDeviceTest()
{
    // Only looks for devices again; the tests themselves are switched on one by one with the
    // enable functions and playTestFile.
    if (!m_engine->d->started)
        return;
    LiveEngineLog::info(QStringLiteral("startDeviceTest"));
    m_engine->d->watcher->rescan();
}

void RtcDeviceManager::stopDeviceTest()
{
    auto* d = m_engine->d.get();
    if (!d->started)
        return;
    LiveEngineLog::info(QStringLiteral("stopDeviceTest"));
    // Only the reasons for testing are taken away. updateMedia then closes the devices, except
    // those that a preview or the channel still uses.
    d->cameraTest = false;
    d->microphoneTest = false;
    m_engine->stopTestSound();
    m_engine->updateMedia();
}

ZoLiveDeviceMap RtcDeviceManager::deviceMap() const
{
    return m_engine->d->started ? m_engine->d->watcher->devices() : ZoLiveDeviceMap();
}

// Remembers the choice even for an id that is not in the list, and answers InvalidArgument in that
// case. A running pipeline moves at once; a stopped one uses the id when it next opens.
int RtcDeviceManager::selectDevice(int kind, const QString& id)
{
    auto* d = m_engine->d.get();
    if (!d->started)
        return ZoLiveResult::NotInitialized;
    const bool listed = d->watcher->contains(kind, id);
    LiveEngineLog::info(
        QStringLiteral("select device of kind %1: %2%3").arg(kind).arg(id, listed ? "" : " (not listed)"));
    switch (kind) {
    case ZoLiveDeviceCamera:
        d->cameraId = id;
        d->cameraFailed = false;
        // The stop is needed because updateCamera leaves a running camera as it is. Choosing the
        // device already in use causes no interruption.
        if (d->camera->isRunning() && d->cameraUsed != id) {
            d->camera->stop();
            m_engine->updateCamera();
        }
        break;
    case ZoLiveDeviceRecording:
        d->microphoneId = id;
        d->microphoneFailed = false;
        if (d->microphone->isRunning() && d->microphoneUsed != id) {
            d->microphone->stop();
            m_engine->updateMicrophone();
        }
        break;
    // Any other kind counts as the speaker.
    default:
        d->speakerId = id;
        d->playoutFailed = false;
        if (d->playout->isRunning() && d->speakerUsed != id) {
            d->playout->stop();
            m_engine->updatePlayout();
        }
        break;
    }
    return listed ? ZoLiveResult::Ok : ZoLiveResult::InvalidArgument;
}

int RtcDeviceManager::setPlayoutDevice(const QString& id)
{
    return selectDevice(ZoLiveDevicePlayout, id);
}

int RtcDeviceManager::setRecordingDevice(const QString& id)
{
    return selectDevice(ZoLiveDeviceRecording, id);
}

int RtcDeviceManager::setCamera(const QString& id)
{
    return selectDevice(ZoLiveDeviceCamera, id);
}

int RtcDeviceManager::enableCameraTest(bool on)
{
    auto* d = m_engine->d.get();
    if (!d->started)
        return ZoLiveResult::NotInitialized;
    LiveEngineLog::info(QStringLiteral("enableCameraTest: %1").arg(on));
    // Refused before the flag changes, so a missing camera does not leave a test pending that
    // would start once one is plugged in.
    if (on && d->watcher->devices().value(ZoLiveDeviceCamera).isEmpty()) {
        LiveEngineLog::warning(QStringLiteral("enableCameraTest: no camera"));
        return ZoLiveResult::NotReady;
    }
    d->cameraTest = on;
    // Asking for a test is a reason to try a camera that failed before.
    if (on)
        d->cameraFailed = false;
    m_engine->updateCamera();
    // Switching off gives Ok even if the camera runs on for a preview or the channel; switching on
    // gives Ok only if it really runs.
    return !on || d->camera->isRunning() ? ZoLiveResult::Ok : ZoLiveResult::Failed;
}

int RtcDeviceManager::enableMicrophoneTest(bool on)
{
    auto* d = m_engine->d.get();
    if (!d->started)
        return ZoLiveResult::NotInitialized;
    LiveEngineLog::info(QStringLiteral("enableMicrophoneTest: %1").arg(on));
    // A test needs a listed device, although joining a channel starts the microphone without one.
    if (on && d->watcher->devices().value(ZoLiveDeviceRecording).isEmpty()) {
        LiveEngineLog::warning(QStringLiteral("enableMicrophoneTest: no microphone"));
        return ZoLiveResult::NotReady;
    }
    d->microphoneTest = on;
    if (on)
        d->microphoneFailed = false;
    m_engine->updateMicrophone();
    return !on || d->microphone->isRunning() ? ZoLiveResult::Ok : ZoLiveResult::Failed;
}

int RtcDeviceManager::playTestFile(const QString& filePath, bool play)
{
    auto* d = m_engine->d.get();
    if (!d->started)
        return ZoLiveResult::NotInitialized;
    LiveEngineLog::info(QStringLiteral("playTestFile: %1, %2").arg(filePath).arg(play));
    // An empty path is a way to stop, the same as play being false.
    if (!play || filePath.isEmpty()) {
        m_engine->stopTestSound();
        return ZoLiveResult::Ok;
    }
    const QFileInfo file(filePath);
    if (!file.isFile() || !file.isReadable()) {
        LiveEngineLog::error(QStringLiteral("playTestFile: no readable file %1").arg(filePath));
        return ZoLiveResult::InvalidArgument;
    }
    d->playoutFailed = false;
    // The player writes into "test", the name that updatePlayout reads while testSound is set. If
    // another file is already playing, the speaker's inputs stay the same and it is not restarted.
    if (!d->testPlayer->start(file.absoluteFilePath(), {d->channelName("test")}, 1.0, -1)) {
        m_engine->stopTestSound();
        return ZoLiveResult::Failed;
    }
    d->testSound = true;
    m_engine->updatePlayout();
    return ZoLiveResult::Ok;
}

// ---- audio mixer ----

int RtcAudioMixer::setMixingVolume(int volume)
{
    auto* d = m_engine->d.get();
    if (!d->started)
        return ZoLiveResult::NotInitialized;
    // Refused and not clamped, unlike setVolumeMultiple.
    if (volume < 0 || volume > 100) {
        LiveEngineLog::warning(QStringLiteral("setMixingVolume: %1 is out of 0 to 100").arg(volume));
        return ZoLiveResult::InvalidArgument;
    }
    d->mixingVolume = volume;
    // Percent become a factor, so 35 gives 0.35. The value is also kept for the next startMixing.
    d->mixingPlayer->setVolume(volume / 100.0);
    return ZoLiveResult::Ok;
}

// Plays a local file into the lesson. All arguments are checked before the file that is playing is
// stopped, so a refused call leaves that one running.
int RtcAudioMixer::startMixing(const char* filePath, bool loopback, bool replace, int cycle)
{
    auto* d = m_engine->d.get();
    if (!d->started)
        return ZoLiveResult::NotInitialized;
    // A null path becomes an empty one, which the file check below refuses.
    const QString given = QString::fromUtf8(filePath ? filePath : "");
    LiveEngineLog::info(QStringLiteral("startMixing: %1, loopback %2, replace %3, cycle %4")
                            .arg(given)
                            .arg(loopback)
                            .arg(replace)
                            .arg(cycle));
    QString path = given;
    if (given.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(given).toLocalFile();
    else if (given.contains(QLatin1String("://")))
        path.clear(); // only local files are mixed: the players download first
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isReadable()) {
        LiveEngineLog::error(QStringLiteral("startMixing: no readable local file %1").arg(given));
        return ZoLiveResult::InvalidArgument;
    }
    // -1 and the counts from 1 upwards pass; 0 and -2 do not.
    if (cycle == 0 || cycle < -1) {
        LiveEngineLog::error(QStringLiteral("startMixing: cycle %1 is neither a count nor -1").arg(cycle));
        return ZoLiveResult::InvalidArgument;
    }
    m_engine->stopMixingFile();
    // The file always goes to the own speaker through "mix". Without loopback it goes into "send"
    // too, and from there to the channel.
    QStringList channels {d->channelName("mix")};
    if (!loopback)
        channels.append(d->channelName("send"));
    d->playoutFailed = false;
    // stopMixingFile has already cleared the mixing flags, so a failed start leaves the state of
    // no mixing.
    if (!d->mixingPlayer->start(file.absoluteFilePath(), channels, d->mixingVolume / 100.0, cycle))
        return ZoLiveResult::Failed;
    d->mixing = true;
    d->mixingLoopback = loopback;
    d->mixingReplace = replace;
    // Covers a microphone that is running now; updateMicrophone applies the same rule to one that
    // opens later.
    d->microphone->setReplaced(replace && !loopback);
    m_engine->updatePlayout();
    ZoLiveUtils::instance()->logNormal(
        QStringLiteral("live_mixing_start"), QStringLiteral("{file:%1}").arg(file.fileName()));
    return ZoLiveResult::Ok;
}

int RtcAudioMixer::stopMixing()
{
    if (!m_engine->d->started)
        return ZoLiveResult::NotInitialized;
    LiveEngineLog::info(QStringLiteral("stopMixing"));
    m_engine->stopMixingFile();
    return ZoLiveResult::Ok;
}

int RtcAudioMixer::pauseMixing()
{
    auto* d = m_engine->d.get();
    if (!d->started)
        return ZoLiveResult::NotInitialized;
    LiveEngineLog::info(QStringLiteral("pauseMixing"));
    // NotReady if no file is being mixed or the player cannot pause; the speaker input stays, so
    // resuming needs no rebuild.
    return d->mixing && d->mixingPlayer->pause() ? ZoLiveResult::Ok : ZoLiveResult::NotReady;
}

int RtcAudioMixer::resumeMixing()
{
    auto* d = m_engine->d.get();
    if (!d->started)
        return ZoLiveResult::NotInitialized;
    LiveEngineLog::info(QStringLiteral("resumeMixing"));
    return d->mixing && d->mixingPlayer->resume() ? ZoLiveResult::Ok : ZoLiveResult::NotReady;
}

int RtcAudioMixer::getMixingPosition() const
{
    auto* d = m_engine->d.get();
    // -1 stands for no position and so cannot be confused with 0, the start of a file. Otherwise
    // the result is in milliseconds.
    if (!d->started || !d->mixing)
        return -1;
    return int(d->mixingPlayer->positionMs());
}

// ---- stream messenger ----

void RtcStreamMessenger::sendStreamMessage(
    const QString& targetUid, const QString& message, const QString& uuid)
{
    // Returns nothing: a message that cannot be sent leaves only a line in the log, with its uuid.
    auto* d = m_engine->d.get();
    if (!d->started)
        return;
    if (!d->channel) {
        LiveEngineLog::info(QStringLiteral("data stream: not in a media channel, %1 not sent").arg(uuid));
        return;
    }
    // 0 goes to the channel when no target is named. A target that is given but reads as 0 is
    // refused, so a mistyped uid does not turn into a message without a target.
    unsigned target = 0;
    if (!targetUid.isEmpty()) {
        target = uidFromText(targetUid);
        if (target == 0) {
            LiveEngineLog::warning(
                QStringLiteral("data stream: \"%1\" is no member, %2 not sent").arg(targetUid, uuid));
            return;
        }
    }
    if (!d->channel->sendStreamMessage(target, message, uuid))
        LiveEngineLog::warning(
            QStringLiteral("data stream: %1 to %2 could not be sent").arg(uuid).arg(target));
}
