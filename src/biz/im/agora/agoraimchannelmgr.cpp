/*
 * Passes join and leave requests to the SDK and turns its channel callbacks into log entries and
 * signals of the owner. A join is a request only: m_channelId gets its value later, in
 * onChannelJoined, and isInChannel() and getChannelId() answer from it. leaveChannel() empties it
 * at once, without waiting for onChannelLeaved. The callbacks run on the SDK's thread, so every
 * access to m_channelId takes m_mutex.
 */
#include "biz/im/agora/agoraimchannelmgr.h"

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/imtext.h"
#include "mgr/actionlog.h"

#include <QDebug>

AgoraIMChannelMgr::AgoraIMChannelMgr(AgoraIMSdk* owner)
    : m_owner(owner)
{
}

// Needs a live SDK; AgoraIMSdk::joinChannel makes sure of it before calling.
void AgoraIMChannelMgr::joinChannel(const QString& channelId)
{
    qInfo().noquote() << QStringLiteral("im:joinChannel id:%1").arg(channelId);
    ActionLog::instance()->NormalInfo(
        QStringLiteral("sig_joinchannel"), QStringLiteral("{channelid:%1}").arg(channelId));
    const QByteArray id = channelId.toUtf8();
    m_owner->sdk()->joinChannel(id.constData(), unsigned(id.size()));
}

void AgoraIMChannelMgr::leaveChannel()
{
    qInfo().noquote() << "im:leaveChannel";
    QString channelId;
    {
        // Copying and clearing under one lock leaves no gap in which the network thread could
        // store an id that is then cleared without being left.
        QMutexLocker locker(&m_mutex);
        channelId = m_channelId;
        // Cleared at the request: no message goes to the channel once leaving has begun.
        m_channelId.clear();
    }
    ActionLog::instance()->NormalInfo(
        QStringLiteral("sig_exitchannel"), QStringLiteral("{channelid:%1}").arg(channelId));
    if (channelId.isEmpty()) {
        qWarning().noquote() << "already not in channel";
        return;
    }
    // AgoraIMSdk::leaveChannel calls this without looking for an SDK, so the check is made here;
    // the stored id is gone either way.
    if (auto* sdk = m_owner->sdk()) {
        const QByteArray id = channelId.toUtf8();
        sdk->leaveChannel(id.constData(), unsigned(id.size()));
    }
}

bool AgoraIMChannelMgr::isInChannel() const
{
    QMutexLocker locker(&m_mutex);
    return !m_channelId.isEmpty();
}

QString AgoraIMChannelMgr::getChannelId() const
{
    QMutexLocker locker(&m_mutex);
    return m_channelId;
}

void AgoraIMChannelMgr::onChannelJoined(const QString& channelId)
{
    qInfo().noquote() << QStringLiteral("im:slot_onChannelJoined channleId:%1").arg(channelId);
    ActionLog::instance()->NormalInfo(
        QStringLiteral("sig_joinchannel_success"), QStringLiteral("{channelid:%1}").arg(channelId));
    {
        // The lock ends with this block, before the signal: a directly connected slot may call
        // getChannelId(), which would deadlock on the non-recursive mutex if it were still held.
        QMutexLocker locker(&m_mutex);
        m_channelId = channelId;
    }
    emit m_owner->signal_onChannelJoined(channelId);
}

void AgoraIMChannelMgr::onChannelJoinFailed(const QString& channelId, int ecode)
{
    qInfo().noquote()
        << QStringLiteral("im:slot_onChannelJoinFailed channleId:%1,ecode:%2").arg(channelId).arg(ecode);
    ActionLog::instance()->ErrorInfo(QStringLiteral("sig_joinchannel_failure"),
        QStringLiteral("{channelid:%1, code:%2}").arg(channelId).arg(ecode));
    emit m_owner->signal_onChannelJoinFailed(channelId, ecode);
}

// Leaves m_channelId as it is, since leaveChannel() cleared it when the request was made.
void AgoraIMChannelMgr::onChannelLeaved(const QString& channelId, int ecode)
{
    qInfo().noquote()
        << QStringLiteral("im:slot_onChannelLeaved channleId:%1,ecode:%2").arg(channelId).arg(ecode);
    ActionLog::instance()->NormalInfo(QStringLiteral("rtc_ChannelLeaved"),
        QStringLiteral("channelId=%1,code=%2").arg(channelId).arg(ecode));
    emit m_owner->signal_onChannelLeaved(channelId, ecode);
}

void AgoraIMChannelMgr::onChannelUserJoined(const QString& account)
{
    qInfo().noquote() << QStringLiteral("im:slot_onChannelUserJoined uid:%1").arg(ImText::cut(account));
    ActionLog::instance()->NormalInfo(
        QStringLiteral("rtc_ChannelUserJoined"), QStringLiteral("uid=") + ImText::cut(account));
    emit m_owner->signal_onChannelUserJoined(account);
}

void AgoraIMChannelMgr::onChannelUserLeaved(const QString& account)
{
    qInfo().noquote() << QStringLiteral("im:slot_onChannelUserLeaved uid:%1").arg(ImText::cut(account));
    ActionLog::instance()->NormalInfo(
        QStringLiteral("rtc_ChannelUserJLeaved"), QStringLiteral("uid=") + ImText::cut(account));
    emit m_owner->signal_onChannelUserLeaved(account);
}
