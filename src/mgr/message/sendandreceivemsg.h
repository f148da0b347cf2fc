#pragma once

#include "live/kxany.h"
#include "mgr/message/chatmsg.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/deliverytracker.h"
#include "mgr/message/devicemsg.h"
#include "mgr/message/immsgtype.h"
#include "mgr/message/memberratelimit.h"
#include "mgr/message/messageentity.h"
#include "mgr/message/messageenvelope.h"
#include "mgr/message/receivedenvelope.h"
#include "mgr/message/repeatfilter.h"
#include "mgr/message/whiteboardmsg.h"
#include "mgr/singletonmgrbase.h"
#include "session/lessoncontext.h"

#include <QJsonObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>

class AgoraIMSdk;
class MqttImSdk;
class StreamMessenger;
class UserList;

// The message layer. Every classroom message goes out as one envelope text on the signalling
// channel, the live data stream and the MQTT broker; every copy that comes back is read once into a
// ReceivedEnvelope, filtered once (own messages, a named sender that is not the verified one,
// repeated uuids, unverified orders, other lessons, a sender over its rate: MemberRateLimit) and handed to
// the one row of the dispatch table that names its type: the row reads the payload and emits the type's
// signal. All on the GUI thread.
//
// Who sent a copy: the signalling copy comes with the account its transport verified; a copy whose
// envelope names anybody else is dropped and logged. The MQTT and data-stream copies are not
// verified. The types that carry orders only the teacher or the server may give, and every type
// that acts under its sender's name (chat, board edits, entering and leaving), are dispatched only
// from a verified copy: an unverified copy of one is not remembered either, so it never stands in
// the way of the verified copy of the same message.
//
// Repeats: RepeatFilter. Deliveries of the chat: DeliveryTracker.
//
// The lesson: the layer filters (other lessons, own messages) and addresses the data stream by the
// lesson context handed to it (setLesson); without one, by the member list and the signed-in user
// it was made with. Its per-lesson records (deliveries, remembered uuids, rate buckets) end with
// the lesson: endLesson(), or a new lesson handed in.
class SendAndReceiveMsg : public SingletonMgrBase
{
    Q_OBJECT
public:
    static constexpr int kDefaultReceivedUuidLimit = RepeatFilter::kDefaultPerSender;
    static constexpr int kMaxRememberedSenders = RepeatFilter::kMaxSenders;

    // What the layer sends and listens through, and what it reads while no lesson is handed in.
    struct Parts
    {
        AgoraIMSdk* signalling = nullptr;
        MqttImSdk* mqtt = nullptr;
        // The live engine's data stream; null (or unset) while there is no engine.
        std::function<StreamMessenger*()> stream;
        UserList* members = nullptr;
        std::function<QString()> signedInUid;
    };
    // The parts of the process: its transports, engine, member list and signed-in user.
    SendAndReceiveMsg();
    explicit SendAndReceiveMsg(Parts parts);
    ~SendAndReceiveMsg() override;

    // The lesson entered: the filter and the data stream follow it. Handing in another lesson (or
    // none) first ends the one before.
    void setLesson(LessonPtr lesson);
    // The lesson ended: its deliveries (and the signalling layer's copies of its sent messages),
    // remembered uuids and rate buckets are forgotten.
    void endLesson();
    const LessonContext* lesson() const { return m_lesson.get(); }

    // {envelope text, uuid} of a new message (next sequence number, fresh uuid).
    template <typename T> QPair<QString, QString> buildMsg(T payload, IMMsgType type, const QString& sender)
    {
        return m_envelope.buildMsg(std::move(payload), type, sender);
    }
    static QString msgTypeName(int code) { return MessageEnvelope::msgTypeName(code); }
    static int getSrcType() { return MessageEnvelope::getSrcType(); }

    // Channel form: to the whole lesson on all three transports; returns the envelope's uuid.
    template <typename T> QString sendMsg(T payload, IMMsgType type, const QString& sender)
    {
        const QPair<QString, QString> built = buildMsg(std::move(payload), type, sender);
        sendChannelText(built.first, built.second, static_cast<int>(type));
        return built.second;
    }
    // The channel form for a sender that follows the delivery of its message (the chat): the same
    // sending, and the result is the delivery id under which signal_messageDelivered or
    // signal_messageDeliveryFailed reports it and resendForDelivery sends it again: the signalling
    // transport's own message id, or the envelope's uuid when the signalling client is not in the
    // channel. The message is delivered as soon as one confirming transport (signalling, MQTT)
    // confirms it, failed only when every one has failed (the data stream confirms nothing). Empty
    // when no transport took it: no report comes.
    template <typename T> QString sendMsgForDelivery(T payload, IMMsgType type, const QString& sender)
    {
        const QPair<QString, QString> built = buildMsg(std::move(payload), type, sender);
        return sendChannelTextForDelivery(built.first, built.second, static_cast<int>(type));
    }
    // Sends a failed message of sendMsgForDelivery again under its delivery id; false when no
    // transport took it (no report comes then).
    bool resendForDelivery(const QString& deliveryId);
    // Peer form: to dstUid on all three transports; returns the envelope's uuid.
    template <typename T>
    QString sendMsg(T payload, IMMsgType type, const QString& sender, const QString& dstUid)
    {
        const QPair<QString, QString> built = buildMsg(std::move(payload), type, sender);
        sendPeerText(built.first, built.second, static_cast<int>(type), dstUid);
        return built.second;
    }
    // Server form: only to the MQTT server topic; returns the MQTT token, -1 when refused at once.
    template <typename T> int sendToMqttServer(T payload, IMMsgType type, const QString& sender)
    {
        const QPair<QString, QString> built = buildMsg(std::move(payload), type, sender);
        return sendServerText(built.first, static_cast<int>(type));
    }

    // The receive pipeline shared by the three transports: each copy is read once where it enters. A
    // copy whose sender no transport verified.
    void receiveMsg(const QString& text);
    // The same for a copy its transport has read already (the MQTT client reads it on its thread).
    void receiveMsg(const ReceivedEnvelope& envelope);
    // A copy whose sender `account` the transport `by` verified.
    void receiveVerifiedMsg(const QString& text, const QString& account, ImVerifiedBy by);

    // The types dispatched only from a verified copy: the orders of the teacher or the server
    // (page turn, microphone and pen, mode, praise, awards, countdown, highlight, shared screen,
    // teaching media, next lesson, system message, restart, device requests and switches, video
    // profile), the chat, the board edits (stroke, text, erasure, undo) and entering and leaving
    // the lesson. Their rows of the dispatch table say so.
    static bool needsVerifiedSender(int type);
    // A row of the dispatch table names the type: a copy of it that passes the filter becomes a
    // signal. Any other type is logged and dropped.
    static bool isDispatched(int type);
    // The data stream's entry: the "message" of the event's map.
    void onZoLiveMessage(const QString& type, const KxAny& data);

    const MemberRateLimit& rateLimit() const { return m_rateLimit; }
    const RepeatFilter& repeatFilter() const { return m_repeats; }
    const DeliveryTracker& deliveries() const { return m_deliveries; }
    // The uuids remembered, over every sender.
    int receivedUuidCount() const { return m_repeats.count(); }
    bool hasReceivedUuid(const QString& uuid) const { return m_repeats.containsAny(uuid); }
    // The uuids remembered per sender.
    void setReceivedUuidLimit(int limit) { m_repeats.setPerSenderLimit(limit); }

signals:
    void signal_receiveTextMsg(const ImMsgInfo& info, const TextMessage& data);
    void signal_receiveImageMsg(const ImMsgInfo& info, const ImageMessage& data);
    void signal_receiveDrawMsg(const ImMsgInfo& info, const DrawUnitData& data);
    void signal_receiveWBTextMsg(const ImMsgInfo& info, const WBTextData& data);
    void signal_receiveErasureMsg(const ImMsgInfo& info, const ErasureData& data);
    void signal_receiveCountDownMsg(const ImMsgInfo& info, const CountDownData& data);
    void signal_receiveCountDownStopMsg(const ImMsgInfo& info);
    void signal_receiveUnDrawMsg(const ImMsgInfo& info, const UnDrawData& data);
    void signal_receiveTurnToPageMsg(const ImMsgInfo& info, const TurnToPageData& data);
    void signal_receiveSharingDesktopMsg(const ImMsgInfo& info, const SharingDesktop& data);
    void signal_receiveFunctionControl(const ImMsgInfo& info, const FunctionControl& data);
    void signal_receiveEncourageMsg(const ImMsgInfo& info, const EncourageMessage& data);
    void signal_receiveHighlightPerson(const ImMsgInfo& info, const HighlightPerson& data);
    void signal_receiveVideoControl(const ImMsgInfo& info, const ProtocolVideoControl& data);
    void signal_receiveEnterClass(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data);
    void signal_receiveExitClass(const ImMsgInfo& info, const ProtocolEnterOrLeaveClass& data);
    void signal_receiveVideoLocalCapability(const ImMsgInfo& info);
    void signal_receiveAwardControl(const ImMsgInfo& info, const PrizeModelAwardControl& data);
    void signal_receiveClassModelControl(const ImMsgInfo& info, const ClassModelControl& data);
    void signal_receiveSendSysMsg(const ImMsgInfo& info, const SendSysMsg& data);
    void signal_receiveRefreshApp(const ImMsgInfo& info, const RefreshApp& data);
    void signal_receiveRequestDeivceInfo(const ImMsgInfo& info, const RequestDeivceInfo& data);
    void signal_receiveResponseDeviceInfo(const ImMsgInfo& info, const ResponseDeviceInfo& data);
    void signal_receiveSwitchDevice(const ImMsgInfo& info, const SwitchDevice& data);
    void signal_receiveSetVideoProfileMsg(const ImMsgInfo& info, const SetVideoProfileMsg& data);
    void signal_receiveHelpdeskTeacherMsg(const ImMsgInfo& info, const HelpdeskTeacherEntiry& data);
    void signal_receiveSwitchClass(const ImMsgInfo& info, const SwitchClass& data);
    void signal_receiveMessageWarn();
    void signal_onMessageSendError(QString msgId, int ecode);
    // The delivery reports of sendMsgForDelivery.
    void signal_messageDelivered(QString deliveryId);
    void signal_messageDeliveryFailed(QString deliveryId);

public slots:
    void slot_onMessageSendError(QString msgId, int ecode);
    void slot_onMessageSendSuccess(QString msgId);
    void slot_mqtt_sendMsgFailure(int token, int errCode, const QString& errMsg);
    void slot_mqtt_sendMsgSuccess(int token);
    void slot_onMessageChannelReceive(QString channelId, QString uid, QString msg);
    void slot_onMessagePeerReceive(const QString& peerId, const QString& msg);
    void slot_receiveMqttMsg(const ReceivedEnvelope& envelope);

private:
    // What the channel form's sending gave: the signalling message id (empty when the signalling
    // client is not in the channel) and the MQTT token (-1 when refused at once).
    struct ChannelSent
    {
        QString msgId;
        int mqttToken = -1;
    };
    ChannelSent sendChannelText(const QString& text, const QString& uuid, int type);
    QString sendChannelTextForDelivery(const QString& text, const QString& uuid, int type);
    // Emits what a transport's report on a followed message settled.
    void reportDelivery(const QString& deliveryId, DeliveryTracker::Outcome outcome);
    void sendPeerText(const QString& text, const QString& uuid, int type, const QString& dstUid);
    int sendServerText(const QString& text, int type);
    void sendStream(const QString& targetUid, const QString& text, const QString& uuid);
    // The lesson's class id, the signed-in user and the member list: the lesson's when one was
    // handed in.
    QString classId() const;
    QString ownUid() const;
    const UserList* members() const;

    // One row of the dispatch table: a message type, whether only a verified copy of it is
    // obeyed, and the function that reads its payload and emits its signal.
    struct Route
    {
        IMMsgType type;
        bool verifiedOnly;
        void (*deliver)(SendAndReceiveMsg& layer, const ReceivedEnvelope& envelope, const ImMsgInfo& info);
    };
    // The row of type; null when the layer hands the type to nobody.
    static const Route* routeFor(int type);

    // direct: the copy came to this member alone (a peer message), not to the whole lesson.
    void receive(const ReceivedEnvelope& envelope, const QString& account, ImVerifiedBy by, bool direct);
    // The filter every copy passes once; logs why a copy is dropped.
    bool accepts(
        const ReceivedEnvelope& envelope, const QString& account, ImVerifiedBy by, const Route* route) const;

    QPointer<AgoraIMSdk> m_signalling;
    QPointer<MqttImSdk> m_mqtt;
    std::function<StreamMessenger*()> m_stream;
    UserList* m_members = nullptr; // while no lesson is handed in
    std::function<QString()> m_signedInUid; // while no lesson is handed in
    LessonPtr m_lesson;

    MessageEnvelope m_envelope;
    DeliveryTracker m_deliveries;
    RepeatFilter m_repeats;
    MemberRateLimit m_rateLimit; // received messages per sender, see MemberRateLimit
};
