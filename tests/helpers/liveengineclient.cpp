// A lesson member with the client's whole live engine (LiveEngine on the virtual devices: a test
// camera and tone) and its default media channel on the Janus server of the environment
// (NORVALE_LIVE_JANUS_URL), driven by JSON command lines on stdin, reporting every live event and
// the pictures its views get as JSON lines on stdout ({"event": name, "args": [...]}).
//
// Commands: start {uid, stamp}, join {channel, key}, view {uid}, muteLocalVideo {mute},
// send {to, text, uuid}, latency, leave, release. With stamp, every picture the engine hands to its
// media channel carries the time it was handed over, and the views measure how long it took to
// reach them ("latency" reports count, p50 and p95 in ms).

#include "live/izolivevideoview.h"
#include "live/januslivechannel.h"
#include "live/livechannel.h"
#include "live/liveengine.h"
#include "live/streammessenger.h"
#include "live/zoliveerror.h"
#include "live/zoliveparams.h"
#include "live/zoliveutils.h"
#include "support/framestamp.h"
#include "support/linepeer.h"
#include "support/livetestsupport.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QVariantMap>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

using LineProtocol::report;
using LiveTestSupport::payloadJson;

std::vector<qint64> delaysUs; // GUI thread only

// A view that counts the pictures of one member (on the GUI thread, as a widget would) and reads
// the time each one was sent, when it carries one.
class CountingView : public IZoLiveVideoView
{
public:
    explicit CountingView(const QString& uid)
        : m_uid(uid)
    {
    }
    ZoLiveRenderMode getRenderMode() const override { return ZoLiveRenderFit; }
    void onFrame(const ZoLiveVideoFramePtr& frame) override
    {
        const qint64 delay = g_get_monotonic_time() - FrameStamp::read(frame->image);
        if (delay >= 0 && delay < 10 * 1000 * 1000)
            delaysUs.push_back(delay);
        ++m_frames;
        if (m_frames % 5 == 1)
            report(QStringLiteral("frames"), {m_uid, double(m_frames), frame->width(), frame->height()});
    }
    void clear() override { }
    // No size of its own: the pictures come as sent, their time stamps readable.
    QSize getRenderSize() const override { return QSize(); }

private:
    QString m_uid;
    qint64 m_frames = 0;
};

// The engine's host with its sent pictures stamped on their way into the channel.
class StampingHost : public LiveChannelHost
{
public:
    explicit StampingHost(LiveChannelHost* host)
        : m_host(host)
    {
    }
    GstElement* createLocalVideoSource() override
    {
        GstElement* source = m_host->createLocalVideoSource();
        if (!source)
            return nullptr;
        GstElement* bin = gst_bin_new(nullptr);
        GstElement* stamp = gst_element_factory_make("identity", nullptr);
        gst_bin_add_many(GST_BIN(bin), source, stamp, nullptr);
        gst_element_link(source, stamp);
        GstPad* pad = gst_element_get_static_pad(stamp, "src");
        FrameStamp::stampAtPad(pad);
        gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
        gst_object_unref(pad);
        return bin;
    }
    GstElement* createLocalAudioSource() override { return m_host->createLocalAudioSource(); }
    GstElement* createRemoteVideoSink(unsigned uid) override { return m_host->createRemoteVideoSink(uid); }
    GstElement* createRemoteAudioSink(unsigned uid) override { return m_host->createRemoteAudioSink(uid); }
    ZoLiveVideoProfile videoProfile() const override { return m_host->videoProfile(); }
    void onJoinSuccess(unsigned uid) override { m_host->onJoinSuccess(uid); }
    void onJoinFailure(const ZoLiveError& error) override { m_host->onJoinFailure(error); }
    void onUserJoined(unsigned uid) override { m_host->onUserJoined(uid); }
    void onUserLeft(unsigned uid) override { m_host->onUserLeft(uid); }
    void onUserCameraMuted(unsigned uid, bool muted) override { m_host->onUserCameraMuted(uid, muted); }
    void onStreamMessage(unsigned fromUid, const QString& text) override
    {
        m_host->onStreamMessage(fromUid, text);
    }
    void onNetworkQuality(int quality) override { m_host->onNetworkQuality(quality); }
    void onNetworkStatus(bool connected) override { m_host->onNetworkStatus(connected); }
    void onChannelKeyRequested() override { m_host->onChannelKeyRequested(); }
    void onForcedOffline() override { m_host->onForcedOffline(); }
    void onConnectionLost() override { m_host->onConnectionLost(); }

private:
    LiveChannelHost* m_host;
};

// The engine's default channel, joined through the stamping host.
class StampingChannel : public LiveChannel
{
public:
    bool join(LiveChannelHost* host, const ZoLiveInitParams& init, const ZoLiveJoinParams& params,
        unsigned ownUid) override
    {
        m_host = std::make_unique<StampingHost>(host);
        return m_channel->join(m_host.get(), init, params, ownUid);
    }
    void leave() override { m_channel->leave(); }
    void muteLocalAudio(bool mute) override { m_channel->muteLocalAudio(mute); }
    void muteLocalVideo(bool mute) override { m_channel->muteLocalVideo(mute); }
    void muteRemoteAudio(unsigned uid, bool mute) override { m_channel->muteRemoteAudio(uid, mute); }
    void setVideoProfile(const ZoLiveVideoProfile& profile) override { m_channel->setVideoProfile(profile); }
    bool sendStreamMessage(unsigned targetUid, const QString& text, const QString& uuid) override
    {
        return m_channel->sendStreamMessage(targetUid, text, uuid);
    }

private:
    std::unique_ptr<LiveChannel> m_channel = JanusLiveChannel::create();
    std::unique_ptr<StampingHost> m_host;
};

const char* const kEvents[] = {ZoLiveEvent::JoinSuccess, ZoLiveEvent::JoinFail, ZoLiveEvent::UserJoin,
    ZoLiveEvent::UserLeave, ZoLiveEvent::UserCameraMute, ZoLiveEvent::NetworkStatus,
    ZoLiveEvent::StreamMessage, ZoLiveEvent::UserForceOffline, ZoLiveEvent::UserNetworkDisconnect,
    ZoLiveEvent::EngineInit, ZoLiveEvent::EngineInitFail};

class Client : public QObject
{
public:
    Client()
    {
        for (const char* name : kEvents)
            ZoLiveUtils::instance()->registEventHandle(QLatin1String(name), &Client::onLiveEvent, this);
    }
    ~Client() override
    {
        LiveEngine::instance()->release();
        m_views.clear();
        for (const char* name : kEvents)
            ZoLiveUtils::instance()->removeEventHandle(QLatin1String(name), &Client::onLiveEvent, this);
    }

    void onLiveEvent(const QString& name, const KxAny& payload)
    {
        const bool onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        report(QStringLiteral("live"), {name, payloadJson(payload), onMain});
    }

private:
    void run(const QJsonObject& command)
    {
        LiveEngine* engine = LiveEngine::instance();
        const QString name = command.value("cmd").toString();
        if (name == QLatin1String("start")) {
            ZoLiveInitParams params;
            params.userId = command.value("uid").toString();
            ZoLiveUtils::instance()->setInitParams(params);
            if (command.value("stamp").toBool())
                engine->setChannelFactory([] { return std::unique_ptr<LiveChannel>(new StampingChannel); });
            engine->start();
        } else if (name == QLatin1String("join")) {
            ZoLiveJoinParams params;
            params.channelId = command.value("channel").toString();
            params.channelName = params.channelId;
            params.channelKey = command.value("key").toString();
            ZoLiveUtils::instance()->setJoinParams(params);
            report(QStringLiteral("joinCalled"), {engine->joinChannel()});
        } else if (name == QLatin1String("view")) {
            const QString uid = command.value("uid").toString();
            auto view = std::make_unique<CountingView>(uid);
            engine->setupRemoteVideo(view.get(), uid.toUInt());
            m_views.insert(uid, std::shared_ptr<CountingView>(std::move(view)));
        } else if (name == QLatin1String("muteLocalVideo")) {
            engine->muteLocalVideo(command.value("mute").toBool());
        } else if (name == QLatin1String("send")) {
            if (StreamMessenger* messenger = engine->streamMessenger()) {
                messenger->sendStreamMessage(command.value("to").toString(), command.value("text").toString(),
                    command.value("uuid").toString());
            }
        } else if (name == QLatin1String("latency")) {
            std::vector<qint64> delays;
            delays.swap(delaysUs);
            std::sort(delays.begin(), delays.end());
            const auto at = [&delays](double share) {
                return delays.empty() ? 0.0
                                      : double(delays[size_t(share * double(delays.size() - 1))]) / 1000.0;
            };
            report(QStringLiteral("latency"), {double(delays.size()), at(0.5), at(0.95)});
        } else if (name == QLatin1String("leave")) {
            engine->leaveChannel();
        } else if (name == QLatin1String("release")) {
            engine->release();
        }
    }

    LinePeer m_commands {[this](const QJsonObject& command) { run(command); }};
    QHash<QString, std::shared_ptr<CountingView>> m_views;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The test camera and tone: no devices on a test machine.
    qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
    auto client = std::make_unique<Client>();
    report(QStringLiteral("ready"));
    const int status = app.exec();
    client.reset();
    return status;
}
