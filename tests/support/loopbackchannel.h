#pragma once

#include "live/livechannel.h"
#include "live/liveengine.h"

#include <QString>
#include <QVector>
#include <memory>

// A media channel on this machine alone, for tests of the engine and of what rides on it. Joining
// succeeds at once (reported at the next turn of the event loop); the data stream loops every
// message back as an arrival from the own uid. With an echo uid, a member of that uid joins and
// sends back the own camera picture and sound through the engine's media hand-off, as a remote
// member's would arrive.
class LoopbackChannel : public LiveChannel
{
public:
    struct Sent
    {
        QString targetUid; // "0": every member
        QString message;
        QString uuid;
    };
    // What every channel of one factory records and obeys.
    struct Shared
    {
        QVector<Sent> sent;
        int joins = 0;
        unsigned echoUid = 0;
        bool failJoin = false; // the join is reported failed (error 433)
    };

    static LiveEngine::ChannelFactory factory(std::shared_ptr<Shared> shared);

    explicit LoopbackChannel(std::shared_ptr<Shared> shared);
    ~LoopbackChannel() override;

    bool join(LiveChannelHost* host, const ZoLiveInitParams& init, const ZoLiveJoinParams& params,
        unsigned ownUid) override;
    void leave() override;
    void muteLocalAudio(bool mute) override;
    void muteLocalVideo(bool mute) override;
    void muteRemoteAudio(unsigned uid, bool mute) override;
    void setVideoProfile(const ZoLiveVideoProfile& profile) override;
    bool sendStreamMessage(unsigned targetUid, const QString& text, const QString& uuid) override;

private:
    bool startEcho();

    std::shared_ptr<Shared> m_shared;
    LiveChannelHost* m_host = nullptr;
    unsigned m_ownUid = 0;
    GstElement* m_echo = nullptr;
};
