#pragma once

#include <QMutex>
#include <QString>

class AgoraIMSdk;

// Joining and leaving the lesson's channel, and the channel callbacks.
class AgoraIMChannelMgr
{
public:
    explicit AgoraIMChannelMgr(AgoraIMSdk* owner);

    void joinChannel(const QString& channelId);
    void leaveChannel();
    bool isInChannel() const;
    QString getChannelId() const;

    // Called on the SDK's thread.
    void onChannelJoined(const QString& channelId);
    void onChannelJoinFailed(const QString& channelId, int ecode);
    void onChannelLeaved(const QString& channelId, int ecode);
    void onChannelUserJoined(const QString& account);
    void onChannelUserLeaved(const QString& account);

private:
    AgoraIMSdk* m_owner;
    mutable QMutex m_mutex;
    QString m_channelId; // guarded by m_mutex: written on the SDK's thread and the GUI thread
};
