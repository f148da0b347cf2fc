/*
 * Sends classroom messages over several transports at once and brings what they receive onto one
 * path. A channel text goes out by signalling, the live data stream and MQTT; the delivery tracker
 * turns the separate reports of signalling and MQTT into one outcome. Each incoming copy ends in
 * receive(), which applies the sender, repeat, verification, class and rate checks before a static
 * table picks the signal to emit. The current lesson supplies the class id and own uid for those
 * checks, and the tracker, repeat memory and rate limits are wiped when a lesson ends or is
 * replaced.
 */
#include "mgr/message/sendandreceivemsg.h"

#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/imtext.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/streammessenger.h"
#include "live/zoliveutils.h"
#include "mgr/actionlog.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"
#include "utility/userlist.h"

#include <QDebug>
#include <QVariantMap>

namespace {
// The stream messenger and the signed-in uid are passed as functions, not values, so they are
// looked up at each use: a live engine that starts after this object was built is still found.
SendAndReceiveMsg::Parts processParts()
{
    SendAndReceiveMsg::Parts parts;
    parts.signalling = Singleton<AgoraIMSdk>::instance();
    parts.mqtt = Singleton<MqttImSdk>::instance();
    parts.stream = [] { return ZoStrovaMgr::instance()->streamMessenger(); };
    parts.members = UserList::instance();
    parts.signedInUid = [] { return Singleton<GlobalCurrentUser>::instance()->getUserId(); };
    return parts;
}
} // namespace

SendAndReceiveMsg::SendAndReceiveMsg()
    : SendAndReceiveMsg(processParts())
{
}

SendAndReceiveMsg::SendAndReceiveMsg(Parts parts)
    : m_signalling(parts.signalling)
    , m_mqtt(parts.mqtt)
    , m_stream(std::move(parts.stream))
    , m_members(parts.members)
    , m_signedInUid(std::move(parts.signedInUid))
    , m_envelope([this] { return classId(); })
{
    // Only the two functions were moved out of parts, so its pointers can still be read here. A
    // null transport is allowed: it gets no connections, and the sending methods skip it.
    MqttImSdk* mqtt = parts.mqtt;
    if (AgoraIMSdk* agora = parts.signalling) {
        connect(
            agora, &AgoraIMSdk::signal_onMessageSendError, this, &SendAndReceiveMsg::slot_onMessageSendError);
        connect(agora, &AgoraIMSdk::signal_onMessageSendSuccess, this,
            &SendAndReceiveMsg::slot_onMessageSendSuccess);
        connect(agora, &AgoraIMSdk::signal_onMessageChannelReceive, this,
            &SendAndReceiveMsg::slot_onMessageChannelReceive);
        connect(agora, &AgoraIMSdk::signal_onMessagePeerReceive, this,
            &SendAndReceiveMsg::slot_onMessagePeerReceive);
    }
    if (mqtt) {
        connect(mqtt, &MqttImSdk::signal_messageArrived, this, &SendAndReceiveMsg::slot_receiveMqttMsg);
        connect(mqtt, &MqttImSdk::signal_sendMsgFailure, this, &SendAndReceiveMsg::slot_mqtt_sendMsgFailure);
        connect(mqtt, &MqttImSdk::signal_sendMsgSuccess, this, &SendAndReceiveMsg::slot_mqtt_sendMsgSuccess);
        // The MQTT client's presence messages are numbered with every other message of this process.
        mqtt->setPresenceBuilder([this](int type, const QString& classId, const QString& uid) {
            EmptyData payload;
            payload.classid = classId;
            return buildMsg(payload, static_cast<IMMsgType>(type), uid).first;
        });
    }
    // The destructor has to remove this handler with the same event name, function and object.
    ZoLiveUtils::instance()->registEventHandle(
        QLatin1String(ZoLiveEvent::StreamMessage), &SendAndReceiveMsg::onZoLiveMessage, this);
}

SendAndReceiveMsg::~SendAndReceiveMsg()
{
    // The builder lambda captured this, so it must be taken back before the object goes. The
    // signal connections need no such step, since QObject cuts them itself.
    if (m_mqtt)
        m_mqtt->setPresenceBuilder(nullptr);
    // At process exit the dispatcher may already be gone.
    if (ZoLiveUtils::exists()) {
        ZoLiveUtils::instance()->removeEventHandle(
            QLatin1String(ZoLiveEvent::StreamMessage), &SendAndReceiveMsg::onZoLiveMessage, this);
    }
}

// ---- the lesson ----

void SendAndReceiveMsg::setLesson(LessonPtr lesson)
{
    // Setting the running lesson again must change nothing, or its repeat memory and pending
    // deliveries would be lost halfway through.
    if (lesson == m_lesson)
        return;
    // The old lesson is ended before the new one is stored, so no uuid, delivery or rate count
    // carries over. A null lesson simply ends the current one.
    endLesson();
    m_lesson = std::move(lesson);
    qInfo().noquote() << QStringLiteral("message layer: lesson %1").arg(ImText::cut(classId()));
}

void SendAndReceiveMsg::endLesson()
{
    // Only the log line depends on this condition; the clearing below runs in any case. The counts
    // are read here because they are gone afterwards.
    if (m_lesson || m_deliveries.count() > 0 || m_repeats.count() > 0 || m_rateLimit.senderCount() > 0) {
        qInfo("message layer: lesson ended, %d deliveries, %d remembered uuids and %d rate buckets forgotten",
            m_deliveries.count(), m_repeats.count(), m_rateLimit.senderCount());
    }
    m_lesson.reset();
    // The signalling layer's copies kept for a resend go with the deliveries.
    if (m_signalling)
        m_signalling->clearSentMsgs();
    m_deliveries.clear();
    m_repeats.clear();
    m_rateLimit.clear();
}

// The lesson's id wins, then the member list's, then an empty string. With an empty result
// accepts() lets through only messages that name no class.
QString SendAndReceiveMsg::classId() const
{
    if (m_lesson)
        return m_lesson->classId();
    return m_members ? m_members->getClassId() : QString();
}

// The uid that accepts() compares with a message's sender to drop this client's own messages.
// During a lesson it is the lesson's uid, even if the signed-in user's differs.
QString SendAndReceiveMsg::ownUid() const
{
    if (m_lesson)
        return m_lesson->ownUid();
    return m_signedInUid ? m_signedInUid() : QString();
}

// A lesson without a member list falls back to the process's list, while classId() and ownUid()
// take the lesson's answer as it is. The result can be null, so callers check it.
const UserList* SendAndReceiveMsg::members() const
{
    return m_lesson && m_lesson->members() ? m_lesson->members() : m_members;
}

// ---- sending ----

void SendAndReceiveMsg::sendStream(const QString& targetUid, const QString& text, const QString& uuid)
{
    // Outside a lesson there is no live engine: the other transports still carry the message.
    StreamMessenger* messenger = m_stream ? m_stream() : nullptr;
    if (!messenger) {
        qInfo().noquote() << "no live engine: the data-stream copy is skipped.";
        return;
    }
    messenger->sendStreamMessage(targetUid, text, uuid);
    qInfo().noquote() << "Send data stream msg.";
}

// Sends one text over all three transports, whether or not an earlier one took it. An empty msgId
// or a token of -1 in the result stands for a transport that is absent. The data stream
// contributes nothing to the result, so its copy cannot be followed up.
SendAndReceiveMsg::ChannelSent SendAndReceiveMsg::sendChannelText(
    const QString& text, const QString& uuid, int type)
{
    ChannelSent sent;
    sent.msgId = m_signalling ? m_signalling->sendChannelMsg(text) : QString();
    qInfo().noquote() << QStringLiteral("send IM msg, msgId:%1, msg:%2 ").arg(sent.msgId, ImText::cut(text));
    const UserList* list = members();
    // The data-stream copy is addressed to one person even for a channel message: the other user
    // of the member list, or an empty uid without a list.
    sendStream(list ? list->getOtherUser().uid : QString(), text, uuid);
    sent.mqttToken = m_mqtt ? m_mqtt->sendMsg(text) : -1;
    qInfo().noquote() << "Send mqtt msg.";
    ActionLog::instance()->ImInfo(QStringLiteral("im_send_") + msgTypeName(type), ImText::cut(text));
    return sent;
}

QString SendAndReceiveMsg::sendChannelTextForDelivery(const QString& text, const QString& uuid, int type)
{
    const ChannelSent sent = sendChannelText(text, uuid, type);
    // Without a signalling id and a positive MQTT token no report could be matched to this
    // message, so nothing is tracked and the caller gets an empty id, even if the data-stream copy
    // went out.
    if (sent.msgId.isEmpty() && sent.mqttToken <= 0)
        return QString();
    // Signalling reports name the msgId, so it must be the key whenever there is one. For example,
    // msgId "m7" with token 12 is tracked as "m7"; an empty msgId with token 12 is tracked under
    // the uuid, and the MQTT report finds it by token.
    const QString deliveryId = sent.msgId.isEmpty() ? uuid : sent.msgId;
    m_deliveries.track(deliveryId, text, !sent.msgId.isEmpty(), sent.mqttToken);
    return deliveryId;
}

// Sends a failed delivery again by signalling and MQTT, not by the data stream, and keeps its
// delivery id, so a caller can go on waiting for the same one. Returns false at once when the
// tracker has no failed text for that id.
bool SendAndReceiveMsg::resendForDelivery(const QString& deliveryId)
{
    QString text;
    if (!m_deliveries.failedText(deliveryId, &text))
        return false;
    // The signalling copy goes again under its id when the signalling layer kept it; the MQTT copy
    // goes as a new publish.
    const bool signalling = m_signalling && m_signalling->reSendChannelMsg(deliveryId);
    const int token = m_mqtt ? m_mqtt->sendMsg(text) : -1;
    qInfo().noquote() << QStringLiteral("resend msg %1: signalling:%2, mqtt token:%3")
                             .arg(deliveryId)
                             .arg(signalling ? 1 : 0)
                             .arg(token);
    // The tracker needs the new token, because the MQTT report for this attempt will name it and
    // not the earlier one.
    return m_deliveries.resent(deliveryId, signalling, token);
}

// The reports of both transports end here. None emits nothing, so listeners hear of a message only
// when the tracker has settled on delivered or failed.
void SendAndReceiveMsg::reportDelivery(const QString& deliveryId, DeliveryTracker::Outcome outcome)
{
    switch (outcome) {
    case DeliveryTracker::Outcome::Delivered:
        emit signal_messageDelivered(deliveryId);
        break;
    case DeliveryTracker::Outcome::Failed:
        qCritical().noquote() << QStringLiteral("no transport delivered msg %1").arg(deliveryId);
        emit signal_messageDeliveryFailed(deliveryId);
        break;
    case DeliveryTracker::Outcome::None:
        break;
    }
}

// Follows the order of sendChannelText() but addresses dstUid on each transport. It returns no id
// or token and tracks nothing, so a message sent this way cannot be resent through
// resendForDelivery().
void SendAndReceiveMsg::sendPeerText(
    const QString& text, const QString& uuid, int type, const QString& dstUid)
{
    const QString msgId = m_signalling ? m_signalling->sendPeerMsg(dstUid, text) : QString();
    qInfo().noquote() << QStringLiteral("send IM Peer msg, dstUid:%1, msgId:%2, msg:%3 ")
                             .arg(dstUid, msgId, ImText::cut(text));
    sendStream(dstUid, text, uuid);
    if (m_mqtt)
        m_mqtt->sendPeerMsg(dstUid, text);
    qInfo().noquote() << "Send mqtt msg.";
    ActionLog::instance()->ImInfo(QStringLiteral("im_send_") + msgTypeName(type), ImText::cut(text));
}

// Uses MQTT alone and returns its token, or -1 without an MQTT client. The delivery is not tracked
// here; following it up is left to the caller.
int SendAndReceiveMsg::sendServerText(const QString& text, int type)
{
    const int token = m_mqtt ? m_mqtt->sendMsgToServer(text) : -1;
    const QString key = QStringLiteral("im_send_") + msgTypeName(type);
    qInfo().noquote()
        << QStringLiteral("have sent mqtt msg. content:%1").arg(key + QLatin1Char(' ') + ImText::cut(text));
    ActionLog::instance()->ImInfo(key, ImText::cut(text));
    return token;
}

void SendAndReceiveMsg::slot_onMessageSendSuccess(QString msgId)
{
    AgoraMsgRecord record;
    if (m_signalling) {
        // The record is fetched before it is removed, since the log line below still needs it.
        // After a success no copy has to be kept for a resend.
        m_signalling->getSentMsg(msgId, record);
        m_signalling->removeSentMsg(msgId);
    }
    qDebug().noquote() << QStringLiteral("send msg ok,msg:%1").arg(record.toString());
    ActionLog::instance()->NormalInfo(
        QStringLiteral("sig_message_send_success"), QStringLiteral("{msgId:%1}").arg(msgId));
    reportDelivery(msgId, m_deliveries.onSignallingReport(msgId, true));
}

void SendAndReceiveMsg::slot_onMessageSendError(QString msgId, int ecode)
{
    AgoraMsgRecord record;
    // Unlike after a success, the record is not removed: resendForDelivery() relies on the
    // signalling layer still having it.
    if (m_signalling)
        m_signalling->getSentMsg(msgId, record);
    // Emitted for each signalling failure, even if the MQTT copy may still arrive. The verdict
    // over the transports is signal_messageDeliveryFailed, which comes from reportDelivery().
    emit signal_onMessageSendError(msgId, ecode);
    qCritical().noquote() << QStringLiteral("send msg failed,msg:%1").arg(record.toString());
    ActionLog::instance()->ErrorInfo(QStringLiteral("sig_message_send_failure"),
        QStringLiteral("{code:%1, msgId:%2}").arg(ecode).arg(msgId));
    reportDelivery(msgId, m_deliveries.onSignallingReport(msgId, false));
}

void SendAndReceiveMsg::slot_mqtt_sendMsgFailure(int token, int errCode, const QString& errMsg)
{
    qCritical().noquote() << QStringLiteral("send msg error, token:%1 errCode:%2, errMsg:%3")
                                 .arg(token)
                                 .arg(errCode)
                                 .arg(errMsg);
    // An MQTT report knows only its token; the tracker maps it to the delivery and writes the id
    // here, which the signal then carries.
    QString deliveryId;
    const DeliveryTracker::Outcome outcome = m_deliveries.onMqttReport(token, false, &deliveryId);
    reportDelivery(deliveryId, outcome);
}

void SendAndReceiveMsg::slot_mqtt_sendMsgSuccess(int token)
{
    QString deliveryId;
    const DeliveryTracker::Outcome outcome = m_deliveries.onMqttReport(token, true, &deliveryId);
    reportDelivery(deliveryId, outcome);
}

// ---- receiving ----

void SendAndReceiveMsg::slot_onMessageChannelReceive(QString channelId, QString uid, QString msg)
{
    Q_UNUSED(channelId)
    qInfo().noquote() << "channel receive msg";
    // uid: the account the signalling service bound the message to.
    receiveVerifiedMsg(msg, uid, ImVerifiedBy::Signalling);
}

void SendAndReceiveMsg::slot_onMessagePeerReceive(const QString& peerId, const QString& msg)
{
    qInfo().noquote() << "peer receive msg";
    // The peer's id serves as the verified account, so a message naming another sender is dropped
    // in accepts(). The last argument marks it as sent directly to this client, not to the
    // channel.
    receive(ReceivedEnvelope::read(msg), peerId, ImVerifiedBy::Signalling, true);
}

void SendAndReceiveMsg::slot_receiveMqttMsg(const ReceivedEnvelope& envelope)
{
    // The envelope was parsed before it came here and is passed on as it is. MQTT copies count as
    // unverified, so a type that needs a verified sender is not acted on from this path.
    qInfo().noquote() << "mqtt receive msg";
    receiveMsg(envelope);
}

void SendAndReceiveMsg::onZoLiveMessage(const QString& type, const KxAny& data)
{
    Q_UNUSED(type)
    QVariantMap map;
    // The cast throws when the event holds another type; catching it here drops this one event and
    // keeps the exception out of the dispatcher that called the handler.
    try {
        map = kxAnyCast<QVariantMap>(data);
    } catch (const KxBadCast& error) {
        qCritical().noquote() << "data-stream event dropped, its payload is not a map:" << error.what();
        return;
    }
    // A map without this key gives an empty text, which still goes through the same checks as any
    // other. Data-stream copies count as unverified, like those of MQTT.
    receiveMsg(map.value(QStringLiteral("message")).toString());
}

void SendAndReceiveMsg::receiveMsg(const QString& text)
{
    receiveMsg(ReceivedEnvelope::read(text));
}

// The account stays empty because nothing vouches for the sender; accepts() compares an account
// only for verified copies.
void SendAndReceiveMsg::receiveMsg(const ReceivedEnvelope& envelope)
{
    receive(envelope, QString(), ImVerifiedBy::None, false);
}

void SendAndReceiveMsg::receiveVerifiedMsg(const QString& text, const QString& account, ImVerifiedBy by)
{
    receive(ReceivedEnvelope::read(text), account, by, false);
}

namespace {

// The payload type T of a signal signal_x(const ImMsgInfo&, const T&).
template <typename Signal> struct PayloadOf;
// Takes the payload type out of the signal's own signature, so a table row names the signal alone
// and the two cannot disagree. A signal with other parameters does not match and fails to compile,
// which is why the countdown stop has its own function.
template <typename T> struct PayloadOf<void (SendAndReceiveMsg::*)(const ImMsgInfo&, const T&)>
{
    using Type = T;
};

// Reads the payload ("data") as the type the signal carries and emits the signal with it.
template <auto Signal>
void emitPayload(SendAndReceiveMsg& layer, const ReceivedEnvelope& envelope, const ImMsgInfo& info)
{
    // The braces matter: the codec leaves a field alone when its key is absent, so a plain number
    // without a default would otherwise hold an undefined value.
    typename PayloadOf<decltype(Signal)>::Type payload {};
    fromJsonValue(envelope.data(), payload);
    // emit expands to nothing, so this is an ordinary call through the member pointer, and
    // directly connected receivers run before it returns.
    emit(layer.*Signal)(info, payload);
}

// A chat message: its signal, then the hint that a chat message came.
template <auto Signal>
void emitChat(SendAndReceiveMsg& layer, const ReceivedEnvelope& envelope, const ImMsgInfo& info)
{
    emitPayload<Signal>(layer, envelope, info);
    emit layer.signal_receiveMessageWarn();
}

// The signal carries only the sender information, so the message's data is not read.
void emitCountDownStop(SendAndReceiveMsg& layer, const ReceivedEnvelope&, const ImMsgInfo& info)
{
    emit layer.signal_receiveCountDownStopMsg(info);
}

// Written out instead of using emitPayload so that the payload can be logged before the signal
// goes out. The two numbers logged differ: the header's type is the message type, the payload's
// type is a field of the data.
void emitRefreshApp(SendAndReceiveMsg& layer, const ReceivedEnvelope& envelope, const ImMsgInfo& info)
{
    RefreshApp payload;
    fromJsonValue(envelope.data(), payload);
    qInfo().noquote() << QStringLiteral("<AppRestart> msgtype:%1 RefreshType:%2")
                             .arg(envelope.header.type)
                             .arg(payload.type);
    emit layer.signal_receiveRefreshApp(info, payload);
}

} // namespace

// The one place that decides which types are handed on and how. Dispatch, needsVerifiedSender()
// and isDispatched() all read this table, so a new type needs one row here and a signal of the
// matching shape. Returns null for a type without a row.
const SendAndReceiveMsg::Route* SendAndReceiveMsg::routeFor(int type)
{
    // Every type the layer hands on, once. Verified: the orders of the teacher or the server (page
    // turn, microphone and pen, mode, praise, awards, countdown, highlight, shared screen, teaching
    // media, next lesson, system message, restart, device requests and switches, video profile),
    // and what acts under its sender's name: the chat, the board edits and entering or leaving the
    // lesson; they are obeyed only from a verified copy.
    constexpr bool kVerified = true;
    // Used for the device-info response and the helpdesk message, which are handed on from
    // verified and unverified copies alike.
    constexpr bool kAnyCopy = false;
    using L = SendAndReceiveMsg;
    // The table is static because callers keep the returned pointer after the call.
    static const Route kRoutes[] = {
        {IMMsgType::Text, kVerified, &emitChat<&L::signal_receiveTextMsg>},
        {IMMsgType::Picture, kVerified, &emitChat<&L::signal_receiveImageMsg>},
        {IMMsgType::EnterClass, kVerified, &emitPayload<&L::signal_receiveEnterClass>},
        {IMMsgType::ExitClass, kVerified, &emitPayload<&L::signal_receiveExitClass>},
        {IMMsgType::SwitchClass, kVerified, &emitPayload<&L::signal_receiveSwitchClass>},
        {IMMsgType::WBDraw, kVerified, &emitPayload<&L::signal_receiveDrawMsg>},
        {IMMsgType::WBPage, kVerified, &emitPayload<&L::signal_receiveTurnToPageMsg>},
        {IMMsgType::WBErasure, kVerified, &emitPayload<&L::signal_receiveErasureMsg>},
        {IMMsgType::WBText, kVerified, &emitPayload<&L::signal_receiveWBTextMsg>},
        {IMMsgType::WBUnDraw, kVerified, &emitPayload<&L::signal_receiveUnDrawMsg>},
        {IMMsgType::ShareingDesktop, kVerified, &emitPayload<&L::signal_receiveSharingDesktopMsg>},
        {IMMsgType::FunctionControl, kVerified, &emitPayload<&L::signal_receiveFunctionControl>},
        {IMMsgType::Encourage, kVerified, &emitPayload<&L::signal_receiveEncourageMsg>},
        {IMMsgType::HighlightPerson, kVerified, &emitPayload<&L::signal_receiveHighlightPerson>},
        {IMMsgType::Prize, kVerified, &emitPayload<&L::signal_receiveAwardControl>},
        {IMMsgType::ClassMode, kVerified, &emitPayload<&L::signal_receiveClassModelControl>},
        {IMMsgType::MsgType_WBCountDown, kVerified, &emitPayload<&L::signal_receiveCountDownMsg>},
        {IMMsgType::MsgType_WBCountDownStop, kVerified, &emitCountDownStop},
        {IMMsgType::VideoControl, kVerified, &emitPayload<&L::signal_receiveVideoControl>},
        {IMMsgType::SendSysMsg, kVerified, &emitPayload<&L::signal_receiveSendSysMsg>},
        {IMMsgType::RefreshApp, kVerified, &emitRefreshApp},
        {IMMsgType::RequestDeivceInfo, kVerified, &emitPayload<&L::signal_receiveRequestDeivceInfo>},
        {IMMsgType::ResponseDeviceInfo, kAnyCopy, &emitPayload<&L::signal_receiveResponseDeviceInfo>},
        {IMMsgType::SwitchDevice, kVerified, &emitPayload<&L::signal_receiveSwitchDevice>},
        {IMMsgType::SetVideoProfile, kVerified, &emitPayload<&L::signal_receiveSetVideoProfileMsg>},
        {IMMsgType::Helpdesk, kAnyCopy, &emitPayload<&L::signal_receiveHelpdeskTeacherMsg>},
    };
    // The first match wins, so a second row for the same type would never be reached.
    for (const Route& route : kRoutes) {
        if (static_cast<int>(route.type) == type)
            return &route;
    }
    return nullptr;
}

// A type without a row gives false here, so accepts() does not refuse it for being unverified;
// receive() drops it later for lack of a route.
bool SendAndReceiveMsg::needsVerifiedSender(int type)
{
    const Route* route = routeFor(type);
    return route && route->verifiedOnly;
}

bool SendAndReceiveMsg::isDispatched(int type)
{
    return routeFor(type) != nullptr;
}

// Decides whether a copy may go on, without changing any state: remembering and rate counting are
// left to receive(). The order matters for the log, since a late unverified copy of a dispatched
// message is reported as a repeat and not as unverified.
bool SendAndReceiveMsg::accepts(
    const ReceivedEnvelope& envelope, const QString& account, ImVerifiedBy by, const Route* route) const
{
    const BaseMessageEntity& header = envelope.header;
    if (header.sender == ownUid()) {
        qInfo().noquote() << "The msg that received is from current user.";
        return false;
    }
    // For a verified copy the sender named in the text must be the account the transport vouches
    // for: sender "42" from account "57" is dropped, and so is any copy with an empty account. An
    // unverified copy has no account to compare and skips this.
    if (by != ImVerifiedBy::None && (account.isEmpty() || header.sender != account)) {
        qWarning().noquote() << QStringLiteral(
            "dropped a message whose named sender is not its verified sender, sender:%1, verified:%2, "
            "type:%3")
                                    .arg(ImText::cut(header.sender), ImText::cut(account))
                                    .arg(header.type);
        return false;
    }
    if (m_repeats.isRepeat(header.sender, header.uuid)) {
        qWarning().noquote() << QStringLiteral("already received msg. uuid:") + ImText::cut(header.uuid);
        return false;
    }
    if (by == ImVerifiedBy::None && route && route->verifiedOnly) {
        // Not remembered: its verified copy (signalling) carries the same uuid and is dispatched
        // when it comes.
        qInfo().noquote() << QStringLiteral("unverified copy of type %1 not obeyed, sender:%2, uuid:%3")
                                 .arg(header.type)
                                 .arg(ImText::cut(header.sender), ImText::cut(header.uuid));
        return false;
    }
    // In lesson "301" a message naming "302" is dropped without a log line, while one that names
    // no class passes.
    if (!header.classId.isEmpty() && header.classId != classId())
        return false;
    return true;
}

// The single path for incoming copies. Take a chat message that reaches this client three times:
// the MQTT copy comes first and is refused as unverified without being remembered, the signalling
// copy is dispatched and its uuid kept, and the data-stream copy is then a repeat.
void SendAndReceiveMsg::receive(
    const ReceivedEnvelope& envelope, const QString& account, ImVerifiedBy by, bool direct)
{
    const BaseMessageEntity& header = envelope.header;
    const Route* route = routeFor(header.type);
    if (!accepts(envelope, account, by, route))
        return;
    const bool verified = by != ImVerifiedBy::None;
    // Asked only after accepts(), so repeats and refused copies do not use up their sender's rate.
    // Verified copies are counted under the account, others under the name they give, with the
    // flag telling the two kinds apart.
    if (!m_rateLimit.admit(verified ? account : header.sender, verified))
        return; // neither remembered nor answered: a later copy within the rate may still pass

    ImMsgInfo info;
    info.uid = header.sender;
    info.verifiedBy = by;
    info.direct = direct;
    // The capability travels in the header, so it is announced for any accepted message, whatever
    // its type, and before the message's own signal.
    if (header.video_local_play_capability == 1) {
        qInfo().noquote() << "entermsg:find video_local_play_capability";
        emit signal_receiveVideoLocalCapability(info);
    }
    const QString typeName = msgTypeName(header.type);
    const QString logged = ImText::cut(envelope.text);
    qInfo().noquote() << QStringLiteral("receiveMsg msgType:") + typeName + QStringLiteral("\n json:")
            + logged;
    ActionLog::instance()->ImInfo(QStringLiteral("im_receive_") + typeName, logged);
    // A verified copy names its account: only that account's own messages count against its memory.
    m_repeats.remember(header.sender, header.uuid, verified);
    // Checked only after logging and remembering, so an unknown type still leaves its trace in the
    // logs, and further copies with the same uuid stop in accepts().
    if (!route) {
        qInfo().noquote() << QStringLiteral("no receiver for msg type %1: dropped").arg(header.type);
        return;
    }
    // The uuid is already remembered at this point, so another copy that arrives while a receiver
    // is still running, say in a nested event loop, is seen as a repeat.
    route->deliver(*this, envelope, info);
}
