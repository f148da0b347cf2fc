#pragma once

#include "live/channelmedia.h"
#include "live/channelroster.h"
#include "live/janusclient.h"
#include "live/mediachannel.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <deque>

// The channel's work on its own thread: the server session, the video room (one publishing and one
// receiving handle per member feed), the text room, the media pipeline, reconnection and the
// watchdogs. Driven only through MediaChannel.
class MediaChannelSession : public QObject
{
    Q_OBJECT
public:
    MediaChannelSession(const MediaChannel::Settings& settings, MediaChannel::EventSink sink,
        std::shared_ptr<std::atomic<bool>> joined);
    ~MediaChannelSession() override;

    // key: this member's own credential for the room, which the operator's server issued.
    void join(const QString& room, const QString& key, const QString& uid, const ChannelSources& sources,
        const ChannelOutputs& outputs);
    void leave();
    // Leaves and raises "ZOLIVE_JOIN_FAIL" with the code and text.
    void failJoin(int code, const QString& reason) { refuse(code, reason); }
    void muteLocalAudio(bool mute);
    void muteLocalVideo(bool mute);
    void muteRemoteAudio(const QString& uid, bool mute);
    void setVolumeMultiple(int multiple);
    void setVideoFormat(const ChannelVideoFormat& format);
    void sendStreamMessage(const QString& targetUid, const QString& message, const QString& uuid);

    ChannelMedia& media() { return m_media; }

private:
    enum class State
    {
        Idle,
        Connecting, // server session and room join under way
        Joined, // publishing
        Waiting, // connection lost, the next attempt is timed
    };
    struct Subscription
    {
        QString feed;
        QString uid;
        qint64 handle = 0;
    };

    void raise(const char* name, const KxAny& payload = KxAny());
    void connectNow();
    void onSessionReady();
    void onConnectionLost(const QString& reason);
    void onHandleEvent(qint64 handle, const QString& kind, const QJsonObject& data, const QJsonObject& jsep,
        const QJsonObject& message);
    void onJoinAnswer(const QJsonObject& answer);
    void startPublishing();
    void onPublisherUp();
    void onVideoRoomEvent(const QJsonObject& data);
    void applyChanges(const QVector<ChannelRoster::Change>& changes);
    void subscribe(const QString& feedId);
    void unsubscribe(const QString& feedId);
    // Ends the reception of a feed and, while its member is still there, starts it again (a few
    // times at most).
    void receiveAgain(const QString& feedId, const QString& reason);
    void startTextRoom();
    // Joins the text room on the data connection of that attempt (again after a refusal).
    void joinTextRoom(quint64 attempt);
    void onTextRoomData(const QString& text);
    void deliverQueuedMessages();
    // Hands on the messages waiting for uid, who has just joined the text room; forgets the ones
    // that waited too long.
    void deliverWaitingFor(const QString& uid);
    void deliver(const QString& targetUid, const QString& payload);
    void refuse(int code, const QString& reason);
    void tearDown();
    void sendCameraState();
    void onWatchdog();
    void onStats();
    void onLevel(const QString& uid, int level);
    void flushLevels();
    void setNetworkUp(bool up);
    bool isCurrent(quint64 attempt) const { return attempt == m_attempt && m_state != State::Idle; }

    MediaChannel::Settings m_settings;
    MediaChannel::EventSink m_sink;
    std::shared_ptr<std::atomic<bool>> m_joined;
    JanusClient m_janus;
    ChannelMedia m_media;
    ChannelRoster m_roster;
    State m_state = State::Idle;
    quint64 m_attempt = 0; // replies of an older attempt are ignored

    QString m_room;
    QString m_key;
    QString m_uid;
    ChannelSources m_sources;
    bool m_everJoined = false;
    bool m_networkUp = true;
    int m_reconnects = 0;
    int m_quality = 0;

    qint64 m_publisherHandle = 0;
    QString m_privateId;
    QString m_videoMid;
    bool m_audioMuted = false;
    bool m_videoMuted = false;
    QHash<QString, Subscription> m_subscriptions; // by feed id
    QHash<qint64, QString> m_feedOfHandle;
    QHash<QString, int> m_resubscribes; // by feed id: receptions the server ended
    qint64 m_lastSubscribeMs = 0;

    qint64 m_textHandle = 0;
    bool m_textJoined = false;
    int m_textJoinTries = 0;
    QString m_textJoinTransaction;
    QHash<QString, QString> m_textUsers; // username -> uid (members join under their uid)
    QHash<QString, quint64> m_textUserAge; // username -> arrival order
    quint64 m_textOrder = 0;
    std::deque<std::pair<QString, QString>> m_outbox; // (target uid, payload) until the text room is joined
    // Messages for a member of the channel whose own text room connection is not up yet, until it
    // joins the text room (or kMemberWaitMs have passed).
    struct WaitingMessage
    {
        QString targetUid;
        QString payload;
        qint64 sinceMs = 0;
    };
    std::deque<WaitingMessage> m_waitingForMember;
    QSet<QString> m_seenUuids;
    std::deque<QString> m_seenOrder;

    QHash<QString, int> m_levelPeak; // this window's loudest level per uid
    QSet<QString> m_speaking; // uids reported speaking in the last window

    QTimer m_reconnectTimer;
    QTimer m_joinTimer;
    QTimer m_keyTimer;
    QTimer m_watchdog;
    QTimer m_statsTimer;
    QTimer m_levelTimer;
    QTimer m_resyncTimer;
};
