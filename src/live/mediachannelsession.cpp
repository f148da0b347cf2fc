/*
 * Keeps one member in a Janus video room and text room through a state machine of Idle,
 * Connecting, Joined and Waiting. connectNow opens the server session, onSessionReady joins the
 * video room, startPublishing offers our streams, and the server's webrtcup event makes the state
 * Joined; the others' feeds and the text room are set up alongside. A failed connection goes
 * either to onConnectionLost, which schedules another connectNow, or to refuse, which ends in Idle
 * with a join failure. m_attempt ties this together: it changes on each connect, loss and
 * teardown, so asynchronous answers that carry an older number are dropped.
 */
#include "live/mediachannelsession.h"

#include "live/zoliveerror.h"
#include "live/zoliveutils.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QVariantMap>
#include <vector>

namespace {

// Ceiling of the back-off in onConnectionLost; the doubling would otherwise reach 32000 ms at the
// sixth loss in a row.
constexpr int kMaxReconnectDelayMs = 30000;
constexpr int kSpeakingLevel = 40; // about -50 dB
// Period of m_levelTimer: within one window only the highest level of a member counts.
constexpr int kLevelWindowMs = 300;
// Limit for the text of one stream message, checked both before sending and on receipt.
constexpr int kMaxStreamMessageBytes = 64 * 1024;
// Limit for a whole data message. It is larger than the text limit because the text travels as
// JSON inside JSON, and quoting and the surrounding fields add to its length.
constexpr int kMaxDataMessageBytes = 256 * 1024;
// Applies separately to m_outbox and to m_waitingForMember; when either is full, its oldest entry
// makes room for the new one.
constexpr int kOutboxLimit = 200;
// How long a message for a member waits for that member's text room connection (a member that has
// just joined the media channel opens it a moment later).
constexpr qint64 kMemberWaitMs = 10000;
// Number of stream message uuids remembered for recognising repeats; the oldest is forgotten
// first.
constexpr int kSeenUuidLimit = 1024;
// After a reconnect, members already announced have this long to publish again before the roster's
// resync is ended.
constexpr int kResyncGraceMs = 10000;
// Counted per feed in m_resubscribes: three failures each lead to a new subscription, the fourth
// does not.
constexpr int kMaxResubscribes = 3;

// Codes of failures found here rather than by the server.
constexpr int kErrorNoServer = -2;
// These codes are negative so that they stand apart from the server's own; -1 is left out because
// JanusClient::errorCode gives it for a request that got no answer.
constexpr int kErrorMedia = -3;
constexpr int kErrorUnreachable = -4;
// The video room's answer when a publisher id is taken, and the text room's when a user name is:
// here, our own uid's earlier connection, which the server drops when its session times out.
constexpr int kErrorIdTaken = 436;
// Answered by joining again every kTextJoinRetryMs, at most kMaxTextJoinTries times, so about 90
// seconds in all, while the rest of the connection stays up.
constexpr int kErrorTextNameTaken = 420;
constexpr int kTextJoinRetryMs = 1000;
constexpr int kMaxTextJoinTries = 90;

// Milliseconds from a clock that does not follow changes of the system time, so differences
// between two readings are usable as durations. The absolute value means nothing by itself.
qint64 monotonicMs()
{
    return g_get_monotonic_time() / 1000;
}

// Gives up to 12 hexadecimal digits (48 random bits), without leading zeros. It makes transaction
// names distinct so that an answer can be matched to its request.
QString randomTag()
{
    return QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 16);
}

// One-line JSON text, used both for what goes over the data connection and for log output.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Ids come from the server as strings or as numbers, and both become text here, so the number 42
// and the string "42" compare equal. Other JSON types, and a missing value, give an empty string,
// which callers treat as no id.
QString idText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toVariant().toLongLong());
    return QString();
}

// Network quality from the server's reports on what we send: 1 excellent .. 5 very bad.
int qualityOf(double fractionLost, double roundTripSecs)
{
    // Both figures must be within a step's limits, so the worse one decides. For example 3% loss
    // with 0.05 s round trip gives 2, while 1% loss with 0.5 s gives 4 because only the 0.8 s
    // limit still holds.
    if (fractionLost <= 0.02 && roundTripSecs <= 0.1)
        return 1;
    if (fractionLost <= 0.05 && roundTripSecs <= 0.2)
        return 2;
    if (fractionLost <= 0.1 && roundTripSecs <= 0.4)
        return 3;
    if (fractionLost <= 0.2 && roundTripSecs <= 0.8)
        return 4;
    return 5;
}

} // namespace

// Wires the signalling client, the media pipeline and the timers to this object; nothing connects
// until join is called. The sink receives the events, and the shared joined flag is what
// MediaChannel::isJoined reads from other threads.
MediaChannelSession::MediaChannelSession(const MediaChannel::Settings& settings, MediaChannel::EventSink sink,
    std::shared_ptr<std::atomic<bool>> joined)
    : m_settings(settings)
    , m_sink(std::move(sink))
    , m_joined(std::move(joined))
    , m_media([this](std::function<void()> work) {
        // Work handed over by the media side is queued to the thread this object lives in, so it
        // runs between this object's other handlers and never in the middle of one.
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    })
{
    JanusClient::Settings janus;
    // The interval is at least 500 ms, and the silence limit leaves room for two missed intervals
    // plus a second: 4000 ms gives 9000 ms, and a configured 100 ms is raised to 500 ms and gives
    // 2000 ms.
    janus.keepaliveMs = qMax(500, m_settings.keepaliveMs);
    janus.silenceLimitMs = janus.keepaliveMs * 2 + 1000;
    m_janus.setSettings(janus);
    connect(&m_janus, &JanusClient::signal_sessionReady, this, &MediaChannelSession::onSessionReady);
    connect(&m_janus, &JanusClient::signal_connectionLost, this, &MediaChannelSession::onConnectionLost);
    // A refused session ends the join for good, unlike a lost connection, which is tried again.
    connect(&m_janus, &JanusClient::signal_sessionRefused, this, [this](int code, const QString& reason) {
        if (m_state == State::Idle)
            return;
        // Not this member's credential (or no longer): trying again cannot help.
        qCritical().noquote() << "live: the media server refused this member's credential:" << code << reason;
        refuse(code, reason);
    });
    connect(&m_janus, &JanusClient::signal_handleEvent, this,
        [this](qint64 handle, const QString& kind, const QJsonObject& data, const QJsonObject& jsep,
            const QJsonObject& message) { onHandleEvent(handle, kind, data, jsep, message); });
    m_media.setLevelCallback([this](const QString& uid, int level) { onLevel(uid, level); });
    // A pipeline error is handled like a lost connection, so the peers are built anew on the next
    // attempt. Errors that come while Idle, for instance during teardown, are ignored.
    m_media.setErrorCallback([this](const QString& error) {
        if (m_state != State::Idle)
            onConnectionLost(QStringLiteral("media error: ") + error);
    });

    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &MediaChannelSession::connectNow);
    m_joinTimer.setSingleShot(true);
    // One deadline covers the whole way from connectNow to onPublisherUp, whichever step hangs.
    connect(&m_joinTimer, &QTimer::timeout, this, [this] {
        onConnectionLost(QStringLiteral("no media connection within %1 ms").arg(m_settings.joinTimeoutMs));
    });
    m_resyncTimer.setSingleShot(true);
    // Ends the grace period begun in onJoinAnswer; the roster hands back the resulting changes and
    // applyChanges announces them.
    connect(&m_resyncTimer, &QTimer::timeout, this, [this] { applyChanges(m_roster.endResync()); });
    m_keyTimer.setSingleShot(true);
    // Only asks for a key by event; the running connection is left as it is.
    connect(&m_keyTimer, &QTimer::timeout, this, [this] {
        qInfo().noquote() << "live: the media key expires soon; asking for a new one";
        raise(ZoLiveEvent::RequestChannelKey);
    });
    // The three repeating timers below run only while Joined: onPublisherUp starts them, and
    // onConnectionLost and tearDown stop them.
    m_watchdog.setInterval(1000);
    connect(&m_watchdog, &QTimer::timeout, this, &MediaChannelSession::onWatchdog);
    m_statsTimer.setInterval(2000);
    connect(&m_statsTimer, &QTimer::timeout, this, &MediaChannelSession::onStats);
    m_levelTimer.setInterval(kLevelWindowMs);
    connect(&m_levelTimer, &QTimer::timeout, this, &MediaChannelSession::flushLevels);
}

// Goes through the same path as leave, so a member still in the room tells the server before the
// object goes. No event is raised for it.
MediaChannelSession::~MediaChannelSession()
{
    tearDown();
}

// The sink runs inside this call, on this thread, so an event is out before the next statement
// runs. Without a sink the event is dropped.
void MediaChannelSession::raise(const char* name, const KxAny& payload)
{
    if (m_sink)
        m_sink(QLatin1String(name), payload);
}

// ---- joining ----

void MediaChannelSession::join(const QString& room, const QString& key, const QString& uid,
    const ChannelSources& sources, const ChannelOutputs& outputs)
{
    // Leaving first takes the state back to Idle and clears the roster, the queues and the feeds
    // of the former room, so nothing of it leaks into the new one.
    if (m_state != State::Idle) {
        qWarning().noquote() << "live: join while in a channel: leaving" << m_room << "first";
        leave();
    }
    m_room = room;
    m_key = key;
    m_uid = uid;
    m_sources = sources;
    // These four start the history of a new channel. With m_everJoined false, success is announced
    // as a join and not as a return, and a quality of 0 lies outside the reported range, so the
    // first report counts as a change.
    m_everJoined = false;
    m_networkUp = true;
    m_reconnects = 0;
    m_quality = 0;
    if (!m_settings.serverUrl.isValid() || m_settings.serverUrl.isEmpty()) {
        refuse(kErrorNoServer, QStringLiteral("no media server configured"));
        return;
    }
    // The pipeline is started once per join and survives reconnects; only its peers are replaced
    // then. It has to run before connectNow, because the peers are created from it as soon as the
    // room answers.
    ChannelMedia::Settings media;
    media.iceAddress = m_settings.iceAddress;
    media.jitterMs = m_settings.jitterMs;
    media.audioSinkDescription = m_settings.audioSink;
    media.outputs = outputs;
    if (!m_media.start(media)) {
        refuse(kErrorMedia, QStringLiteral("the media pipeline does not start"));
        return;
    }
    // Mute settings may have been made before the join or in an earlier channel, so the remembered
    // values are applied to the newly started pipeline.
    m_media.setLocalAudioMuted(m_audioMuted);
    m_media.setLocalVideoMuted(m_videoMuted);
    qInfo().noquote() << "live: joining room" << room << "as" << uid;
    connectNow();
}

// Used for the first connection and, through m_reconnectTimer, for each later one. Raising
// m_attempt first makes callbacks left from an earlier connection stale before anything new is
// requested.
void MediaChannelSession::connectNow()
{
    ++m_attempt;
    m_state = State::Connecting;
    // Never below one second, even if the configuration says less.
    m_joinTimer.start(qMax(1000, m_settings.joinTimeoutMs));
    // Every request carries this member's credential: the server opens no session without one.
    m_janus.setToken(m_key);
    m_janus.open(m_settings.serverUrl);
}

// Attaches to the video room plugin and asks to join as a publisher. The state check ignores a
// session that becomes ready after the connection was given up.
void MediaChannelSession::onSessionReady()
{
    if (m_state != State::Connecting)
        return;
    // Without a configured address the signalling connection's local address is taken, so media
    // leaves by the interface that reached the server. It must be set before the peers are created
    // further on.
    const QString address = m_settings.iceAddress.isEmpty() ? m_janus.localAddress() : m_settings.iceAddress;
    m_media.setIceAddress(address);
    qInfo().noquote() << "live: media from local address" << address;
    const quint64 attempt = m_attempt;
    m_janus.attach(
        QStringLiteral("janus.plugin.videoroom"), [this, attempt](qint64 handle, const QString& error) {
            if (!isCurrent(attempt))
                return;
            if (handle == 0) {
                onConnectionLost(QStringLiteral("video room not attached: ") + error);
                return;
            }
            m_publisherHandle = handle;
            // Published under the uid itself: the server lets no one else take it while we are in.
            const QJsonObject body {{"request", "join"}, {"ptype", "publisher"}, {"room", m_room},
                {"token", m_key}, {"id", m_uid}, {"display", m_uid}};
            // The attempt is checked again in each nested answer, since the connection may be lost
            // between any two steps.
            m_janus.message(handle, body, {}, [this, attempt](const QJsonObject& answer) {
                if (isCurrent(attempt))
                    onJoinAnswer(answer);
            });
        });
}

// Sorts the answer into three outcomes: no answer, a taken uid or an unexpected reply is retried
// through onConnectionLost; another error code refuses the join for good; and "joined" goes on to
// publish, to receive the feeds already there and to open the text room.
void MediaChannelSession::onJoinAnswer(const QJsonObject& answer)
{
    QString reason;
    const int code = JanusClient::errorCode(answer, &reason);
    if (code == -1) {
        onConnectionLost(QStringLiteral("join not answered: ") + reason);
        return;
    }
    if (code == kErrorIdTaken) {
        // Our uid is still in the room: an earlier connection of ours that the server has not
        // dropped yet (it times out), or this account on another device, which its signalling
        // login ends. Try again later.
        onConnectionLost(QStringLiteral("our uid is still in the room: ") + reason);
        return;
    }
    if (code != 0) {
        // The room refused us (not this member's credential, no such room): trying again cannot help.
        qCritical().noquote() << "live: the media server refused the join:" << code << reason;
        refuse(code, reason);
        return;
    }
    const QJsonObject data = answer.value("plugindata").toObject().value("data").toObject();
    if (data.value("videoroom").toString() != QLatin1String("joined")) {
        onConnectionLost(QStringLiteral("unexpected join answer"));
        return;
    }
    // Needed by subscribe, so it is stored before the publishers in this answer are gone through.
    m_privateId = idText(data.value("private_id"));
    // The roster has to know our own uid before feeds are added to it.
    m_roster.setSelf(m_uid, m_uid);
    qInfo().noquote() << "live: in room" << m_room;
    // Can end in refuse when no publisher can be made; the state is then Idle and the rest of the
    // setup must not run.
    startPublishing();
    if (m_state == State::Idle)
        return;
    // After a lost connection (also one lost before our first join was complete) every feed is
    // received anew; members already announced keep their place.
    const bool resync = m_roster.beginResync();
    const QJsonArray publishers = data.value("publishers").toArray();
    // The answer lists those who already publish; later ones arrive through onVideoRoomEvent. The
    // roster reports whether a feed is new, so one seen twice is subscribed to once.
    for (const QJsonValue& value : publishers) {
        const ChannelRoster::Feed feed = ChannelRoster::parsePublisher(value.toObject());
        bool isNew = false;
        applyChanges(m_roster.addFeed(feed, &isNew));
        if (isNew)
            subscribe(feed.id);
    }
    if (resync) {
        // The others come back on their own schedules: who is still missing after a while has left.
        m_resyncTimer.start(kResyncGraceMs);
    }
    startTextRoom();
}

// Creates the sending peer and carries it through offer, publish request and the server's answer.
// Its completion is not seen here but in onHandleEvent, when the server reports webrtcup for the
// publisher handle.
void MediaChannelSession::startPublishing()
{
    QString error;
    WebRtcPeer* peer = m_media.createPublisher(m_sources, m_uid, &error);
    if (!peer) {
        refuse(kErrorMedia, error);
        return;
    }
    const quint64 attempt = m_attempt;
    // Starts from the callbacks already set on the peer and replaces two of them, so the others
    // stay in place.
    WebRtcPeer::Callbacks callbacks = peer->callbacks();
    // Candidates are passed on one by one as they are found, without holding back the offer until
    // the search is finished.
    callbacks.onIceCandidate = [this, attempt](int mline, const QString& candidate) {
        if (isCurrent(attempt))
            m_janus.trickle(m_publisherHandle, mline, candidate);
    };
    callbacks.onConnectionState = [this, attempt](GstWebRTCPeerConnectionState state) {
        if (isCurrent(attempt) && state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED)
            onConnectionLost(QStringLiteral("the media connection failed"));
    };
    peer->setCallbacks(callbacks);
    peer->createOffer([this, attempt](const QString& sdp, const QString& offerError) {
        if (!isCurrent(attempt))
            return;
        if (!offerError.isEmpty()) {
            onConnectionLost(QStringLiteral("no offer: ") + offerError);
            return;
        }
        // The mid is the video section's name in our own SDP. The camera state is attached to it
        // as a description, here and later in sendCameraState; without a video section it is empty
        // and no state is sent.
        m_videoMid = WebRtcPeer::midOf(sdp, QStringLiteral("video"));
        QJsonObject body {{"request", "publish"}, {"audiocodec", "opus"}, {"videocodec", "vp8"}};
        if (!m_videoMid.isEmpty()) {
            body.insert("descriptions",
                QJsonArray {QJsonObject {{"mid", m_videoMid},
                    {"description", m_videoMuted ? ChannelRoster::kCameraOff : ChannelRoster::kCameraOn}}});
        }
        const QJsonObject jsep {{"type", "offer"}, {"sdp", sdp}};
        qInfo().noquote() << "live: offering our streams";
        m_janus.message(m_publisherHandle, body, jsep, [this, attempt](const QJsonObject& answer) {
            if (!isCurrent(attempt))
                return;
            QString reason;
            const int code = JanusClient::errorCode(answer, &reason);
            const QString sdpAnswer = answer.value("jsep").toObject().value("sdp").toString();
            // An answer without SDP is as useless as an error, since the connection cannot be
            // completed without it.
            if (code != 0 || sdpAnswer.isEmpty()) {
                onConnectionLost(QStringLiteral("publishing refused: %1 %2").arg(code).arg(reason));
                return;
            }
            // The peer is fetched again and not captured, so this callback holds no pointer to a
            // peer that may have been removed.
            WebRtcPeer* publisher = m_media.publisher();
            if (!publisher)
                return;
            publisher->applyAnswer(sdpAnswer, [this, attempt](const QString& answerError) {
                if (!isCurrent(attempt))
                    return;
                if (!answerError.isEmpty())
                    onConnectionLost(QStringLiteral("the server's answer does not apply: ") + answerError);
                else
                    qInfo().noquote() << "live: the server's answer to our streams applied";
            });
        });
    });
}

// The member counts as joined only now, when media can flow, and not at the room's answer. The
// state check makes a repeated webrtcup harmless.
void MediaChannelSession::onPublisherUp()
{
    if (m_state != State::Connecting)
        return;
    m_joinTimer.stop();
    m_state = State::Joined;
    m_joined->store(true);
    // The back-off and the limit on reconnects count losses in a row, so a working connection
    // starts them afresh.
    m_reconnects = 0;
    m_watchdog.start();
    m_statsTimer.start();
    m_levelTimer.start();
    if (!m_everJoined) {
        m_everJoined = true;
        qInfo().noquote() << "live: joined" << m_room << "and sending";
        QVariantMap payload;
        payload.insert(QStringLiteral("uid"), m_uid);
        raise(ZoLiveEvent::JoinSuccess, KxAny(payload));
        if (m_settings.keyLifetimeSecs > 0) {
            // Asks ahead by a tenth of the lifetime, kept between 1 and 60 seconds: 3600 s gives a
            // margin of 60 and a request after 3540 s, 300 s gives 30 and 270 s. The timer is set
            // at the first join only and runs on through reconnects; a lifetime of 0 or less means
            // no request.
            const int margin = qBound(1, m_settings.keyLifetimeSecs / 10, 60);
            m_keyTimer.start(qMax(0, m_settings.keyLifetimeSecs - margin) * 1000);
        }
    } else {
        qInfo().noquote() << "live: back in" << m_room << "after" << m_attempt - 1 << "attempts";
        setNetworkUp(true);
    }
}

// ---- the room's news ----

void MediaChannelSession::onHandleEvent(qint64 handle, const QString& kind, const QJsonObject& data,
    const QJsonObject& jsep, const QJsonObject& message)
{
    Q_UNUSED(jsep)
    if (m_state == State::Idle)
        return;
    // Events are told apart by handle: our publisher first, then the handles of received feeds,
    // then the text room. The end of publishing costs the whole connection, the end of one feed
    // only that feed, and the end of the text room just marks it as not joined.
    if (handle == m_publisherHandle) {
        if (kind == QLatin1String("webrtcup")) {
            qInfo().noquote() << "live: publishing connected";
            onPublisherUp();
        } else if (kind == QLatin1String("hangup") || kind == QLatin1String("detached")) {
            onConnectionLost(QStringLiteral("the server ended our publishing (%1)").arg(kind));
        } else if (kind == QLatin1String("media") || kind == QLatin1String("slowlink")) {
            qInfo().noquote() << "live: publishing" << kind << compact(message).left(256);
        } else if (kind == QLatin1String("event")) {
            onVideoRoomEvent(data);
        }
        return;
    }
    if (m_feedOfHandle.contains(handle)) {
        // Copied out of the map, because receiveAgain removes this handle's entry while the id is
        // still in use.
        const QString feed = m_feedOfHandle.value(handle);
        if (kind == QLatin1String("webrtcup")) {
            qInfo().noquote() << "live: feed" << feed << "connected";
        } else if (kind == QLatin1String("media") || kind == QLatin1String("slowlink")) {
            qInfo().noquote() << "live: feed" << feed << kind << compact(message).left(256);
        } else if (kind == QLatin1String("hangup") || kind == QLatin1String("detached")) {
            receiveAgain(feed, QStringLiteral("ended by the server (%1)").arg(kind));
        }
        return;
    }
    if (handle == m_textHandle && (kind == QLatin1String("hangup") || kind == QLatin1String("detached"))) {
        qWarning().noquote() << "live: the text room connection ended (" << kind << ")";
        // From here on stream messages are queued in m_outbox until the text room is joined again.
        m_textJoined = false;
    }
}

// Handles news the room sends on the publisher handle: new feeds are added to the roster and
// subscribed to, ended ones are removed. An error event is only logged.
void MediaChannelSession::onVideoRoomEvent(const QJsonObject& data)
{
    if (data.contains("error_code")) {
        qWarning().noquote() << "live: video room error" << data.value("error_code").toInt()
                             << data.value("error").toString().left(256);
        return;
    }
    const QJsonArray publishers = data.value("publishers").toArray();
    for (const QJsonValue& value : publishers) {
        const ChannelRoster::Feed feed = ChannelRoster::parsePublisher(value.toObject());
        bool isNew = false;
        applyChanges(m_roster.addFeed(feed, &isNew));
        // The events raised by applyChanges run the sink; should the channel have ended meanwhile,
        // nothing more may be subscribed to.
        if (m_state == State::Idle)
            return;
        if (isNew)
            subscribe(feed.id);
    }
    // One departure can be reported under both names, first as unpublished and then as leaving.
    // The roster check lets only the first take effect, and the value "ok" stands for no feed at
    // all.
    for (const char* key : {"unpublished", "leaving"}) {
        const QString gone = idText(data.value(QLatin1String(key)));
        if (gone.isEmpty() || gone == QLatin1String("ok") || !m_roster.hasFeed(gone))
            continue;
        // The subscription ends before the roster announces the departure. Clearing the retry
        // count gives the feed its full number of tries should it come back.
        unsubscribe(gone);
        m_resubscribes.remove(gone);
        applyChanges(m_roster.removeFeed(gone));
    }
}

// Turns the roster's findings into live events, in the order given. The roster decides what counts
// as a change, so nothing is compared here.
void MediaChannelSession::applyChanges(const QVector<ChannelRoster::Change>& changes)
{
    for (const ChannelRoster::Change& change : changes) {
        switch (change.kind) {
        case ChannelRoster::Change::MemberJoined:
            qInfo().noquote() << "live: member joined" << change.uid;
            raise(ZoLiveEvent::UserJoin, KxAny(change.uid));
            break;
        case ChannelRoster::Change::MemberLeft:
            qInfo().noquote() << "live: member left" << change.uid;
            // Otherwise flushLevels could still report a volume for someone already announced as
            // gone.
            m_levelPeak.remove(change.uid);
            m_speaking.remove(change.uid);
            raise(ZoLiveEvent::UserLeave, KxAny(change.uid));
            break;
        case ChannelRoster::Change::CameraOff:
        case ChannelRoster::Change::CameraOn: {
            const bool mute = change.kind == ChannelRoster::Change::CameraOff;
            qInfo().noquote() << "live: camera of" << change.uid << (mute ? "off" : "on");
            QVariantMap payload;
            payload.insert(QStringLiteral("mute"), mute);
            payload.insert(QStringLiteral("uid"), change.uid);
            raise(ZoLiveEvent::UserCameraMute, KxAny(payload));
            break;
        }
        }
    }
}

// Receives one feed over a handle of its own: attach, join as subscriber, answer the server's
// offer, start. A failure in these steps drops this feed only and leaves the connection alone.
void MediaChannelSession::subscribe(const QString& feedId)
{
    const ChannelRoster::Feed feed = m_roster.feed(feedId);
    if (!feed.valid() || m_subscriptions.contains(feedId))
        return;
    // Entered with handle 0 before the attach is answered, so a second call for the same feed
    // meanwhile returns at once.
    m_subscriptions.insert(feedId, Subscription {feedId, feed.uid, 0});
    qInfo().noquote() << "live: receiving feed" << feedId << "of" << feed.uid;
    // Gives the watchdog a fresh starting point, as no packets can arrive while the feed is being
    // set up.
    m_lastSubscribeMs = monotonicMs();
    const quint64 attempt = m_attempt;
    m_janus.attach(QStringLiteral("janus.plugin.videoroom"),
        [this, attempt, feedId](qint64 handle, const QString& error) {
            // The feed may have gone, or the connection changed, while the attach was under way;
            // the new handle then has no owner and is given back.
            if (!isCurrent(attempt) || !m_subscriptions.contains(feedId)) {
                m_janus.detach(handle);
                return;
            }
            if (handle == 0) {
                qWarning().noquote() << "live: cannot receive feed" << feedId << ":" << error;
                m_subscriptions.remove(feedId);
                return;
            }
            // From here the feed is found by handle and the handle by feed. The two maps must
            // change together, as unsubscribe does, or events would reach the wrong feed.
            m_subscriptions[feedId].handle = handle;
            m_feedOfHandle.insert(handle, feedId);
            // The room admits a receiver by the private id of our own publisher there.
            QJsonObject body {{"request", "join"}, {"ptype", "subscriber"}, {"room", m_room},
                {"streams", QJsonArray {QJsonObject {{"feed", feedId}}}}};
            if (!m_privateId.isEmpty())
                body.insert("private_id", m_privateId.toLongLong());
            m_janus.message(handle, body, {}, [this, attempt, feedId, handle](const QJsonObject& answer) {
                // The attempt alone is not enough here: within one connection the feed may have
                // been dropped and subscribed to again under another handle, and this answer would
                // belong to the old one.
                if (!isCurrent(attempt) || m_subscriptions.value(feedId).handle != handle)
                    return;
                QString reason;
                const int code = JanusClient::errorCode(answer, &reason);
                const QString offer = answer.value("jsep").toObject().value("sdp").toString();
                if (code != 0 || offer.isEmpty()) {
                    qWarning().noquote() << "live: feed" << feedId << "not received:" << code << reason;
                    unsubscribe(feedId);
                    return;
                }
                qInfo().noquote() << "live: feed" << feedId << "offered by the server; answering";
                WebRtcPeer* peer = m_media.createSubscriber(feedId, m_subscriptions.value(feedId).uid);
                if (!peer) {
                    unsubscribe(feedId);
                    return;
                }
                WebRtcPeer::Callbacks callbacks = peer->callbacks();
                callbacks.onIceCandidate = [this, attempt, handle](int mline, const QString& candidate) {
                    if (isCurrent(attempt))
                        m_janus.trickle(handle, mline, candidate);
                };
                // The connectivity checks may fail (a busy machine, a lossy network): start again,
                // once this call has returned (starting again drops the connection that calls).
                callbacks.onConnectionState
                    = [this, attempt, feedId, handle](GstWebRTCPeerConnectionState state) {
                          if (state != GST_WEBRTC_PEER_CONNECTION_STATE_FAILED)
                              return;
                          QMetaObject::invokeMethod(
                              this,
                              [this, attempt, feedId, handle] {
                                  // Checked when the queued call runs, because the feed may have
                                  // been replaced or dropped since the failure was reported.
                                  if (isCurrent(attempt) && m_subscriptions.value(feedId).handle == handle)
                                      receiveAgain(feedId, QStringLiteral("failed to connect"));
                              },
                              Qt::QueuedConnection);
                      };
                peer->setCallbacks(callbacks);
                // The silence limit counts anew from the moment of answering, so time spent on
                // signalling is not taken for missing media.
                m_lastSubscribeMs = monotonicMs();
                peer->answerOffer(
                    offer, false, [this, attempt, feedId, handle](const QString& sdp, const QString& error) {
                        if (!isCurrent(attempt) || m_subscriptions.value(feedId).handle != handle)
                            return;
                        if (!error.isEmpty()) {
                            qWarning().noquote() << "live: cannot answer feed" << feedId << ":" << error;
                            unsubscribe(feedId);
                            return;
                        }
                        m_janus.message(handle, QJsonObject {{"request", "start"}},
                            QJsonObject {{"type", "answer"}, {"sdp", sdp}},
                            [feedId](const QJsonObject& answer) {
                                QString reason;
                                if (const int code = JanusClient::errorCode(answer, &reason))
                                    qWarning().noquote()
                                        << "live: feed" << feedId << "not started:" << code << reason;
                                else
                                    qInfo().noquote() << "live: feed" << feedId << "started";
                            });
                    });
            });
        });
}

// Drops the failed subscription and, if the roster still has the feed, tries again. The count in
// m_resubscribes is not cleared by success, only when the feed leaves or the connection is lost or
// closed.
void MediaChannelSession::receiveAgain(const QString& feedId, const QString& reason)
{
    qWarning().noquote() << "live: receiving feed" << feedId << reason;
    unsubscribe(feedId);
    // The member is still there: receive it again, a few times at most.
    if (m_roster.hasFeed(feedId) && ++m_resubscribes[feedId] <= kMaxResubscribes)
        subscribe(feedId);
}

// Also used for feeds whose attach is still unanswered: with handle 0 there is nothing to detach,
// and the missing entry tells the attach callback to give its handle back.
void MediaChannelSession::unsubscribe(const QString& feedId)
{
    const Subscription subscription = m_subscriptions.take(feedId);
    if (subscription.handle != 0) {
        // The handle is forgotten before it is detached, so a later "detached" event for it finds
        // no feed and does not set off receiveAgain.
        m_feedOfHandle.remove(subscription.handle);
        m_janus.detach(subscription.handle);
    }
    m_media.removeSubscriber(feedId);
}

// ---- stream messages over the text room ----

void MediaChannelSession::startTextRoom()
{
    const quint64 attempt = m_attempt;
    // The text room runs over a data connection offered by the server: attach, setup, answer with
    // "ack", and once the data channel opens, joinTextRoom. A failure in these steps takes down
    // the whole connection, where a failing feed would not.
    m_janus.attach(
        QStringLiteral("janus.plugin.textroom"), [this, attempt](qint64 handle, const QString& error) {
            if (!isCurrent(attempt)) {
                m_janus.detach(handle);
                return;
            }
            if (handle == 0) {
                onConnectionLost(QStringLiteral("text room not attached: ") + error);
                return;
            }
            m_textHandle = handle;
            m_janus.message(handle, QJsonObject {{"request", "setup"}}, {},
                [this, attempt, handle](const QJsonObject& answer) {
                    if (!isCurrent(attempt))
                        return;
                    const QString offer = answer.value("jsep").toObject().value("sdp").toString();
                    QString reason;
                    if (JanusClient::errorCode(answer, &reason) != 0 || offer.isEmpty()) {
                        onConnectionLost(QStringLiteral("text room not set up: ") + reason);
                        return;
                    }
                    WebRtcPeer* peer = m_media.createDataPeer();
                    if (!peer) {
                        onConnectionLost(QStringLiteral("no data connection"));
                        return;
                    }
                    WebRtcPeer::Callbacks callbacks;
                    callbacks.onIceCandidate = [this, attempt, handle](int mline, const QString& candidate) {
                        if (isCurrent(attempt))
                            m_janus.trickle(handle, mline, candidate);
                    };
                    callbacks.onDataOpen = [this, attempt] {
                        // Each newly opened data channel gets the full number of tries for a uid
                        // that is still taken.
                        m_textJoinTries = 0;
                        joinTextRoom(attempt);
                    };
                    callbacks.onDataMessage = [this, attempt](const QString& text) {
                        if (isCurrent(attempt))
                            onTextRoomData(text);
                    };
                    // Messages sent after this go to m_outbox again, because sendStreamMessage
                    // looks at this flag.
                    callbacks.onDataClosed = [this] { m_textJoined = false; };
                    peer->setCallbacks(callbacks);
                    peer->start();
                    peer->answerOffer(
                        offer, true, [this, attempt, handle](const QString& sdp, const QString& error) {
                            if (!isCurrent(attempt))
                                return;
                            if (!error.isEmpty()) {
                                onConnectionLost(QStringLiteral("cannot answer the text room: ") + error);
                                return;
                            }
                            m_janus.message(handle, QJsonObject {{"request", "ack"}},
                                QJsonObject {{"type", "answer"}, {"sdp", sdp}}, [](const QJsonObject&) {});
                        });
                });
        });
}

// Called when the data channel opens and again by the retry timer, which may fire after the
// connection has changed; hence the checks for the attempt and the peer.
void MediaChannelSession::joinTextRoom(quint64 attempt)
{
    if (!isCurrent(attempt) || !m_media.dataPeer())
        return;
    // Known there by our uid, which the text room keeps unique as it keeps user names.
    m_textJoinTransaction = QStringLiteral("join-") + randomTag();
    // The fresh transaction lets onTextRoomData tell the answer to this join from the answers to
    // sent messages, and from those to an earlier try.
    const QJsonObject join {{"textroom", "join"}, {"transaction", m_textJoinTransaction}, {"room", m_room},
        {"username", m_uid}, {"display", m_uid}, {"token", m_key}};
    m_media.dataPeer()->sendData(compact(join));
}

// Takes one JSON message from the data channel and acts on its "textroom" field: join answers,
// delivery reports, errors, members coming and going, and texts from members. Oversized or
// malformed input is logged and dropped without touching the connection.
void MediaChannelSession::onTextRoomData(const QString& text)
{
    if (text.size() > kMaxDataMessageBytes) {
        qCritical().noquote() << "live: an oversized text room message is dropped," << text.size()
                              << "characters";
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) {
        qCritical().noquote() << "live: a malformed text room message is dropped:" << text.left(256);
        return;
    }
    const QJsonObject message = document.object();
    const QString kind = message.value("textroom").toString();
    // A member is its user name, unique in the room; the display name it set names nobody.
    const auto addUser = [this](const QJsonObject& user) {
        const QString username = user.value("username").toString().left(256);
        const QString uid = username;
        if (username.isEmpty())
            return;
        m_textUsers.insert(username, uid);
        // A running number, not a time: the higher it is, the later the user was seen to join.
        // deliver compares these.
        m_textUserAge.insert(username, ++m_textOrder);
    };
    if (kind == QLatin1String("success")
        && message.value("transaction").toString() == m_textJoinTransaction) {
        m_textJoined = true;
        const QJsonArray participants = message.value("participants").toArray();
        // The user list must be filled before the queued messages go out, since deliver looks up
        // its receivers there.
        for (const QJsonValue& value : participants)
            addUser(value.toObject());
        qInfo().noquote() << "live: stream messages ready," << m_textUsers.size()
                          << "others in the text room";
        deliverQueuedMessages();
    } else if (kind == QLatin1String("success")) {
        // The report on a message we sent: each receiver's user name with true or false. A failed
        // delivery is logged and not repeated.
        const QJsonObject sent = message.value("sent").toObject();
        for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
            if (!it.value().toBool())
                qWarning().noquote() << "live: a stream message did not reach" << m_textUsers.value(it.key());
        }
    } else if (kind == QLatin1String("error")
        && message.value("transaction").toString() == m_textJoinTransaction
        && message.value("error_code").toInt() == kErrorTextNameTaken
        && ++m_textJoinTries <= kMaxTextJoinTries) {
        // Our uid is still in the text room: an earlier connection of ours on its way out.
        qInfo().noquote() << "live: our uid is still in the text room; joining it again in"
                          << kTextJoinRetryMs << "ms";
        const quint64 attempt = m_attempt;
        // Bound to the present attempt, so the retry does nothing if the connection is lost within
        // that second.
        QTimer::singleShot(kTextJoinRetryMs, this, [this, attempt] { joinTextRoom(attempt); });
    } else if (kind == QLatin1String("error")) {
        qCritical().noquote() << "live: text room error" << message.value("error_code").toInt()
                              << message.value("error").toString().left(256);
    } else if (kind == QLatin1String("join")) {
        // Added first, so that deliver finds the member when the messages waiting for it are sent
        // right after.
        addUser(message);
        deliverWaitingFor(message.value("username").toString().left(256));
    } else if (kind == QLatin1String("leave")) {
        const QString username = message.value("username").toString();
        m_textUsers.remove(username);
        m_textUserAge.remove(username);
    } else if (kind == QLatin1String("message")) {
        const QString from = message.value("from").toString();
        // The sender's uid comes from the room's user list and not from the text itself; a uid
        // inside the payload would be ignored.
        const QString uid = m_textUsers.value(from);
        if (uid.isEmpty()) {
            qWarning().noquote() << "live: a stream message from an unknown sender is dropped";
            return;
        }
        // The text is itself the JSON object built in sendStreamMessage. If it does not parse, the
        // object is empty, "message" is no string, and the check below drops it.
        const QJsonObject payload
            = QJsonDocument::fromJson(message.value("text").toString().toUtf8()).object();
        const QJsonValue body = payload.value("message");
        const QString uuid = payload.value("uuid").toString().left(256);
        if (!body.isString() || body.toString().size() > kMaxStreamMessageBytes) {
            qCritical().noquote() << "live: a malformed stream message from" << uid << "is dropped";
            return;
        }
        // A message without a uuid cannot be recognised as a repeat and is raised each time.
        if (!uuid.isEmpty()) {
            if (m_seenUuids.contains(uuid)) {
                qInfo().noquote() << "live: stream message" << uuid << "came again; ignored";
                return;
            }
            m_seenUuids.insert(uuid);
            // The set answers whether a uuid was seen and the queue keeps the order for
            // forgetting; both are changed together. Neither is cleared on a lost connection, so a
            // repeat after a reconnect is still caught.
            m_seenOrder.push_back(uuid);
            while (int(m_seenOrder.size()) > kSeenUuidLimit) {
                m_seenUuids.remove(m_seenOrder.front());
                m_seenOrder.pop_front();
            }
        }
        QVariantMap event;
        event.insert(QStringLiteral("message"), body.toString());
        event.insert(QStringLiteral("uid"), uid);
        event.insert(QStringLiteral("uuid"), uuid);
        raise(ZoLiveEvent::StreamMessage, KxAny(event));
    }
}

// placeholder
void MediaChannelSession::sendStreamMessage(
    const QString& targetUid, const QString& message, const QString& uuid)
{
    // In the other states a message is accepted even without a connection: it waits in m_outbox
    // until the text room is joined. Those still waiting when the channel is left are discarded by
    // tearDown.
    if (m_state == State::Idle) {
        qWarning().noquote() << "live: not in a channel; the stream message" << uuid << "is not sent";
        return;
    }
    if (message.size() > kMaxStreamMessageBytes) {
        qCritical().noquote() << "live: stream message" << uuid << "not sent: too long," << message.size();
        return;
    }
    // The uuid travels inside the text, which is how the receiving side recognises a message that
    // comes twice.
    const QString payload = compact(QJsonObject {{"uuid", uuid}, {"message", message}});
    if (!m_textJoined) {
        if (int(m_outbox.size()) >= kOutboxLimit) {
            qWarning().noquote() << "live: too many stream messages waiting; the oldest is dropped";
            m_outbox.pop_front();
        }
        m_outbox.emplace_back(targetUid, payload);
        return;
    }
    deliver(targetUid, payload);
}

// Sends in the order of queuing. The flag is looked at before each message, so the rest stays
// queued if the text room is lost on the way.
void MediaChannelSession::deliverQueuedMessages()
{
    while (m_textJoined && !m_outbox.empty()) {
        const auto next = m_outbox.front();
        m_outbox.pop_front();
        deliver(next.first, next.second);
    }
}

// Sends what was kept for a member that has just joined, oldest first, and drops every entry older
// than kMemberWaitMs, whoever it is for. Ages are looked at only here, so an outdated entry stays
// until the next member joins.
void MediaChannelSession::deliverWaitingFor(const QString& uid)
{
    const qint64 now = monotonicMs();
    std::deque<WaitingMessage> still;
    std::vector<QString> ready;
    for (const WaitingMessage& waiting : m_waitingForMember) {
        if (now - waiting.sinceMs > kMemberWaitMs)
            qWarning().noquote() << "live: member" << waiting.targetUid
                                 << "is not in the channel; the stream message is dropped";
        else if (waiting.targetUid == uid)
            ready.push_back(waiting.payload);
        else
            still.push_back(waiting);
    }
    // The list is replaced before anything is sent, because deliver may itself add to
    // m_waitingForMember and the swap would throw that entry away.
    m_waitingForMember.swap(still);
    for (const QString& payload : ready)
        deliver(uid, payload);
}

// Looks up the receivers and sends them one request. A message for a named member that is not
// there is kept for its join; one for everybody with nobody there is discarded.
void MediaChannelSession::deliver(const QString& targetUid, const QString& payload)
{
    // Each member's newest place in the room (an older one is a session on its way out); no target
    // means every member but this one.
    QHash<QString, QPair<QString, quint64>> newest; // uid -> (username, age)
    for (auto it = m_textUsers.cbegin(); it != m_textUsers.cend(); ++it) {
        if (it.value() == m_uid || (!targetUid.isEmpty() && it.value() != targetUid))
            continue;
        const quint64 age = m_textUserAge.value(it.key());
        if (!newest.contains(it.value()) || newest.value(it.value()).second < age)
            newest.insert(it.value(), qMakePair(it.key(), age));
    }
    if (newest.isEmpty()) {
        if (!targetUid.isEmpty()) {
            qInfo().noquote() << "live: member" << targetUid
                              << "is not in the text room yet; the stream message waits for it";
            if (int(m_waitingForMember.size()) >= kOutboxLimit) {
                qWarning().noquote() << "live: too many stream messages waiting for members; the oldest is"
                                     << "dropped";
                m_waitingForMember.pop_front();
            }
            // Stamped with the present time, so a message that waited in m_outbox first still gets
            // the full ten seconds here.
            m_waitingForMember.push_back({targetUid, payload, monotonicMs()});
        }
        return;
    }
    QJsonArray usernames;
    for (const auto& entry : qAsConst(newest))
        usernames.append(entry.first);
    WebRtcPeer* peer = m_media.dataPeer();
    // "tos" names the receivers explicitly, for a single member as for all. With "ack" the server
    // answers, and onTextRoomData logs whom the message did not reach.
    const QJsonObject request {{"textroom", "message"}, {"transaction", QStringLiteral("msg-") + randomTag()},
        {"room", m_room}, {"tos", usernames}, {"text", payload}, {"ack", true}};
    if (!peer || !peer->sendData(compact(request)))
        qWarning().noquote() << "live: the data connection is closed; the stream message is dropped";
}

// ---- losing and leaving ----

void MediaChannelSession::onConnectionLost(const QString& reason)
{
    // Several sources can report the same breakdown (signalling, a peer, a timer). The first one
    // moves the state to Waiting, and later ones return here, so a loss is counted once.
    if (m_state == State::Idle || m_state == State::Waiting)
        return;
    qWarning().noquote() << "live: connection to the media server lost:" << reason;
    // Makes the callbacks of the lost connection stale before its parts are closed, so nothing
    // they still deliver is taken for news.
    ++m_attempt;
    m_joined->store(false);
    m_joinTimer.stop();
    m_watchdog.stop();
    m_statsTimer.stop();
    m_levelTimer.stop();
    m_resyncTimer.stop();
    m_levelPeak.clear();
    m_speaking.clear();
    setNetworkUp(false);
    m_janus.close();
    // Only what belongs to the connection is removed. The pipeline, the roster, the queued
    // messages and the key timer stay, which is why members are not announced again after a
    // reconnect.
    const QStringList feeds = m_subscriptions.keys();
    for (const QString& feed : feeds)
        m_media.removeSubscriber(feed);
    m_subscriptions.clear();
    m_feedOfHandle.clear();
    m_resubscribes.clear();
    m_media.removePublisher();
    m_media.removeDataPeer();
    m_publisherHandle = 0;
    m_textHandle = 0;
    m_textJoined = false;
    m_textUsers.clear();
    m_textUserAge.clear();
    // Counts losses since the last success. With a limit of 200 the 201st gives up; with 0 the
    // first one does.
    if (++m_reconnects > m_settings.maxReconnects) {
        qCritical().noquote() << "live: the media server cannot be reached; giving up after"
                              << m_settings.maxReconnects << "attempts";
        // A member that never got in is told that the join failed; one that was in gets the
        // disconnect event instead.
        if (!m_everJoined) {
            refuse(kErrorUnreachable, QStringLiteral("the media server cannot be reached"));
            return;
        }
        // The lesson's media is gone for good: the lobby starts the program again.
        tearDown();
        raise(ZoLiveEvent::UserNetworkDisconnect, KxAny(QString()));
        return;
    }
    // Doubles from one second: 1000, 2000, 4000, 8000 and 16000 ms, then 30000 ms from the sixth
    // loss on. Capping the shift at 5 also keeps the number from overflowing after many losses.
    const int delay = qMin(kMaxReconnectDelayMs, 1000 << qMin(m_reconnects - 1, 5));
    qInfo().noquote() << "live: reconnecting in" << delay << "ms (attempt" << m_reconnects << ")";
    m_state = State::Waiting;
    m_reconnectTimer.start(delay);
}

// Raises an event only when the state changes, so repeated failed attempts do not announce the
// outage again.
void MediaChannelSession::setNetworkUp(bool up)
{
    if (m_networkUp == up)
        return;
    m_networkUp = up;
    raise(ZoLiveEvent::NetworkStatus, KxAny(up));
    // 6 means no connection and lies beyond the 1 to 5 of qualityOf. The first report after a
    // reconnect therefore differs from it and is raised.
    if (!up && m_quality != 6) {
        m_quality = 6;
        raise(ZoLiveEvent::NetworkQuality, KxAny(6));
    }
}

// Ends the join with no further tries. The event comes after the teardown, so the state is already
// Idle when the sink hears of it.
void MediaChannelSession::refuse(int code, const QString& reason)
{
    tearDown();
    ZoLiveError error;
    error.code = code;
    error.message = reason;
    raise(ZoLiveEvent::JoinFail, KxAny(error));
}

// Does nothing when no channel is open, and raises no event of its own.
void MediaChannelSession::leave()
{
    if (m_state == State::Idle)
        return;
    qInfo().noquote() << "live: leaving room" << m_room;
    tearDown();
}

// Returns everything to Idle from any state, including joins that failed before the pipeline
// started, so it must cope with parts that were never set up. Unlike onConnectionLost it also
// empties the roster and the message queues.
void MediaChannelSession::tearDown()
{
    ++m_attempt;
    m_state = State::Idle;
    m_joined->store(false);
    for (QTimer* timer :
        {&m_reconnectTimer, &m_joinTimer, &m_keyTimer, &m_watchdog, &m_statsTimer, &m_levelTimer})
        timer->stop();
    // Has to go out before the session is closed below. No answer is awaited.
    if (m_publisherHandle != 0)
        m_janus.message(m_publisherHandle, QJsonObject {{"request", "leave"}}, {}, {});
    m_janus.close();
    m_media.stop();
    m_roster.clear();
    m_subscriptions.clear();
    m_feedOfHandle.clear();
    m_resubscribes.clear();
    m_publisherHandle = 0;
    m_textHandle = 0;
    m_textJoined = false;
    m_textUsers.clear();
    m_textUserAge.clear();
    m_outbox.clear();
    m_waitingForMember.clear();
    m_levelPeak.clear();
    m_speaking.clear();
}

// ---- controls ----

void MediaChannelSession::muteLocalAudio(bool mute)
{
    // Remembered as well as applied, because join starts the pipeline anew and sets it from this
    // value.
    m_audioMuted = mute;
    m_media.setLocalAudioMuted(mute);
}

// Stops our picture and tells the others, so their side can show the camera as off. An unchanged
// value sends nothing.
void MediaChannelSession::muteLocalVideo(bool mute)
{
    if (m_videoMuted == mute)
        return;
    m_videoMuted = mute;
    m_media.setLocalVideoMuted(mute);
    sendCameraState();
}

void MediaChannelSession::sendCameraState()
{
    // Before the member is joined nothing is sent from here; the publish request in
    // startPublishing carries the state at that time. A failure to pass the state on is logged and
    // the connection stays.
    if (m_state != State::Joined || m_publisherHandle == 0 || m_videoMid.isEmpty())
        return;
    const QJsonObject body {{"request", "configure"},
        {"descriptions",
            QJsonArray {QJsonObject {{"mid", m_videoMid},
                {"description", m_videoMuted ? ChannelRoster::kCameraOff : ChannelRoster::kCameraOn}}}}};
    m_janus.message(m_publisherHandle, body, {}, [](const QJsonObject& answer) {
        QString reason;
        if (const int code = JanusClient::errorCode(answer, &reason))
            qWarning().noquote() << "live: the camera state was not passed on:" << code << reason;
    });
}

void MediaChannelSession::muteRemoteAudio(const QString& uid, bool mute)
{
    m_media.setRemoteAudioMuted(uid, mute);
}

void MediaChannelSession::setVolumeMultiple(int multiple)
{
    m_media.setVolumeMultiple(multiple);
}

void MediaChannelSession::setVideoFormat(const ChannelVideoFormat& format)
{
    m_media.setVideoFormat(format);
}

// ---- watchdogs, statistics, levels ----

void MediaChannelSession::onWatchdog()
{
    // With no feed to receive, silence is normal and says nothing about the server.
    if (m_state != State::Joined || m_subscriptions.isEmpty())
        return;
    // The later of the last packet and the last subscription counts. If the newer is at 10000 ms
    // and the limit is 5000, a check at 14900 passes and one at 15200 reports the connection lost.
    const qint64 last = qMax(m_media.lastRemoteMediaMs(), m_lastSubscribeMs);
    const qint64 silent = monotonicMs() - last;
    if (silent > m_settings.noMediaMs)
        onConnectionLost(QStringLiteral("no media from the server for %1 ms").arg(silent));
}

// Rates our sending from what the server reports about it. Each stream can have its own report,
// and the worst loss and the longest round trip among them are taken.
void MediaChannelSession::onStats()
{
    WebRtcPeer* publisher = m_media.publisher();
    if (m_state != State::Joined || !publisher)
        return;
    const quint64 attempt = m_attempt;
    publisher->requestStats([this, attempt](const GstStructure* stats) {
        if (!isCurrent(attempt) || !stats)
            return;
        // -1 marks a figure nobody reported, which has to differ from a real 0, the best value
        // there is.
        double lost = -1.0;
        double rtt = -1.0;
        const int fields = gst_structure_n_fields(stats);
        for (int i = 0; i < fields; ++i) {
            const GValue* value = gst_structure_get_value(stats, gst_structure_nth_field_name(stats, i));
            if (!value || !GST_VALUE_HOLDS_STRUCTURE(value))
                continue;
            const GstStructure* entry = gst_value_get_structure(value);
            GstWebRTCStatsType type;
            // Remote inbound reports describe our streams as they arrive at the server; the other
            // entries are passed over.
            if (!gst_structure_get(entry, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr)
                || type != GST_WEBRTC_STATS_REMOTE_INBOUND_RTP)
                continue;
            double entryLost = 0.0;
            double entryRtt = 0.0;
            if (gst_structure_get_double(entry, "fraction-lost", &entryLost))
                lost = qMax(lost, entryLost);
            if (gst_structure_get_double(entry, "round-trip-time", &entryRtt))
                rtt = qMax(rtt, entryRtt);
        }
        if (lost < 0.0 && rtt < 0.0)
            return; // no report from the server yet
        // A figure that is missing counts as perfect, so the other one decides. Loss of 1% on one
        // stream and 6% on another with 0.08 s round trip gives 3, as 6% is above the 5% step.
        const int quality = qualityOf(qMax(0.0, lost), qMax(0.0, rtt));
        if (quality != m_quality) {
            m_quality = quality;
            raise(ZoLiveEvent::NetworkQuality, KxAny(quality));
        }
    });
}

// Called with single readings; it keeps the highest since the last flush. A uid seen for the first
// time starts from 0.
void MediaChannelSession::onLevel(const QString& uid, int level)
{
    if (m_state != State::Joined)
        return;
    int& peak = m_levelPeak[uid];
    peak = qMax(peak, level);
}

// Reports who speaks, once per window. With peaks of 55, 10 and 5 in three windows, the first
// raises 55, the second raises 0 once to mark the end, and the third raises nothing because the
// member is no longer in m_speaking.
void MediaChannelSession::flushLevels()
{
    for (auto it = m_levelPeak.cbegin(); it != m_levelPeak.cend(); ++it) {
        const bool speaking = it.value() >= kSpeakingLevel;
        if (!speaking && !m_speaking.contains(it.key()))
            continue;
        QVariantMap payload;
        payload.insert(QStringLiteral("uid"), it.key());
        payload.insert(QStringLiteral("volume"), speaking ? it.value() : 0);
        raise(ZoLiveEvent::VolumeChange, KxAny(payload));
        if (speaking)
            m_speaking.insert(it.key());
        else
            m_speaking.remove(it.key());
    }
    // Each window starts empty, so a loud moment is not carried into the next.
    m_levelPeak.clear();
}
