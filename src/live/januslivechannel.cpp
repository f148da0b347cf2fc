/*
 * Connects a MediaChannel to a LiveChannelHost: the host supplies the GStreamer sources and sinks,
 * and the channel's named events come back as calls on the host. Both directions pass through a
 * shared HostLink whose mutex guards the host pointer. The lambdas given to the channel hold that
 * link and not this object, so they stay valid however long the channel keeps them. join() sets
 * the host before creating the channel and leave() clears it before stopping the channel, so late
 * calls find no host and do nothing.
 */
#include "live/januslivechannel.h"

#include "live/zoliveerror.h"
#include "live/zoliveutils.h"

#include <QDebug>
#include <QMutexLocker>
#include <QVariantMap>

namespace {

// A member's uid as the engine numbers them; 0 for a name that is no number.
unsigned numericUid(const QString& text)
{
    // Negative numbers and those beyond 32 bits fail too: "4294967296" gives 0.
    bool ok = false;
    const unsigned uid = text.toUInt(&ok);
    return ok ? uid : 0;
}

// Turns a payload of an unexpected type into false, so report() skips the event instead of letting
// the exception out into the channel. *value keeps its old content then.
template <typename T> bool read(const KxAny& payload, T* value)
{
    try {
        *value = kxAnyCast<T>(payload);
        return true;
    } catch (const KxBadCast&) {
        return false;
    }
}

} // namespace

std::unique_ptr<LiveChannel> JanusLiveChannel::create()
{
    return std::make_unique<JanusLiveChannel>(MediaChannel::settingsFromConfig());
}

JanusLiveChannel::JanusLiveChannel(const MediaChannel::Settings& settings)
    : m_settings(settings)
    , m_link(std::make_shared<HostLink>())
{
}

JanusLiveChannel::~JanusLiveChannel()
{
    leave();
}

// Refused without a host or while a channel exists, so leave() must come before a second join. A
// failed attempt cleans up after itself and can be repeated.
bool JanusLiveChannel::join(
    LiveChannelHost* host, const ZoLiveInitParams& init, const ZoLiveJoinParams& params, unsigned ownUid)
{
    Q_UNUSED(init)
    if (!host || m_channel)
        return false;
    {
        // Set before the channel is created, so its first event already finds the host. The lock
        // covers this block only, because the lambdas below take it too.
        QMutexLocker locker(&m_link->mutex);
        m_link->host = host;
    }
    std::shared_ptr<HostLink> link = m_link;
    m_channel = std::make_unique<MediaChannel>(
        m_settings, [link](const QString& name, const KxAny& payload) { report(*link, name, payload); });

    // The engine captures and plays; the channel carries.
    ChannelSources sources;
    // The lock is held during the host's call, so leave() on another thread waits until the source
    // is made. Null means the host is already gone.
    sources.makeVideo = [link]() -> GstElement* {
        QMutexLocker locker(&link->mutex);
        return link->host ? link->host->createLocalVideoSource() : nullptr;
    };
    sources.makeAudio = [link]() -> GstElement* {
        QMutexLocker locker(&link->mutex);
        return link->host ? link->host->createLocalAudioSource() : nullptr;
    };
    ChannelOutputs outputs;
    outputs.makeVideoSink = [link](const QString& uid) -> GstElement* {
        QMutexLocker locker(&link->mutex);
        return link->host ? link->host->createRemoteVideoSink(numericUid(uid)) : nullptr;
    };
    outputs.makeAudioSink = [link](const QString& uid) -> GstElement* {
        QMutexLocker locker(&link->mutex);
        return link->host ? link->host->createRemoteAudioSink(numericUid(uid)) : nullptr;
    };
    // Needs m_channel, without which it does nothing, and comes before the channel's join() so
    // that the format is set by then.
    setVideoProfile(host->videoProfile());
    // A uid in params wins; when it is empty, an ownUid of 42 joins as "42".
    const QString uid = params.uid.isEmpty() ? QString::number(ownUid) : params.uid;
    if (!m_channel->join(params.channelId, params.channelKey, uid, sources, outputs)) {
        leave();
        return false;
    }
    return true;
}

void JanusLiveChannel::leave()
{
    {
        // From here on nothing reaches the host, whatever thread the channel's work is on.
        QMutexLocker locker(&m_link->mutex);
        m_link->host = nullptr;
    }
    // The lock is released by now: a channel thread may be waiting for it in report(), and holding
    // it while the channel stops could block both.
    if (m_channel) {
        m_channel->leave();
        m_channel.reset();
    }
}

void JanusLiveChannel::report(HostLink& link, const QString& name, const KxAny& payload)
{
    // Held through the host's call below, so once leave() has cleared the host on another thread,
    // no call into it is still running.
    QMutexLocker locker(&link.mutex);
    LiveChannelHost* host = link.host;
    if (!host)
        return;
    QVariantMap map;
    QString text;
    if (name == QLatin1String(ZoLiveEvent::JoinSuccess)) {
        if (read(payload, &map))
            host->onJoinSuccess(numericUid(map.value(QStringLiteral("uid")).toString()));
    } else if (name == QLatin1String(ZoLiveEvent::JoinFail)) {
        ZoLiveError error;
        if (read(payload, &error))
            host->onJoinFailure(error);
    } else if (name == QLatin1String(ZoLiveEvent::UserJoin)
        || name == QLatin1String(ZoLiveEvent::UserLeave)) {
        if (!read(payload, &text))
            return;
        const unsigned uid = numericUid(text);
        // 0 means no user to the views and every member to sendStreamMessage(), so it cannot
        // identify a member here.
        if (uid == 0) {
            qWarning().noquote() << "live: a member with no numeric uid is not shown:" << text.left(64);
            return;
        }
        if (name == QLatin1String(ZoLiveEvent::UserJoin))
            host->onUserJoined(uid);
        else
            host->onUserLeft(uid);
    } else if (name == QLatin1String(ZoLiveEvent::UserCameraMute)) {
        if (read(payload, &map))
            host->onUserCameraMuted(numericUid(map.value(QStringLiteral("uid")).toString()),
                map.value(QStringLiteral("mute")).toBool());
    } else if (name == QLatin1String(ZoLiveEvent::StreamMessage)) {
        if (read(payload, &map))
            host->onStreamMessage(numericUid(map.value(QStringLiteral("uid")).toString()),
                map.value(QStringLiteral("message")).toString());
    } else if (name == QLatin1String(ZoLiveEvent::NetworkQuality)) {
        int quality = 0;
        if (read(payload, &quality))
            host->onNetworkQuality(quality);
    } else if (name == QLatin1String(ZoLiveEvent::NetworkStatus)) {
        bool connected = false;
        if (read(payload, &connected))
            host->onNetworkStatus(connected);
    } else if (name == QLatin1String(ZoLiveEvent::RequestChannelKey)) {
        host->onChannelKeyRequested();
    } else if (name == QLatin1String(ZoLiveEvent::UserForceOffline)) {
        host->onForcedOffline();
    } else if (name == QLatin1String(ZoLiveEvent::UserNetworkDisconnect)) {
        host->onConnectionLost();
    }
    // Speaking levels are the engine's own: it plays and measures every member.
}

// Without a channel the call has no effect and is not remembered for the next join().
void JanusLiveChannel::muteLocalAudio(bool mute)
{
    if (m_channel)
        m_channel->muteLocalAudio(mute);
}

void JanusLiveChannel::muteLocalVideo(bool mute)
{
    if (m_channel)
        m_channel->muteLocalVideo(mute);
}

void JanusLiveChannel::muteRemoteAudio(unsigned uid, bool mute)
{
    // The engine silences the member in its own playback; nothing of the channel changes.
    Q_UNUSED(uid)
    Q_UNUSED(mute)
}

// A profile given before join() is not kept here; join() reads the host's own.
void JanusLiveChannel::setVideoProfile(const ZoLiveVideoProfile& profile)
{
    if (!m_channel)
        return;
    ChannelVideoFormat format;
    format.width = profile.width;
    format.height = profile.height;
    format.fps = profile.frameRate;
    format.kbps = profile.bitrateKbps;
    m_channel->setVideoFormat(format);
}

bool JanusLiveChannel::sendStreamMessage(unsigned targetUid, const QString& text, const QString& uuid)
{
    if (!m_channel)
        return false;
    // 0: every member of the channel.
    m_channel->sendStreamMessage(targetUid == 0 ? QString() : QString::number(targetUid), text, uuid);
    // True means that the text was handed to the channel, not that it was delivered.
    return true;
}
