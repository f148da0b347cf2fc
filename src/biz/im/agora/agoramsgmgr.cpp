/*
 * Sends channel and peer messages through the SDK and keeps a record of each under the id it is
 * sent with. A record stays until removeSentMsg() or clearSentMsgs() takes it out; sending removes
 * none. m_records has no lock, so the methods that use it belong to the GUI thread, while
 * onMessagePeerReceive runs on the SDK's thread and touches no record.
 */
#include "biz/im/agora/agoramsgmgr.h"

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/imtext.h"

#include <QDateTime>
#include <QDebug>
#include <QUuid>

AgoraMsgMgr::AgoraMsgMgr(AgoraIMSdk* owner)
    : m_owner(owner)
{
}

AgoraMsgMgr::~AgoraMsgMgr() = default;

AgoraMsgRecord AgoraMsgMgr::keepRecord(const QString& peerId, const QString& text)
{
    AgoraMsgRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithBraces);
    record.peerId = peerId;
    record.content = text;
    record.timestamp = QDateTime::currentMSecsSinceEpoch();
    m_records.insert(record.id, record);
    return record;
}

QString AgoraMsgMgr::sendChannelMsg(const QString& text)
{
    // Read once, so the check, the record and the send all use the same id, whatever happens to
    // the channel meanwhile.
    const QString channelId = m_owner->getChannelId();
    if (channelId.isEmpty() || !m_owner->sdk()) {
        qCritical().noquote() << "not in channel";
        return QString();
    }
    // Recorded before sending, so that a quick confirmation or error already finds the record.
    const AgoraMsgRecord record = keepRecord(channelId, text);
    const QByteArray channel = channelId.toUtf8();
    const QByteArray message = text.toUtf8();
    const QByteArray id = record.id.toUtf8();
    m_owner->sdk()->sendChannelMessage(channel.constData(), unsigned(channel.size()), message.constData(),
        unsigned(message.size()), id.constData(), unsigned(id.size()));
    qInfo().noquote() << QStringLiteral("send channel msg:%1").arg(record.toString());
    return record.id;
}

// Needs a live SDK, which AgoraIMSdk::sendPeerMsg checks before calling.
QString AgoraMsgMgr::sendPeerMsg(const QString& peerId, const QString& text)
{
    const AgoraMsgRecord record = keepRecord(peerId, text);
    const QByteArray peer = peerId.toUtf8();
    const QByteArray message = text.toUtf8();
    const QByteArray id = record.id.toUtf8();
    m_owner->sdk()->sendInstantMessage(peer.constData(), unsigned(peer.size()), 0, message.constData(),
        unsigned(message.size()), id.constData(), unsigned(id.size()));
    qInfo().noquote() << QStringLiteral("sendPeerMsg:%1").arg(record.toString());
    return record.id;
}

// Sends the kept text again under its old id, so no second record is made and a later report still
// finds the first. The text goes to the channel joined now, and the record keeps its first
// timestamp.
bool AgoraMsgMgr::reSendChannelMsg(const QString& msgId)
{
    const QString channelId = m_owner->getChannelId();
    if (channelId.isEmpty() || !m_owner->sdk()) {
        qCritical().noquote() << "not in channel";
        return false;
    }
    const auto found = m_records.constFind(msgId);
    if (found == m_records.constEnd()) {
        qCritical().noquote() << QStringLiteral("no such msgId:%1").arg(msgId);
        return false;
    }
    const QByteArray channel = channelId.toUtf8();
    const QByteArray message = found->content.toUtf8();
    const QByteArray id = msgId.toUtf8();
    m_owner->sdk()->sendChannelMessage(channel.constData(), unsigned(channel.size()), message.constData(),
        unsigned(message.size()), id.constData(), unsigned(id.size()));
    return true;
}

bool AgoraMsgMgr::getSentMsg(const QString& msgId, AgoraMsgRecord& record) const
{
    const auto found = m_records.constFind(msgId);
    if (found == m_records.constEnd())
        return false;
    // A copy, so it outlives the record's removal; on the false return above, the caller's record
    // is left as it was.
    record = found.value();
    return true;
}

void AgoraMsgMgr::removeSentMsg(const QString& msgId)
{
    m_records.remove(msgId);
}

void AgoraMsgMgr::onMessagePeerReceive(const QString& peerId, const QString& msg)
{
    qInfo().noquote() << QStringLiteral("slot_onMessagePeerReceive, peerId:%1, msg:%2")
                             .arg(ImText::cut(peerId), ImText::cut(msg));
    emit m_owner->signal_onMessagePeerReceive(peerId, msg);
}
