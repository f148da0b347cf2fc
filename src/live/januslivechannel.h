#pragma once

#include "live/livechannel.h"
#include "live/mediachannel.h"

#include <QMutex>
#include <memory>

// The engine's media channel on the Janus media server: a MediaChannel fed with the engine's own
// capture and played through the engine's own outputs (LiveChannelHost), its news passed on as the
// host's reports. The channel id names the room, the channel key is the member's own credential for
// it, the own uid the member's name there.
class JanusLiveChannel : public LiveChannel
{
public:
    // A new channel with the start-up configuration's settings (the engine's default factory).
    static std::unique_ptr<LiveChannel> create();

    explicit JanusLiveChannel(const MediaChannel::Settings& settings);
    ~JanusLiveChannel() override;

    bool join(LiveChannelHost* host, const ZoLiveInitParams& init, const ZoLiveJoinParams& params,
        unsigned ownUid) override;
    void leave() override;
    void muteLocalAudio(bool mute) override;
    void muteLocalVideo(bool mute) override;
    void muteRemoteAudio(unsigned uid, bool mute) override;
    void setVideoProfile(const ZoLiveVideoProfile& profile) override;
    bool sendStreamMessage(unsigned targetUid, const QString& text, const QString& uuid) override;

private:
    // The host as the channel's threads reach it: null once the channel has left.
    struct HostLink
    {
        QMutex mutex;
        LiveChannelHost* host = nullptr;
    };
    static void report(HostLink& link, const QString& name, const KxAny& payload);

    MediaChannel::Settings m_settings;
    std::shared_ptr<HostLink> m_link;
    std::unique_ptr<MediaChannel> m_channel;
};
