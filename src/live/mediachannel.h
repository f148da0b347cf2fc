#pragma once

#include "live/channelmedia.h"
#include "live/kxany.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

class MediaChannelSession;

// The lesson's media channel: this member's sound and picture go to the media server (the Janus
// video room named by the lesson's channel id, which admits the member by its own media key, the
// credential the operator's server issued to it for that room), every other member's come back, and
// short texts reach one member through the server's text room. The work runs on a thread of its
// own (signalling, reconnection with back-off, the media pipeline); every call here may come from
// any thread and returns at once. The channel's news is raised as live events ("ZOLIVE_*") on the
// event sink, by default the live engine's dispatcher, which hands them to the GUI thread in order.
class MediaChannel
{
public:
    struct Settings
    {
        QUrl serverUrl; // the server's WebSocket API ("ws://host:8188")
        QString iceAddress; // local address for media; empty: the one that reaches the server
        int jitterMs = 50; // jitter buffer of received streams
        QString audioSink = QStringLiteral("autoaudiosink"); // where the mix is played
        int keepaliveMs = 4000;
        int noMediaMs = 5000; // no packet from any member for this long: the server is gone
        int joinTimeoutMs = 15000; // from connecting to sending media
        int keyLifetimeSecs = 3600; // media key lifetime; the key is asked for again before it ends
        int maxReconnects = 200;
    };
    using EventSink = std::function<void(const QString& name, const KxAny& payload)>;

    // The start-up configuration's values ("live/*" keys, NORVALE_LIVE_* variables).
    static Settings settingsFromConfig();

    explicit MediaChannel(const Settings& settings, EventSink sink = {});
    ~MediaChannel();
    MediaChannel(const MediaChannel&) = delete;
    MediaChannel& operator=(const MediaChannel&) = delete;

    // Joins the room as uid with the given sources. False when the request cannot be made (empty
    // room or uid, no server configured, no GStreamer); "ZOLIVE_JOIN_FAIL" is raised then too.
    // Otherwise the outcome follows as "ZOLIVE_JOIN_SUCCESS" or "ZOLIVE_JOIN_FAIL". With external
    // outputs the others' media goes there (no own mix, levels or view sinks).
    bool join(const QString& room, const QString& key, const QString& uid, const ChannelSources& sources,
        const ChannelOutputs& outputs = {});
    void leave();
    bool isJoined() const { return m_joined->load(); }

    void muteLocalAudio(bool mute);
    void muteLocalVideo(bool mute);
    void muteRemoteAudio(const QString& uid, bool mute);
    void setVolumeMultiple(int multiple);
    void setVideoFormat(const ChannelVideoFormat& format);
    // Pictures of uid go to sink (on a streaming thread); an empty sink detaches.
    void setRemoteVideoSink(const QString& uid, RemoteVideoSink sink);
    // A text to member targetUid only (empty: every other member), raised there once as
    // "ZOLIVE_STREAM_MESSAGE".
    void sendStreamMessage(const QString& targetUid, const QString& message, const QString& uuid);

    // Level 0-255 of what is played here (the mix of everything heard).
    int heardLevel() const;

private:
    template <typename F> void post(F&& function);

    Settings m_settings;
    QThread m_thread;
    QObject* m_context = nullptr;
    MediaChannelSession* m_session = nullptr;
    std::shared_ptr<std::atomic<bool>> m_joined;
};
