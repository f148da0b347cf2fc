#pragma once

#include "biz/im/agora/agoramsgrecord.h"

#include <QMap>
#include <QString>

class AgoraIMSdk;

// Channel and peer messages, and the records of sent messages until the service confirms them. The
// records are used on the GUI thread only.
class AgoraMsgMgr
{
public:
    explicit AgoraMsgMgr(AgoraIMSdk* owner);
    virtual ~AgoraMsgMgr();

    QString sendChannelMsg(const QString& text);
    QString sendPeerMsg(const QString& peerId, const QString& text);
    bool reSendChannelMsg(const QString& msgId);
    bool getSentMsg(const QString& msgId, AgoraMsgRecord& record) const;
    void removeSentMsg(const QString& msgId);
    void clearSentMsgs() { m_records.clear(); }

    // Called on the SDK's thread.
    void onMessagePeerReceive(const QString& peerId, const QString& msg);

private:
    // A new record (fresh braced id, the time now) kept under its id.
    AgoraMsgRecord keepRecord(const QString& peerId, const QString& text);

    AgoraIMSdk* m_owner;
    QMap<QString, AgoraMsgRecord> m_records;
};
