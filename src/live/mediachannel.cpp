/*
 * Runs a media session on a thread of its own and turns the public calls into jobs for it. The
 * constructor starts the thread and makes the session there. Most calls then go through post(),
 * which queues them in call order and returns before the work is done. setRemoteVideoSink and
 * heardLevel instead reach the session's media part directly on the caller's thread. The
 * destructor deletes the session on its own thread before ending that thread.
 */
#include "live/mediachannel.h"

#include "live/livegst.h"
#include "live/mediachannelsession.h"
#include "live/zoliveerror.h"
#include "live/zoliveutils.h"
#include "utility/startupconfig.h"

#include <QDebug>

// Out-of-range numbers are pulled to the nearest limit rather than refused: a jitter buffer of 5
// becomes 20 and a keepalive of 60000 becomes 25000. The key lifetime is taken as configured.
MediaChannel::Settings MediaChannel::settingsFromConfig()
{
    Settings settings;
    settings.serverUrl = QUrl(StartupConfig::value(QStringLiteral("live/janus_url")).trimmed());
    settings.iceAddress = StartupConfig::value(QStringLiteral("live/ice_address")).trimmed();
    // Below some 20 ms the jitter buffer counts ordinary network jitter as loss.
    settings.jitterMs
        = qBound(20, StartupConfig::intValue(QStringLiteral("live/jitter_buffer_ms"), 50), 2000);
    const QString sink = StartupConfig::value(QStringLiteral("live/audio_sink")).trimmed();
    // An empty entry leaves the default audio sink of Settings in place.
    if (!sink.isEmpty())
        settings.audioSink = sink;
    settings.keyLifetimeSecs = StartupConfig::intValue(QStringLiteral("live/media_key_lifetime"), 3600);
    settings.noMediaMs
        = qMax(1000, StartupConfig::intValue(QStringLiteral("live/no_media_timeout_ms"), 5000));
    settings.keepaliveMs
        = qBound(500, StartupConfig::intValue(QStringLiteral("live/keepalive_ms"), 4000), 25000);
    return settings;
}

MediaChannel::MediaChannel(const Settings& settings, EventSink sink)
    : m_settings(settings)
    , m_joined(std::make_shared<std::atomic<bool>>(false))
{
    if (!sink) {
        // Taken here, on the caller's thread: the dispatcher hands every event to the GUI thread.
        ZoLiveUtils* dispatcher = ZoLiveUtils::instance();
        sink = [dispatcher](
                   const QString& name, const KxAny& payload) { dispatcher->dispatchEvent(name, payload); };
    }
    LiveGst::ensureInitialized();
    m_thread.setObjectName(QStringLiteral("live-channel"));
    // Gives invokeMethod a target on the new thread while no session exists yet.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // Must come before the blocking call, which waits for the new thread's event loop to run the
    // lambda. Once it returns, m_session is set, so the other methods use it without a null check.
    m_thread.start();
    // The session and its timers are made on the channel's thread, which owns them.
    QMetaObject::invokeMethod(
        m_context, [this, sink] { m_session = new MediaChannelSession(m_settings, sink, m_joined); },
        Qt::BlockingQueuedConnection);
}

MediaChannel::~MediaChannel()
{
    // Jobs the same caller posted earlier run before this one. The call waits for the channel's
    // thread, so destroying the channel on that very thread would deadlock.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_session;
            m_session = nullptr;
            // Not deleted inside its own call; the thread's end deletes it.
            m_context->deleteLater();
            m_context = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    if (!m_thread.wait(10000))
        qCritical().noquote() << "live: the channel thread did not end";
}

template <typename F> void MediaChannel::post(F&& function)
{
    // The session is also the context object, so Qt discards jobs still queued when it is deleted.
    // The stored callable is invoked as const, which rules out mutable lambdas.
    MediaChannelSession* session = m_session;
    QMetaObject::invokeMethod(
        session, [session, function = std::forward<F>(function)]() { function(session); },
        Qt::QueuedConnection);
}

bool MediaChannel::join(const QString& room, const QString& key, const QString& uid,
    const ChannelSources& sources, const ChannelOutputs& outputs)
{
    // The first problem found decides the text. An empty key is not refused here but passed on to
    // the session.
    QString problem;
    if (room.isEmpty() || uid.isEmpty())
        problem = QStringLiteral("no channel or uid");
    else if (!LiveGst::ensureInitialized())
        problem = QStringLiteral("GStreamer is not available");
    else if (!m_settings.serverUrl.isValid() || m_settings.serverUrl.isEmpty())
        problem = QStringLiteral("no media server configured (live/janus_url)");
    // A refusal shows up twice: as false here and, later, through failJoin on the channel's
    // thread.
    if (!problem.isEmpty()) {
        qCritical().noquote() << "live: join refused:" << problem;
        // Raised on the channel's thread, in order with its other news.
        post([problem](MediaChannelSession* session) { session->failJoin(-2, problem); });
        return false;
    }
    post([room, key, uid, sources, outputs](
             MediaChannelSession* session) { session->join(room, key, uid, sources, outputs); });
    // True means only that the join was queued, not that the room was entered.
    return true;
}

void MediaChannel::leave()
{
    // The session may still be running when this returns; it is the destructor that waits.
    post([](MediaChannelSession* session) { session->leave(); });
}

void MediaChannel::muteLocalAudio(bool mute)
{
    post([mute](MediaChannelSession* session) { session->muteLocalAudio(mute); });
}

void MediaChannel::muteLocalVideo(bool mute)
{
    post([mute](MediaChannelSession* session) { session->muteLocalVideo(mute); });
}

void MediaChannel::muteRemoteAudio(const QString& uid, bool mute)
{
    post([uid, mute](MediaChannelSession* session) { session->muteRemoteAudio(uid, mute); });
}

void MediaChannel::setVolumeMultiple(int multiple)
{
    post([multiple](MediaChannelSession* session) { session->setVolumeMultiple(multiple); });
}

void MediaChannel::setVideoFormat(const ChannelVideoFormat& format)
{
    post([format](MediaChannelSession* session) { session->setVideoFormat(format); });
}

// Takes effect at once, so it can overtake calls still queued: a sink set right after join() may
// be in place before the session starts joining.
void MediaChannel::setRemoteVideoSink(const QString& uid, RemoteVideoSink sink)
{
    // Thread-safe in the media part; the session itself is not touched.
    m_session->media().setRemoteVideoSink(uid, std::move(sink));
}

void MediaChannel::sendStreamMessage(const QString& targetUid, const QString& message, const QString& uuid)
{
    post([targetUid, message, uuid](
             MediaChannelSession* session) { session->sendStreamMessage(targetUid, message, uuid); });
}

int MediaChannel::heardLevel() const
{
    return m_session->media().heardLevel();
}
