// A member of a lesson's media channel for the channel tests and the benchmark: the client's own
// MediaChannel on GStreamer test sources, driven by JSON command lines on stdin and reporting every
// live event (as the classroom receives it, on this program's main thread) as a JSON line on stdout:
// {"event": name, "args": [...]}. The server comes from the environment (NORVALE_LIVE_JANUS_URL).
//
// Commands: join {room, key, uid, video, audio, stamp}, leave, muteLocalAudio {mute},
// muteLocalVideo {mute}, muteRemoteAudio {uid, mute}, volume {n}, format {width, height, fps, kbps},
// watch {uid}, send {to, text, uuid}, heard, latency, quit.

#include "live/mediachannel.h"
#include "live/zoliveutils.h"
#include "support/framestamp.h"
#include "support/linepeer.h"
#include "support/livetestsupport.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <gst/video/video.h>
#include <memory>
#include <vector>

namespace {

using LineProtocol::report;
using LiveTestSupport::payloadJson;

// Builds a live test picture source from a launch description and hooks the stamping onto its last
// element. For 640, 480 and 15 the caps read width=640,height=480,framerate=15/1. Returns null if
// the description can't be built; otherwise the caller gets the whole bin as one element.
GstElement* stampedVideoSource(int width, int height, int fps)
{
    const QString description = QStringLiteral("videotestsrc is-live=true pattern=ball ! "
                                               "video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1 ! "
                                               "identity name=stamp")
                                    .arg(width)
                                    .arg(height)
                                    .arg(fps);
    GError* error = nullptr;
    // TRUE turns the unlinked end of the chain, the src pad of identity, into a pad of the bin, so
    // the bin links like a single source.
    GstElement* bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        g_clear_error(&error);
        return nullptr;
    }
    // Both this lookup and the pad lookup below hand back a reference of their own, which is why
    // each is dropped before returning; the bin keeps its elements alive by itself.
    GstElement* identity = gst_bin_get_by_name(GST_BIN(bin), "stamp");
    GstPad* pad = gst_element_get_static_pad(identity, "src");
    // The pad lies behind the caps filter, so the buffers passing it are already I420 in the
    // requested size.
    FrameStamp::stampAtPad(pad);
    gst_object_unref(pad);
    gst_object_unref(identity);
    return bin;
}

// Ties one MediaChannel to the command reader and the event output. Commands go in through run,
// live events come out through onLiveEvent, and picture counts and delays are gathered in
// callbacks under m_mutex until the timer or a latency command reports them.
class Member : public QObject
{
public:
    Member()
        : m_channel(MediaChannel::settingsFromConfig())
    {
        // The destructor repeats this list. A name added here must be added there too, or its
        // handler stays registered for an object that is gone.
        const char* const names[] = {ZoLiveEvent::JoinSuccess, ZoLiveEvent::JoinFail, ZoLiveEvent::UserJoin,
            ZoLiveEvent::UserLeave, ZoLiveEvent::UserCameraMute, ZoLiveEvent::VolumeChange,
            ZoLiveEvent::NetworkQuality, ZoLiveEvent::NetworkStatus, ZoLiveEvent::RequestChannelKey,
            ZoLiveEvent::UserForceOffline, ZoLiveEvent::StreamMessage};
        for (const char* name : names)
            ZoLiveUtils::instance()->registEventHandle(QLatin1String(name), &Member::onLiveEvent, this);
        m_commands.setClosingStep([this] { m_channel.leave(); });
        // Pictures are summed up instead of reported one by one: at 15 frames a second, about
        // three of them go into one line for each uid.
        m_frameReport.setInterval(200);
        connect(&m_frameReport, &QTimer::timeout, this, [this] { reportFrames(); });
        m_frameReport.start();
    }

    // This body runs before the members are destroyed, so events raised while the channel is torn
    // down no longer reach this object.
    ~Member() override
    {
        const char* const names[] = {ZoLiveEvent::JoinSuccess, ZoLiveEvent::JoinFail, ZoLiveEvent::UserJoin,
            ZoLiveEvent::UserLeave, ZoLiveEvent::UserCameraMute, ZoLiveEvent::VolumeChange,
            ZoLiveEvent::NetworkQuality, ZoLiveEvent::NetworkStatus, ZoLiveEvent::RequestChannelKey,
            ZoLiveEvent::UserForceOffline, ZoLiveEvent::StreamMessage};
        for (const char* name : names)
            ZoLiveUtils::instance()->removeEventHandle(QLatin1String(name), &Member::onLiveEvent, this);
    }

    void onLiveEvent(const QString& name, const KxAny& payload)
    {
        // Handlers run on the main thread, as the classroom's do.
        const bool onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        report(QStringLiteral("live"), {name, payloadJson(payload), onMain});
    }

private:
    // Picks the action by the "cmd" field. Fields left out read as empty text, false or the given
    // default, and an unknown name does nothing. Only join, heard and latency write an answer line
    // here; the effects of the others show up through later events or counts.
    void run(const QJsonObject& command)
    {
        const QString name = command.value("cmd").toString();
        if (name == QLatin1String("join")) {
            ChannelSources sources;
            // "stamp" wins over "video": the size and rate fields count only for the stamped
            // source, while a plain launch description has to carry its own caps.
            if (command.value("stamp").toBool()) {
                const int width = command.value("width").toInt(640);
                const int height = command.value("height").toInt(480);
                const int fps = command.value("fps").toInt(15);
                // The numbers are captured by value, because the function can be called after this
                // block's variables are gone.
                sources.makeVideo = [width, height, fps] { return stampedVideoSource(width, height, fps); };
            } else {
                sources.videoDescription = command.value("video").toString();
            }
            sources.audioDescription = command.value("audio").toString();
            m_uid = command.value("uid").toString();
            ChannelOutputs outputs;
            if (command.value("external").toBool()) {
                // As the live engine does: its own sinks per member; pictures are counted here.
                outputs.makeVideoSink = [this](const QString& uid) { return countingSink(uid); };
                outputs.makeAudioSink = [](const QString&) {
                    // sync=true makes the fake sink consume sound at clock speed, as a real device
                    // would, rather than as fast as it arrives.
                    return gst_parse_bin_from_description("audioconvert ! fakesink sync=true", TRUE, nullptr);
                };
            }
            const bool accepted = m_channel.join(
                command.value("room").toString(), command.value("key").toString(), m_uid, sources, outputs);
            // Carries only the return value of join. JoinSuccess and JoinFail are reported
            // separately as "live" lines.
            report(QStringLiteral("joinCalled"), {accepted});
        } else if (name == QLatin1String("leave")) {
            m_channel.leave();
        } else if (name == QLatin1String("muteLocalAudio")) {
            m_channel.muteLocalAudio(command.value("mute").toBool());
        } else if (name == QLatin1String("muteLocalVideo")) {
            m_channel.muteLocalVideo(command.value("mute").toBool());
        } else if (name == QLatin1String("muteRemoteAudio")) {
            m_channel.muteRemoteAudio(command.value("uid").toString(), command.value("mute").toBool());
        } else if (name == QLatin1String("volume")) {
            m_channel.setVolumeMultiple(command.value("n").toInt());
        } else if (name == QLatin1String("format")) {
            // Starts from the defaults, not from the format set before: a command with only fps 30
            // also sets 640x480 and 500 kbps.
            ChannelVideoFormat format;
            format.width = command.value("width").toInt(640);
            format.height = command.value("height").toInt(480);
            format.fps = command.value("fps").toInt(15);
            format.kbps = command.value("kbps").toInt(500);
            m_channel.setVideoFormat(format);
        } else if (name == QLatin1String("watch")) {
            watch(command.value("uid").toString());
        } else if (name == QLatin1String("send")) {
            m_channel.sendStreamMessage(command.value("to").toString(), command.value("text").toString(),
                command.value("uuid").toString());
        } else if (name == QLatin1String("heard")) {
            report(QStringLiteral("heard"), {m_channel.heardLevel()});
        } else if (name == QLatin1String("latency")) {
            reportLatency();
        } else if (name == QLatin1String("quit")) {
            m_channel.leave();
            QCoreApplication::quit();
        }
    }

    // Counts the pictures of one member and collects their delays. The entry is keyed by the uid
    // in the frame and made on the first picture, so a silent member has none.
    void watch(const QString& uid)
    {
        m_channel.setRemoteVideoSink(uid, [this](const RemoteVideoFrame& frame) {
            // Read before the lock is taken, so that looking through the picture doesn't hold up
            // reportFrames or reportLatency.
            const qint64 stamp = FrameStamp::read(frame.image);
            QMutexLocker locker(&m_mutex);
            Seen& seen = m_seen[frame.uid];
            ++seen.frames;
            seen.width = frame.image.width();
            seen.height = frame.image.height();
            // Microseconds: a stamp of 5000000 and an arrival at 5120000 give 120000, which
            // reportLatency shows as 120 ms.
            const qint64 delay = frame.arrivalUs - stamp;
            // A picture without a stamp reads as nonsense: keep only plausible delays.
            if (stamp > 0 && delay >= 0 && delay < 10 * 1000 * 1000)
                m_delaysUs.push_back(delay);
        });
    }

    // A sink bin that counts the pictures of uid.
    GstElement* countingSink(const QString& uid)
    {
        // sync=false counts pictures as they arrive without waiting for their play time. The
        // handoff signal is off by default in fakesink, so it has to be switched on here.
        GstElement* bin = gst_parse_bin_from_description(
            "fakesink name=count sync=false signal-handoffs=true", TRUE, nullptr);
        GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "count");
        struct Context
        {
            Member* member;
            QString uid;
        };
        // The handoff comes on a GStreamer streaming thread, hence the lock. The context belongs
        // to the connection, and its destroy function frees it when the handler goes away. Only
        // frames is counted, so a member seen just through this sink is reported with size 0 by 0.
        g_signal_connect_data(
            sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer data) {
                auto* context = static_cast<Context*>(data);
                QMutexLocker locker(&context->member->m_mutex);
                ++context->member->m_seen[context->uid].frames;
            }),
            new Context {this, uid}, [](gpointer data, GClosure*) { delete static_cast<Context*>(data); },
            GConnectFlags(0));
        gst_object_unref(sink);
        return bin;
    }

    // Sends running totals, and only for members with new pictures: with 12 seen and 9 reported,
    // the line says 12, and the next tick stays quiet unless another one arrives.
    void reportFrames()
    {
        QMutexLocker locker(&m_mutex);
        for (auto it = m_seen.begin(); it != m_seen.end(); ++it) {
            if (it->frames == it->reported)
                continue;
            it->reported = it->frames;
            report(QStringLiteral("frames"), {it.key(), double(it->frames), it->width, it->height});
        }
    }

    void reportLatency()
    {
        std::vector<qint64> delays;
        {
            QMutexLocker locker(&m_mutex);
            // Swapping empties the shared list, so each latency command covers only the delays
            // since the last one, and the sorting below happens without the lock.
            delays.swap(m_delaysUs);
        }
        std::sort(delays.begin(), delays.end());
        // Takes the value at a share of the sorted list, rounding the index down: of 11 delays,
        // 0.5 picks index 5 and 0.95 picks index 9. The empty check comes first because size() - 1
        // would wrap around at zero.
        const auto at = [&delays](double share) {
            return delays.empty() ? 0.0 : double(delays[size_t(share * double(delays.size() - 1))]) / 1000.0;
        };
        report(QStringLiteral("latency"), {double(delays.size()), at(0.5), at(0.95)});
    }

    struct Seen
    {
        qint64 frames = 0;
        qint64 reported = 0;
        int width = 0;
        int height = 0;
    };

    MediaChannel m_channel;
    // Declared after m_channel and so destroyed before it: the reader and its closing step, which
    // both use the channel, go first.
    LinePeer m_commands {[this](const QJsonObject& command) { run(command); }};
    QString m_uid;
    QTimer m_frameReport;
    // Guards m_seen and m_delaysUs, which the picture callbacks fill and the report methods read.
    QMutex m_mutex;
    QHash<QString, Seen> m_seen;
    std::vector<qint64> m_delaysUs;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    auto member = std::make_unique<Member>();
    // Sent once the handlers are registered, so events caused by the first command are not lost.
    report(QStringLiteral("ready"));
    const int status = app.exec();
    // Destroys the member while the application object still exists, since its timer and
    // onLiveEvent depend on it.
    member.reset();
    return status;
}
