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

SendAndReceiveMsg::SendAndReceiveMsg()
{
    AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
    connect(agora, &AgoraIMSdk::signal_onMessageSendError, this, &SendAndReceiveMsg::slot_onMessageSendError);
    connect(
        agora, &AgoraIMSdk::signal_onMessageSendSuccess, this, &SendAndReceiveMsg::slot_onMessageSendSuccess);
    connect(agora, &AgoraIMSdk::signal_onMessageChannelReceive, this,
        &SendAndReceiveMsg::slot_onMessageChannelReceive);
    connect(
        agora, &AgoraIMSdk::signal_onMessagePeerReceive, this, &SendAndReceiveMsg::slot_onMessagePeerReceive);
    MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
    connect(mqtt, &MqttImSdk::signal_messageArrived, this, &SendAndReceiveMsg::slot_receiveMqttMsg);
    connect(mqtt, &MqttImSdk::signal_sendMsgFailure, this, &SendAndReceiveMsg::slot_mqtt_sendMsgFailure);
    connect(mqtt, &MqttImSdk::signal_sendMsgSuccess, this, &SendAndReceiveMsg::slot_mqtt_sendMsgSuccess);
    // The MQTT client's presence messages are numbered with every other message of this process.
    mqtt->setPresenceBuilder([this](int type, const QString& classId, const QString& uid) {
        EmptyData payload;
        payload.classid = classId;
        return buildMsg(payload, static_cast<IMMsgType>(type), uid).first;
    });
    ZoLiveUtils::instance()->registEventHandle(
        QLatin1String(ZoLiveEvent::StreamMessage), &SendAndReceiveMsg::onZoLiveMessage, this);
}

SendAndReceiveMsg::~SendAndReceiveMsg()
{
    if (Singleton<MqttImSdk>::exists())
        Singleton<MqttImSdk>::instance()->setPresenceBuilder(nullptr);
    // At process exit the dispatcher may already be gone.
    if (ZoLiveUtils::exists()) {
        ZoLiveUtils::instance()->removeEventHandle(
            QLatin1String(ZoLiveEvent::StreamMessage), &SendAndReceiveMsg::onZoLiveMessage, this);
    }
}

// ---- sending ----

void SendAndReceiveMsg::sendStream(const QString& targetUid, const QString& text, const QString& uuid)
{
    // Outside a lesson there is no live engine: the other transports still carry the message.
    StreamMessenger* messenger = ZoStrovaMgr::instance()->streamMessenger();
    if (!messenger) {
        qInfo().noquote() << "no live engine: the data-stream copy is skipped.";
        return;
    }
    messenger->sendStreamMessage(targetUid, text, uuid);
    qInfo().noquote() << "Send data stream msg.";
}

QString SendAndReceiveMsg::sendChannelText(const QString& text, const QString& uuid, int type)
{
    const QString msgId = Singleton<AgoraIMSdk>::instance()->sendChannelMsg(text);
    qInfo().noquote() << QStringLiteral("send IM msg, msgId:%1, msg:%2 ").arg(msgId, ImText::cut(text));
    sendStream(UserList::instance()->getOtherUser().uid, text, uuid);
    Singleton<MqttImSdk>::instance()->sendMsg(text);
    qInfo().noquote() << "Send mqtt msg.";
    ActionLog::instance()->ImInfo(QStringLiteral("im_send_") + msgTypeName(type), ImText::cut(text));
    return msgId;
}

QString SendAndReceiveMsg::sendChannelTextForDelivery(const QString& text, const QString& uuid, int type)
{
    const QString msgId = Singleton<AgoraIMSdk>::instance()->sendChannelMsg(text);
    qInfo().noquote() << QStringLiteral("send IM msg, msgId:%1, msg:%2 ").arg(msgId, ImText::cut(text));
    sendStream(UserList::instance()->getOtherUser().uid, text, uuid);
    const int token = Singleton<MqttImSdk>::instance()->sendMsg(text);
    qInfo().noquote() << "Send mqtt msg.";
    ActionLog::instance()->ImInfo(QStringLiteral("im_send_") + msgTypeName(type), ImText::cut(text));
    if (msgId.isEmpty() && token <= 0)
        return QString();
    const QString deliveryId = msgId.isEmpty() ? uuid : msgId;
    Delivery& delivery = m_deliveries[deliveryId];
    delivery.text = text;
    delivery.signallingPending = !msgId.isEmpty();
    delivery.mqttToken = token;
    if (token > 0)
        m_deliveryByToken.insert(token, deliveryId);
    return deliveryId;
}

bool SendAndReceiveMsg::resendForDelivery(const QString& deliveryId)
{
    auto found = m_deliveries.find(deliveryId);
    if (found == m_deliveries.end() || !found->failed)
        return false;
    // The signalling copy goes again under its id when the signalling layer kept it; the MQTT copy
    // goes as a new publish.
    const bool signalling = Singleton<AgoraIMSdk>::instance()->reSendChannelMsg(deliveryId);
    const int token = Singleton<MqttImSdk>::instance()->sendMsg(found->text);
    qInfo().noquote() << QStringLiteral("resend msg %1: signalling:%2, mqtt token:%3")
                             .arg(deliveryId)
                             .arg(signalling ? 1 : 0)
                             .arg(token);
    if (!signalling && token <= 0)
        return false;
    found->failed = false;
    found->signallingPending = signalling;
    found->mqttToken = token;
    if (token > 0)
        m_deliveryByToken.insert(token, deliveryId);
    return true;
}

void SendAndReceiveMsg::onDeliveryReport(const QString& deliveryId, bool signalling, bool delivered)
{
    auto found = m_deliveries.find(deliveryId);
    if (found == m_deliveries.end() || found->failed)
        return;
    if (signalling)
        found->signallingPending = false;
    else
        found->mqttToken = -1;
    if (delivered) {
        m_deliveries.erase(found);
        emit signal_messageDelivered(deliveryId);
        return;
    }
    if (found->signallingPending || found->mqttToken > 0)
        return; // another transport may still deliver it
    found->failed = true;
    qCritical().noquote() << QStringLiteral("no transport delivered msg %1").arg(deliveryId);
    emit signal_messageDeliveryFailed(deliveryId);
}

void SendAndReceiveMsg::sendPeerText(
    const QString& text, const QString& uuid, int type, const QString& dstUid)
{
    const QString msgId = Singleton<AgoraIMSdk>::instance()->sendPeerMsg(dstUid, text);
    qInfo().noquote() << QStringLiteral("send IM Peer msg, dstUid:%1, msgId:%2, msg:%3 ")
                             .arg(dstUid, msgId, ImText::cut(text));
    sendStream(dstUid, text, uuid);
    Singleton<MqttImSdk>::instance()->sendPeerMsg(dstUid, text);
    qInfo().noquote() << "Send mqtt msg.";
    ActionLog::instance()->ImInfo(QStringLiteral("im_send_") + msgTypeName(type), ImText::cut(text));
}

int SendAndReceiveMsg::sendServerText(const QString& text, int type)
{
    const int token = Singleton<MqttImSdk>::instance()->sendMsgToServer(text);
    const QString key = QStringLiteral("im_send_") + msgTypeName(type);
    qInfo().noquote()
        << QStringLiteral("have sent mqtt msg. content:%1").arg(key + QLatin1Char(' ') + ImText::cut(text));
    ActionLog::instance()->ImInfo(key, ImText::cut(text));
    return token;
}

void SendAndReceiveMsg::slot_onMessageSendSuccess(QString msgId)
{
    AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
    AgoraMsgRecord record;
    agora->getSentMsg(msgId, record);
    agora->removeSentMsg(msgId);
    qDebug().noquote() << QStringLiteral("send msg ok,msg:%1").arg(record.toString());
    ActionLog::instance()->NormalInfo(
        QStringLiteral("sig_message_send_success"), QStringLiteral("{msgId:%1}").arg(msgId));
    onDeliveryReport(msgId, true, true);
}

void SendAndReceiveMsg::slot_onMessageSendError(QString msgId, int ecode)
{
    AgoraMsgRecord record;
    Singleton<AgoraIMSdk>::instance()->getSentMsg(msgId, record);
    emit signal_onMessageSendError(msgId, ecode);
    qCritical().noquote() << QStringLiteral("send msg failed,msg:%1").arg(record.toString());
    ActionLog::instance()->ErrorInfo(QStringLiteral("sig_message_send_failure"),
        QStringLiteral("{code:%1, msgId:%2}").arg(ecode).arg(msgId));
    onDeliveryReport(msgId, true, false);
}

void SendAndReceiveMsg::slot_mqtt_sendMsgFailure(int token, int errCode, const QString& errMsg)
{
    qCritical().noquote() << QStringLiteral("send msg error, token:%1 errCode:%2, errMsg:%3")
                                 .arg(token)
                                 .arg(errCode)
                                 .arg(errMsg);
    const QString deliveryId = m_deliveryByToken.take(token);
    if (!deliveryId.isEmpty())
        onDeliveryReport(deliveryId, false, false);
}

void SendAndReceiveMsg::slot_mqtt_sendMsgSuccess(int token)
{
    const QString deliveryId = m_deliveryByToken.take(token);
    if (!deliveryId.isEmpty())
        onDeliveryReport(deliveryId, false, true);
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
    receiveVerifiedMsg(msg, peerId, ImVerifiedBy::Signalling);
}

void SendAndReceiveMsg::slot_receiveMqttMsg(const QString& strMsg, const QJsonObject& envelope)
{
    qInfo().noquote() << "mqtt receive msg";
    receiveMsg(strMsg, envelope);
}

void SendAndReceiveMsg::onZoLiveMessage(const QString& type, const KxAny& data)
{
    Q_UNUSED(type)
    QVariantMap map;
    try {
        map = kxAnyCast<QVariantMap>(data);
    } catch (const KxBadCast& error) {
        qCritical().noquote() << "data-stream event dropped, its payload is not a map:" << error.what();
        return;
    }
    receiveMsg(map.value(QStringLiteral("message")).toString());
}

void SendAndReceiveMsg::setReceivedUuidLimit(int limit)
{
    m_receivedUuidLimit = qMax(1, limit);
    while (int(m_uuidOrder.size()) > m_receivedUuidLimit) {
        m_receivedUuids.remove(m_uuidOrder.front());
        m_uuidOrder.pop_front();
    }
}

void SendAndReceiveMsg::rememberUuid(const QString& uuid)
{
    if (m_receivedUuids.contains(uuid))
        return;
    m_receivedUuids.insert(uuid);
    m_uuidOrder.push_back(uuid);
    while (int(m_uuidOrder.size()) > m_receivedUuidLimit) {
        m_receivedUuids.remove(m_uuidOrder.front());
        m_uuidOrder.pop_front();
    }
}

void SendAndReceiveMsg::receiveMsg(const QString& text)
{
    receiveMsg(text, ImText::parseObject(text.toUtf8()));
}

void SendAndReceiveMsg::receiveMsg(const QString& text, const QJsonObject& envelope)
{
    receive(text, envelope, QString(), ImVerifiedBy::None);
}

void SendAndReceiveMsg::receiveVerifiedMsg(const QString& text, const QString& account, ImVerifiedBy by)
{
    receive(text, ImText::parseObject(text.toUtf8()), account, by);
}

bool SendAndReceiveMsg::needsVerifiedSender(int type)
{
    switch (static_cast<IMMsgType>(type)) {
    case IMMsgType::Text:
    case IMMsgType::Picture:
    case IMMsgType::SwitchClass:
    case IMMsgType::WBPage:
    case IMMsgType::ShareingDesktop:
    case IMMsgType::FunctionControl:
    case IMMsgType::Encourage:
    case IMMsgType::HighlightPerson:
    case IMMsgType::Prize:
    case IMMsgType::ClassMode:
    case IMMsgType::MsgType_WBCountDown:
    case IMMsgType::MsgType_WBCountDownStop:
    case IMMsgType::VideoControl:
    case IMMsgType::SendSysMsg:
    case IMMsgType::RefreshApp:
    case IMMsgType::RequestDeivceInfo:
    case IMMsgType::SwitchDevice:
    case IMMsgType::SetVideoProfile:
        return true;
    default:
        return false;
    }
}

void SendAndReceiveMsg::receive(
    const QString& text, const QJsonObject& envelope, const QString& account, ImVerifiedBy by)
{
    BaseMessageEntity header;
    header.readJson(envelope);
    if (header.sender == Singleton<GlobalCurrentUser>::instance()->getUserId()) {
        qInfo().noquote() << "The msg that received is from current user.";
        return;
    }
    if (by != ImVerifiedBy::None && (account.isEmpty() || header.sender != account)) {
        qWarning().noquote() << QStringLiteral(
            "dropped a message whose named sender is not its verified sender, sender:%1, verified:%2, "
            "type:%3")
                                    .arg(ImText::cut(header.sender), ImText::cut(account))
                                    .arg(header.type);
        return;
    }
    if (!header.uuid.isEmpty() && m_receivedUuids.contains(header.uuid)) {
        qWarning().noquote() << QStringLiteral("already received msg. uuid:") + ImText::cut(header.uuid);
        return;
    }
    if (by == ImVerifiedBy::None && needsVerifiedSender(header.type)) {
        // Not remembered: its verified copy (signalling) carries the same uuid and is dispatched
        // when it comes.
        qInfo().noquote() << QStringLiteral("unverified copy of type %1 not obeyed, sender:%2, uuid:%3")
                                 .arg(header.type)
                                 .arg(ImText::cut(header.sender), ImText::cut(header.uuid));
        return;
    }
    if (!header.classId.isEmpty() && header.classId != UserList::instance()->getClassId())
        return;

    ImMsgInfo info;
    info.uid = header.sender;
    info.verifiedBy = by;
    if (header.video_local_play_capability == 1) {
        qInfo().noquote() << "entermsg:find video_local_play_capability";
        emit signal_receiveVideoLocalCapability(info);
    }
    const QString typeName = msgTypeName(header.type);
    const QString logged = ImText::cut(text);
    qInfo().noquote() << QStringLiteral("receiveMsg msgType:") + typeName + QStringLiteral("\n json:")
            + logged;
    ActionLog::instance()->ImInfo(QStringLiteral("im_receive_") + typeName, logged);
    rememberUuid(header.uuid);
    dispatch(header.type, envelope, info);
}

void SendAndReceiveMsg::dispatch(int type, const QJsonObject& envelope, const ImMsgInfo& info)
{
    switch (static_cast<IMMsgType>(type)) {
    case IMMsgType::Text:
        emitTyped<TextMessage>(envelope, info, &SendAndReceiveMsg::signal_receiveTextMsg);
        emit signal_receiveMessageWarn();
        break;
    case IMMsgType::Picture:
        emitTyped<ImageMessage>(envelope, info, &SendAndReceiveMsg::signal_receiveImageMsg);
        emit signal_receiveMessageWarn();
        break;
    case IMMsgType::EnterClass:
        emitTyped<ProtocolEnterOrLeaveClass>(envelope, info, &SendAndReceiveMsg::signal_receiveEnterClass);
        break;
    case IMMsgType::ExitClass:
        emitTyped<ProtocolEnterOrLeaveClass>(envelope, info, &SendAndReceiveMsg::signal_receiveExitClass);
        break;
    case IMMsgType::SwitchClass:
        emitTyped<SwitchClass>(envelope, info, &SendAndReceiveMsg::signal_receiveSwitchClass);
        break;
    case IMMsgType::WBDraw:
        emitTyped<DrawUnitData>(envelope, info, &SendAndReceiveMsg::signal_receiveDrawMsg);
        break;
    case IMMsgType::WBPage:
        emitTyped<TurnToPageData>(envelope, info, &SendAndReceiveMsg::signal_receiveTurnToPageMsg);
        break;
    case IMMsgType::WBErasure:
        emitTyped<ErasureData>(envelope, info, &SendAndReceiveMsg::signal_receiveErasureMsg);
        break;
    case IMMsgType::WBText:
        emitTyped<WBTextData>(envelope, info, &SendAndReceiveMsg::signal_receiveWBTextMsg);
        break;
    case IMMsgType::WBUnDraw:
        emitTyped<UnDrawData>(envelope, info, &SendAndReceiveMsg::signal_receiveUnDrawMsg);
        break;
    case IMMsgType::ShareingDesktop:
        emitTyped<SharingDesktop>(envelope, info, &SendAndReceiveMsg::signal_receiveSharingDesktopMsg);
        break;
    case IMMsgType::FunctionControl:
        emitTyped<FunctionControl>(envelope, info, &SendAndReceiveMsg::signal_receiveFunctionControl);
        break;
    case IMMsgType::Encourage:
        emitTyped<EncourageMessage>(envelope, info, &SendAndReceiveMsg::signal_receiveEncourageMsg);
        break;
    case IMMsgType::HighlightPerson:
        emitTyped<HighlightPerson>(envelope, info, &SendAndReceiveMsg::signal_receiveHighlightPerson);
        break;
    case IMMsgType::Prize:
        emitTyped<PrizeModelAwardControl>(envelope, info, &SendAndReceiveMsg::signal_receiveAwardControl);
        break;
    case IMMsgType::ClassMode:
        emitTyped<ClassModelControl>(envelope, info, &SendAndReceiveMsg::signal_receiveClassModelControl);
        break;
    case IMMsgType::MsgType_WBCountDown:
        emitTyped<CountDownData>(envelope, info, &SendAndReceiveMsg::signal_receiveCountDownMsg);
        break;
    case IMMsgType::MsgType_WBCountDownStop:
        emit signal_receiveCountDownStopMsg(info);
        break;
    case IMMsgType::VideoControl:
        emitTyped<ProtocolVideoControl>(envelope, info, &SendAndReceiveMsg::signal_receiveVideoControl);
        break;
    case IMMsgType::SendSysMsg:
        emitTyped<SendSysMsg>(envelope, info, &SendAndReceiveMsg::signal_receiveSendSysMsg);
        break;
    case IMMsgType::RefreshApp: {
        MessageEntity<RefreshApp> entity;
        entity.readJson(envelope);
        qInfo().noquote()
            << QStringLiteral("<AppRestart> msgtype:%1 RefreshType:%2").arg(type).arg(entity.data.type);
        emit signal_receiveRefreshApp(info, entity.data);
        break;
    }
    case IMMsgType::RequestDeivceInfo:
        emitTyped<RequestDeivceInfo>(envelope, info, &SendAndReceiveMsg::signal_receiveRequestDeivceInfo);
        break;
    case IMMsgType::ResponseDeviceInfo:
        emitTyped<ResponseDeviceInfo>(envelope, info, &SendAndReceiveMsg::signal_receiveResponseDeviceInfo);
        break;
    case IMMsgType::SwitchDevice:
        emitTyped<SwitchDevice>(envelope, info, &SendAndReceiveMsg::signal_receiveSwitchDevice);
        break;
    case IMMsgType::SetVideoProfile:
        emitTyped<SetVideoProfileMsg>(envelope, info, &SendAndReceiveMsg::signal_receiveSetVideoProfileMsg);
        break;
    case IMMsgType::Helpdesk:
        emitTyped<HelpdeskTeacherEntiry>(
            envelope, info, &SendAndReceiveMsg::signal_receiveHelpdeskTeacherMsg);
        break;
    default:
        break;
    }
}
