/*
 * Runs the shared message layer against real MQTT and signalling transports, with a loopback
 * channel in place of the media one. Incoming messages are built as text with the layer's own
 * buildMsg, handed to one of its entry points, and judged by the signals emitted, the uuids
 * remembered and the lines logged. Outgoing messages are judged by what child-process peers, an
 * MQTT watcher and the recorded data stream receive. The tests share one login, made in
 * initTestCase, and the same singletons, so a test that changes a limit, the lesson or the engine
 * has that undone afterwards. Qt Test runs them in declaration order, and the last one logs the
 * MQTT client out.
 */
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/liveengine.h"
#include "live/zoliveutils.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"
#include "session/lessoncontext.h"
#include "support/impeer.h"
#include "support/lessontransports.h"
#include "support/loopbackchannel.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/mosquittobroker.h"
#include "support/rawmqtt.h"
#include "support/signedinstudent.h"
#include "utility/userlist.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QVariantMap>
#include <QtTest>

namespace {
// How many captured log lines contain part.
int linesContaining(const MessageCapture& logs, const QString& part)
{
    // A line counts once however often it holds the part. The result is cast to int because the
    // tests compare it with int values, and QCOMPARE wants both sides of one type.
    const QStringList lines = logs.messages();
    return int(std::count_if(
        lines.cbegin(), lines.cend(), [&part](const QString& line) { return line.contains(part); }));
}

const QString kClassId = QStringLiteral("7001");
const QString kOwnUid = QStringLiteral("1001");
// Sender of most incoming messages here. It is also the other member in the list that initTestCase
// fills, so the data-stream copy of a channel send is addressed to it.
const QString kTeacherUid = QStringLiteral("2002");

// Records, in order, the names of the signals a message layer emits.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    // Connects each signal the layer's class declares to the one slot record(), by method index,
    // so a signal added to the layer is logged with no change here. The layer must live in this
    // thread: the connections are then direct, and names is complete when the call that emitted
    // returns. They end with this object.
    explicit SignalLog(SendAndReceiveMsg* layer)
    {
        // Counting from methodOffset() leaves out the signals inherited from QObject, such as
        // destroyed, which would otherwise show up in the expected lists.
        const QMetaObject& meta = SendAndReceiveMsg::staticMetaObject;
        // The unqualified staticMetaObject is this class's own. The signature must match the slot
        // exactly; record() takes no arguments, so it fits signals with whatever parameters.
        const int slotIndex = staticMetaObject.indexOfSlot("record()");
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                QMetaObject::connect(layer, i, this, slotIndex);
        }
    }
    QStringList names;

public slots:
    void record()
    {
        // sender() and senderSignalIndex() hold only while a slot runs because of a signal, so
        // calling record() directly would find no sender.
        names << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
    }
};

// Changes a JSON text's top-level fields.
QString withFields(const QString& text, const QVariantMap& fields)
{
    // A key already present is replaced, a new one is added. Text that is not a JSON object counts
    // as an empty one, so the result would then hold nothing but the given fields.
    QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

// The message layer of this process (user 1001, student of lesson 7001) with real transports, and
// other members in child processes.
class TestSendAndReceiveMsg : public QObject
{
    Q_OBJECT
private:
    SignedInStudent m_student;
    // Bound to the broker inside m_student, so m_student has to stay declared above it: members
    // are initialised in declaration order.
    MosquittoBroker& m_broker = m_student.broker();
    // These three point at process-wide singletons. They are set in initTestCase and not deleted
    // here.
    SendAndReceiveMsg* m_layer = nullptr;
    MqttImSdk* m_mqtt = nullptr;
    AgoraIMSdk* m_agora = nullptr;
    // The data stream goes through the real engine in a loopback channel.
    std::shared_ptr<LoopbackChannel::Shared> m_stream = std::make_shared<LoopbackChannel::Shared>();

    // The engine of a login, joined to its (loopback) media channel.
    void useLiveEngine()
    {
        // The engine joins its channel once in a run. cleanup() takes it away from ZoStrovaMgr
        // after each test, so a later call finds it still in the channel and only hands it over
        // again. A test that expects a data-stream copy has to call this first.
        LiveEngine* engine = LiveEngine::instance();
        if (!engine->isInChannel()) {
            ZoLiveInitParams params;
            params.userId = kOwnUid;
            ZoLiveUtils::instance()->setInitParams(params);
            // Set before the join, so that the channel the engine joins is the loopback one, which
            // records into m_stream.
            engine->setChannelFactory(LoopbackChannel::factory(m_stream));
            engine->start();
            QVERIFY(engine->joinChannel());
        }
        ZoStrovaMgr::instance()->setEngine(engine);
        // The record outlives a single test. Without clearing it, a check such as sent.size() == 1
        // would count the sends of an earlier test too.
        m_stream->sent.clear();
    }

    // A message as another member of this lesson would send it.
    QString fromTeacher(IMMsgType type)
    {
        // Builds the text without sending it. Each call gives the message a uuid of its own, so
        // two calls are two messages, while passing the same text twice is a repeat. The payload
        // carries only the lesson id, which is enough for tests that look at routing and not at
        // content.
        EmptyData payload;
        payload.classid = kClassId;
        return m_layer->buildMsg(payload, type, kTeacherUid).first;
    }

    // Starts the child process, then names its user, then enters the lesson; false if the start or
    // the entry fails, with the reason left in peer.errors(). The uid must be among those admitted
    // in initTestCase.
    bool startPeer(ImPeer& peer, const QString& uid)
    {
        if (!peer.start())
            return false;
        peer.setUser(uid, kClassId);
        return peer.enterLesson(uid, kClassId);
    }

private slots:
    void initTestCase()
    {
        // The engine's devices are the virtual set, whatever the machine has.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QString error;
        // The student has two broker accounts with different passwords: the plain uid and the user
        // name MqttImSdk derives from it. Both are entered before m_student starts.
        m_broker.addUser(kOwnUid, QStringLiteral("key"));
        m_broker.addUser(MqttImSdk::userNameFor(kOwnUid), QStringLiteral("session"));
        // The uids the tests start peers with, or let messages come from. A test that starts a
        // peer under a new uid has to add it here.
        for (const QString& uid : {kTeacherUid, QStringLiteral("3003"), QStringLiteral("4004")})
            ImPeer::admit(m_broker, uid);
        QVERIFY2(m_student.start(kOwnUid, kClassId, &error), qPrintable(error));

        // The teacher is the first member other than the user.
        // aChannelSendReachesTheOthersOnceAndLoopsBackAsOwn relies on that when it expects the
        // data-stream copy to go to 2002.
        MemberListBuilder().teacher(kTeacherUid).student(kOwnUid).own().fill();

        m_layer = Singleton<SendAndReceiveMsg>::instance();
        m_mqtt = Singleton<MqttImSdk>::instance();
        m_agora = Singleton<AgoraIMSdk>::instance();
        // Enters the lesson on both transports and allows 15 seconds for it. The helper object
        // ends with this function, while the tests go on using the transports through the
        // singletons.
        LessonTransports transports(kClassId, kOwnUid);
        QVERIFY2(transports.enter(LessonTransports::Both, 15000), qPrintable(transports.error()));
    }

    // Runs after each test and each data row. It only detaches the engine, which stays in its
    // channel, so a test that does not call useLiveEngine() starts with no engine even right after
    // one that did.
    void cleanup() { ZoStrovaMgr::instance()->setEngine(nullptr); }

    // The transports' threads end while the test's log is still open: the broker stops only after
    // the run, and a line the signalling thread wrote then went to a log already closed.
    void cleanupTestCase()
    {
        m_agora->stop();
        m_mqtt->destory();
    }

    void everyTypeBecomesItsSignal_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("signalNames");
        // Collects the codes that have a row, for the completeness check at the end.
        QSet<int> listed;
        // Adds the row and notes its code in one step, so the check at the end cannot count a code
        // that has no row.
        const auto row = [&listed](const char* name, IMMsgType type, QStringList signalNames) {
            QTest::newRow(name) << static_cast<int>(type) << signalNames;
            listed.insert(static_cast<int>(type));
        };
        // The names stand in the order of emission and leave out the capability signal, which the
        // test puts in front itself. Chat types have two: the message and then its warning. An
        // empty list means the type is expected to be dropped.
        row("1-text", IMMsgType::Text, {"signal_receiveTextMsg", "signal_receiveMessageWarn"});
        row("2-picture", IMMsgType::Picture, {"signal_receiveImageMsg", "signal_receiveMessageWarn"});
        row("103-enter", IMMsgType::EnterClass, {"signal_receiveEnterClass"});
        row("104-exit", IMMsgType::ExitClass, {"signal_receiveExitClass"});
        row("107-switch-class", IMMsgType::SwitchClass, {"signal_receiveSwitchClass"});
        row("300-draw", IMMsgType::WBDraw, {"signal_receiveDrawMsg"});
        row("301-page", IMMsgType::WBPage, {"signal_receiveTurnToPageMsg"});
        row("303-erasure", IMMsgType::WBErasure, {"signal_receiveErasureMsg"});
        row("304-text", IMMsgType::WBText, {"signal_receiveWBTextMsg"});
        row("305-undraw", IMMsgType::WBUnDraw, {"signal_receiveUnDrawMsg"});
        row("401-desktop", IMMsgType::ShareingDesktop, {"signal_receiveSharingDesktopMsg"});
        row("402-function", IMMsgType::FunctionControl, {"signal_receiveFunctionControl"});
        row("403-encourage", IMMsgType::Encourage, {"signal_receiveEncourageMsg"});
        row("404-highlight", IMMsgType::HighlightPerson, {"signal_receiveHighlightPerson"});
        row("405-prize", IMMsgType::Prize, {"signal_receiveAwardControl"});
        row("410-mode", IMMsgType::ClassMode, {"signal_receiveClassModelControl"});
        row("411-countdown", IMMsgType::MsgType_WBCountDown, {"signal_receiveCountDownMsg"});
        row("412-countdown-stop", IMMsgType::MsgType_WBCountDownStop, {"signal_receiveCountDownStopMsg"});
        row("501-video", IMMsgType::VideoControl, {"signal_receiveVideoControl"});
        row("601-sys", IMMsgType::SendSysMsg, {"signal_receiveSendSysMsg"});
        row("602-refresh", IMMsgType::RefreshApp, {"signal_receiveRefreshApp"});
        row("603-device-request", IMMsgType::RequestDeivceInfo, {"signal_receiveRequestDeivceInfo"});
        row("604-device-response", IMMsgType::ResponseDeviceInfo, {"signal_receiveResponseDeviceInfo"});
        row("605-switch-device", IMMsgType::SwitchDevice, {"signal_receiveSwitchDevice"});
        row("606-video-profile", IMMsgType::SetVideoProfile, {"signal_receiveSetVideoProfileMsg"});
        row("610-helpdesk", IMMsgType::Helpdesk, {"signal_receiveHelpdeskTeacherMsg"});
        // No row of the dispatch table: logged and dropped (presence is the MQTT client's own).
        row("111-presence-join", IMMsgType::JoinChannel, {});
        row("112-presence-leave", IMMsgType::LeaveChannel, {});
        row("113-presence-answer", IMMsgType::UserJoin, {});
        row("101-named-only", IMMsgType::ApplyForEnter, {});
        row("102-named-only", IMMsgType::InviteEnter, {});
        row("105-named-only", IMMsgType::SwitchClassAsk, {});
        row("106-named-only", IMMsgType::SwitchClassConFirm, {});
        row("108-named-only", IMMsgType::PlayVoice, {});
        row("109-named-only", IMMsgType::VideoBigShow, {});
        row("201-named-only", IMMsgType::RefreshDayList, {});
        row("999-unknown", static_cast<IMMsgType>(999), {});
        // Every code of the protocol has its row above, so a route added or changed in the layer
        // shows here.
        for (const int code : ImMsgTypes::allCodes())
            QVERIFY2(listed.contains(code), qPrintable(QStringLiteral("no row for type %1").arg(code)));
    }

    void everyTypeBecomesItsSignal()
    {
        QFETCH(int, type);
        QFETCH(QStringList, signalNames);
        // Must be connected before the message goes in, since the signals are emitted during the
        // call.
        SignalLog log(m_layer);
        MessageCapture logs;
        const QString text = fromTeacher(static_cast<IMMsgType>(type));
        // Enters behind the transports with the named sender also given as the verified one, so
        // neither the sender check nor the wait for a verified copy gets in the way of the
        // dispatch.
        m_layer->receiveVerifiedMsg(text, kTeacherUid, ImVerifiedBy::Signalling);
        // The capability signal comes first for every accepted message built by this program.
        QCOMPARE(log.names, QStringList {QStringLiteral("signal_receiveVideoLocalCapability")} + signalNames);
        // The uuid is remembered even for a type that has no receiver: acceptance comes before
        // routing. The flood test below uses such a type to fill the memory.
        QVERIFY(m_layer->hasReceivedUuid(
            QJsonDocument::fromJson(text.toUtf8()).object().value("uuid").toString()));
        QCOMPARE(linesContaining(logs, QStringLiteral("<AppRestart> msgtype:602")), type == 602 ? 1 : 0);
        // A type the table does not name is logged and dropped; the receive line names every type.
        QCOMPARE(SendAndReceiveMsg::isDispatched(type), !signalNames.isEmpty());
        QCOMPARE(linesContaining(logs, QStringLiteral("no receiver for msg type %1: dropped").arg(type)),
            signalNames.isEmpty() ? 1 : 0);
        QCOMPARE(linesContaining(logs, QStringLiteral("receiveMsg msgType:")), 1);
    }

    void filtersDropOwnRepeatedAndOtherLessonsMessages_data()
    {
        // change holds the envelope fields to overwrite in an otherwise acceptable page message.
        // The two counts are the page signals expected from the first and from the second copy;
        // remembered is whether the uuid is known after the first.
        QTest::addColumn<QVariantMap>("change");
        QTest::addColumn<int>("firstCopySignals");
        QTest::addColumn<int>("secondCopySignals");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("accepted-once") << QVariantMap {} << 1 << 0 << true;
        // Only the name inside the envelope changes; the test still passes the teacher as the
        // verified sender. Nothing is emitted and the uuid is not stored.
        QTest::newRow("own-message") << QVariantMap {{"sender", kOwnUid}} << 0 << 0 << false;
        QTest::newRow("other-lesson") << QVariantMap {{"classId", "7999"}} << 0 << 0 << false;
        // An empty lesson id is let through, whereas a different one, as in the row above, is
        // dropped.
        QTest::newRow("no-lesson-passes") << QVariantMap {{"classId", ""}} << 1 << 0 << true;
        // With no uuid there is nothing to recognise a repeat by, so both copies are dispatched
        // and the empty uuid is not remembered.
        QTest::newRow("empty-uuid-never-repeated") << QVariantMap {{"uuid", ""}} << 1 << 1 << false;
        // The flag governs the capability signal alone; the page signal still comes.
        QTest::newRow("no-capability") << QVariantMap {{"video_local_play_capability", 0}} << 1 << 0 << true;
    }

    void filtersDropOwnRepeatedAndOtherLessonsMessages()
    {
        QFETCH(QVariantMap, change);
        QFETCH(int, firstCopySignals);
        QFETCH(int, secondCopySignals);
        QFETCH(bool, remembered);
        const QString text = withFields(fromTeacher(IMMsgType::WBPage), change);
        const QString uuid = QJsonDocument::fromJson(text.toUtf8()).object().value("uuid").toString();
        QSignalSpy pages(m_layer, &SendAndReceiveMsg::signal_receiveTurnToPageMsg);
        QSignalSpy capability(m_layer, &SendAndReceiveMsg::signal_receiveVideoLocalCapability);
        m_layer->receiveVerifiedMsg(text, kTeacherUid, ImVerifiedBy::Signalling);
        QCOMPARE(pages.count(), firstCopySignals);
        // A built message carries the flag as 1, so a row that does not change it expects as many
        // capability signals as page signals: 1 for accepted-once, 0 for own-message. The
        // no-capability row sets it to 0 and expects none, although its page signal count is 1.
        QCOMPARE(capability.count(),
            change.value("video_local_play_capability", 1).toInt() == 1 ? firstCopySignals : 0);
        if (firstCopySignals)
            QCOMPARE(pages.first().at(0).value<ImMsgInfo>().uid, kTeacherUid);
        QCOMPARE(m_layer->hasReceivedUuid(uuid), remembered);
        // Started after the first copy, so that the log check below sees only what the second one
        // wrote.
        MessageCapture logs;
        m_layer->receiveVerifiedMsg(text, kTeacherUid, ImVerifiedBy::Signalling);
        // The spy is not cleared in between, so the count is the sum: 1 + 0 for an ordinary
        // repeat, 1 + 1 for the empty uuid.
        QCOMPARE(pages.count(), firstCopySignals + secondCopySignals);
        // The repeat line is expected only where the first copy was accepted and the second was
        // not. Messages dropped for their sender or lesson were not remembered, so they do not
        // count as repeated.
        if (firstCopySignals && !secondCopySignals)
            QCOMPARE(linesContaining(logs, QStringLiteral("already received msg. uuid:") + uuid), 1);
    }

    // A long message reaches its receiver whole, by any entry; the log and action-log lines carry
    // only its first few kilobytes.
    void aLongMessageIsDispatchedWholeAndCutInTheLog_data()
    {
        // entry names the way in that the test picks; dispatched is the number of text signals
        // expected.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("dispatched");
        QTest::newRow("verified") << QStringLiteral("verified") << 1;
        QTest::newRow("signalling") << QStringLiteral("signalling") << 1;
        // A chat line's MQTT copy names no verified sender: it waits for the signalling copy.
        QTest::newRow("mqtt") << QStringLiteral("mqtt") << 0;
    }

    void aLongMessageIsDispatchedWholeAndCutInTheLog()
    {
        QFETCH(QString, entry);
        QFETCH(int, dispatched);
        TextMessage message;
        message.classid = kClassId;
        // Far above the 4096 characters allowed for a log line below, so one line that carried the
        // message uncut would fail the test.
        message.content = QString(30000, QLatin1Char('w'));
        const QString text = m_layer->buildMsg(message, IMMsgType::Text, kTeacherUid).first;
        QSignalSpy texts(m_layer, &SendAndReceiveMsg::signal_receiveTextMsg);
        MessageCapture logs;
        if (entry == QLatin1String("mqtt"))
            m_layer->slot_receiveMqttMsg(ReceivedEnvelope::read(text));
        else if (entry == QLatin1String("signalling"))
            m_layer->slot_onMessageChannelReceive(kClassId, kTeacherUid, text);
        else
            m_layer->receiveVerifiedMsg(text, kTeacherUid, ImVerifiedBy::Signalling);
        QCOMPARE(texts.count(), dispatched);
        if (dispatched) {
            // Compares all 30000 characters: the cut applies to what is logged and not to what the
            // receiver gets.
            QCOMPARE(texts.first().at(1).value<TextMessage>().content, message.content);
            QVERIFY(logs.contains(QStringLiteral("receiveMsg msgType:")));
        }
        // Covers each line captured during the call, also in the mqtt row, where the message is
        // dropped. The failure text is itself cut to 200 characters.
        for (const QString& line : logs.messages())
            QVERIFY2(line.size() < 4096, qPrintable(line.left(200)));
    }

    // Who sent a copy: the signalling copy names the account its transport verified; the MQTT and
    // data-stream copies name nobody. Orders, chat, board edits and presence wait for a verified
    // copy, which an earlier unverified copy of the same message does not hold back; the rest is
    // dispatched from any copy.
    void ordersAndChatNeedTheVerifiedCopy_data()
    {
        // The rows are the types that have a signal in everyTypeBecomesItsSignal_data. A type
        // without one does not belong here, because the last check of the test counts on a typed
        // signal.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("needsVerified");
        QTest::newRow("301-page") << int(IMMsgType::WBPage) << true;
        QTest::newRow("402-function") << int(IMMsgType::FunctionControl) << true;
        QTest::newRow("403-praise") << int(IMMsgType::Encourage) << true;
        QTest::newRow("410-mode") << int(IMMsgType::ClassMode) << true;
        QTest::newRow("411-countdown") << int(IMMsgType::MsgType_WBCountDown) << true;
        QTest::newRow("601-system") << int(IMMsgType::SendSysMsg) << true;
        QTest::newRow("602-restart") << int(IMMsgType::RefreshApp) << true;
        QTest::newRow("1-chat") << int(IMMsgType::Text) << true;
        QTest::newRow("2-picture") << int(IMMsgType::Picture) << true;
        QTest::newRow("107-switch-class") << int(IMMsgType::SwitchClass) << true;
        QTest::newRow("401-desktop") << int(IMMsgType::ShareingDesktop) << true;
        QTest::newRow("404-highlight") << int(IMMsgType::HighlightPerson) << true;
        QTest::newRow("405-prize") << int(IMMsgType::Prize) << true;
        QTest::newRow("412-countdown-stop") << int(IMMsgType::MsgType_WBCountDownStop) << true;
        QTest::newRow("501-video") << int(IMMsgType::VideoControl) << true;
        QTest::newRow("603-device-request") << int(IMMsgType::RequestDeivceInfo) << true;
        QTest::newRow("605-switch-device") << int(IMMsgType::SwitchDevice) << true;
        QTest::newRow("606-video-profile") << int(IMMsgType::SetVideoProfile) << true;
        QTest::newRow("300-draw") << int(IMMsgType::WBDraw) << true;
        QTest::newRow("103-enter") << int(IMMsgType::EnterClass) << true;
        QTest::newRow("104-exit") << int(IMMsgType::ExitClass) << true;
        QTest::newRow("303-erasure") << int(IMMsgType::WBErasure) << true;
        QTest::newRow("304-text") << int(IMMsgType::WBText) << true;
        QTest::newRow("305-undraw") << int(IMMsgType::WBUnDraw) << true;
        // This type and the next are the two that are taken from an unverified copy.
        QTest::newRow("604-device-response") << int(IMMsgType::ResponseDeviceInfo) << false;
        QTest::newRow("610-helpdesk") << int(IMMsgType::Helpdesk) << false;
    }

    void ordersAndChatNeedTheVerifiedCopy()
    {
        QFETCH(int, type);
        QFETCH(bool, needsVerified);
        // Checks the layer's static rule first; the steps below then check that the receiving path
        // keeps to it.
        QCOMPARE(SendAndReceiveMsg::needsVerifiedSender(type), needsVerified);
        const QString text = fromTeacher(static_cast<IMMsgType>(type));
        const QString uuid = QJsonDocument::fromJson(text.toUtf8()).object().value("uuid").toString();
        // Filled from the capability signal, which comes once for each accepted message whatever
        // its type, so the size is the number of copies accepted.
        QVector<ImMsgInfo> infos;
        SignalLog log(m_layer);
        const auto record = [&infos](const ImMsgInfo& info) { infos.append(info); };
        // Context object for the connection. It is destroyed at the end of the row and takes the
        // connection with it; otherwise the layer, which outlives the row, would later append to a
        // vector that is gone.
        QObject receiver;
        connect(m_layer, &SendAndReceiveMsg::signal_receiveVideoLocalCapability, &receiver, record);
        // The MQTT copy first.
        m_layer->slot_receiveMqttMsg(ReceivedEnvelope::read(text));
        QCOMPARE(infos.size(), needsVerified ? 0 : 1);
        // An unverified copy that is turned down must not leave its uuid behind, or the signalling
        // copy that follows would be dropped as a repeat and the order lost.
        QCOMPARE(m_layer->hasReceivedUuid(uuid), !needsVerified);
        if (!needsVerified)
            QCOMPARE(infos.first().verifiedBy, ImVerifiedBy::None);
        // Then the signalling copy: dispatched with its verified sender when it is the first one.
        m_layer->slot_onMessageChannelReceive(kClassId, kTeacherUid, text);
        // One in both cases, for different reasons. With needsVerified it is the signalling copy;
        // without it, it is the MQTT copy, and the signalling one was dropped as a repeat, so
        // verifiedBy stays None.
        QCOMPARE(infos.size(), 1);
        QCOMPARE(infos.first().uid, kTeacherUid);
        QCOMPARE(infos.first().verifiedBy, needsVerified ? ImVerifiedBy::Signalling : ImVerifiedBy::None);
        QCOMPARE(infos.first().isVerified(), needsVerified);
        QVERIFY(m_layer->hasReceivedUuid(uuid));
        const bool chat = type == int(IMMsgType::Text) || type == int(IMMsgType::Picture);
        // The capability signal and the typed one make 2; text and picture add the warning and
        // make 3.
        QCOMPARE(log.names.size(), 2 + (chat ? 1 : 0));
    }

    // A copy whose envelope names another sender than the one its transport verified is dropped
    // and logged, on the channel and from a peer.
    void aNamedSenderThatIsNotTheVerifiedOneIsDropped_data()
    {
        QTest::addColumn<bool>("peer");
        QTest::newRow("channel") << false;
        QTest::newRow("peer") << true;
    }

    void aNamedSenderThatIsNotTheVerifiedOneIsDropped()
    {
        QFETCH(bool, peer);
        // The envelope names 2002, while the calls below report 3003 as the account the transport
        // verified.
        const QString text = fromTeacher(IMMsgType::WBPage);
        const QString uuid = QJsonDocument::fromJson(text.toUtf8()).object().value("uuid").toString();
        SignalLog log(m_layer);
        MessageCapture logs;
        if (peer)
            m_layer->slot_onMessagePeerReceive(QStringLiteral("3003"), text);
        else
            m_layer->slot_onMessageChannelReceive(kClassId, QStringLiteral("3003"), text);
        QVERIFY(log.names.isEmpty());
        // As with an unverified copy, the uuid must stay unknown; otherwise a mismatched copy that
        // came first would block the genuine one sent below.
        QVERIFY(!m_layer->hasReceivedUuid(uuid));
        QVERIFY(
            logs.contains(QStringLiteral("dropped a message whose named sender is not its verified sender, "
                                         "sender:2002, verified:3003")));
        // The genuine copy still gets through.
        m_layer->slot_onMessageChannelReceive(kClassId, kTeacherUid, text);
        // The capability and the page signal of the genuine copy; the dropped one added nothing.
        QCOMPARE(log.names.size(), 2);
    }

    void textThatIsNotAnEnvelopeEmitsNothingTyped()
    {
        SignalLog log(m_layer);
        // ignoreMessage also demands the message: the test fails if no critical line matches. It
        // has to be set before the call that logs, here and in the tests below.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("parse json error")));
        m_layer->receiveMsg(QStringLiteral("not json at all"));
        QVERIFY(log.names.isEmpty());
    }

    void threeCopiesOfOneMessageAreDispatchedOnce()
    {
        const QString text = fromTeacher(IMMsgType::Text);
        QSignalSpy texts(m_layer, &SendAndReceiveMsg::signal_receiveTextMsg);
        MessageCapture logs;
        // The signalling copy goes first because chat needs a verified sender. Were the MQTT copy
        // first, it would be dropped as unverified and not as repeated, and the count of 2 below
        // would not be reached.
        m_layer->slot_onMessageChannelReceive(kClassId, kTeacherUid, text);
        m_layer->slot_receiveMqttMsg(ReceivedEnvelope::read(text));
        QVariantMap stream;
        // The data-stream event carries the envelope text in a map under this key, so the layer
        // gets it through the same event route as from the engine.
        stream.insert(QStringLiteral("message"), text);
        ZoLiveUtils::instance()->dispatchEvent(QLatin1String(ZoLiveEvent::StreamMessage), KxAny(stream));
        QCOMPARE(texts.count(), 1);
        // One line each for the MQTT and the data-stream copy.
        QCOMPARE(linesContaining(logs, QStringLiteral("already received msg. uuid:")), 2);
    }

    void aWronglyTypedStreamEventIsLoggedAndDropped()
    {
        SignalLog log(m_layer);
        // The event below holds the bare text where a map is expected.
        QTest::ignoreMessage(
            QtCriticalMsg, QRegularExpression(QStringLiteral("payload is not a map: error type")));
        ZoLiveUtils::instance()->dispatchEvent(
            QLatin1String(ZoLiveEvent::StreamMessage), KxAny(fromTeacher(IMMsgType::Text)));
        QVERIFY(log.names.isEmpty());
    }

    void theRememberedUuidsAreBounded()
    {
        // The limit is lowered so that a few messages are enough to push one out.
        m_layer->setReceivedUuidLimit(3);
        const QString first = fromTeacher(IMMsgType::WBDraw);
        m_layer->receiveVerifiedMsg(first, kTeacherUid, ImVerifiedBy::Signalling);
        // The first uuid and these three make four from one sender against a limit of 3, so the
        // oldest has to go.
        for (int i = 0; i < 3; ++i)
            m_layer->receiveVerifiedMsg(
                fromTeacher(IMMsgType::WBDraw), kTeacherUid, ImVerifiedBy::Signalling);
        QVERIFY(!m_layer->hasReceivedUuid(
            QJsonDocument::fromJson(first.toUtf8()).object().value("uuid").toString()));
        // The oldest was forgotten: a late copy of it is dispatched again.
        QSignalSpy pages(m_layer, &SendAndReceiveMsg::signal_receiveDrawMsg);
        m_layer->receiveVerifiedMsg(first, kTeacherUid, ImVerifiedBy::Signalling);
        QCOMPARE(pages.count(), 1);
        // The layer is shared, and later tests, the flood test above all, count on the default.
        m_layer->setReceivedUuidLimit(SendAndReceiveMsg::kDefaultReceivedUuidLimit);
    }

    // The uuids are remembered per sender: however many messages another member sends (of a type
    // nobody handles, verified as itself or named as the teacher), a late copy of the teacher's
    // chat line is still known as a repeat.
    void aFloodFromAnotherSenderLeavesTheTeachersIdsRemembered_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::newRow("verified-member") << true;
        QTest::newRow("unverified-named-teacher") << false;
    }

    void aFloodFromAnotherSenderLeavesTheTeachersIdsRemembered()
    {
        const QString line = fromTeacher(IMMsgType::Text);
        QSignalSpy texts(m_layer, &SendAndReceiveMsg::signal_receiveTextMsg);
        m_layer->slot_onMessageChannelReceive(kClassId, kTeacherUid, line);
        QCOMPARE(texts.count(), 1);
        QFETCH(bool, verified);
        const QString flooder = QStringLiteral("3003");
        // 50 more than the limit: if all senders shared one memory, the teacher's uuid would have
        // been pushed out well before the end.
        for (int i = 0; i < SendAndReceiveMsg::kDefaultReceivedUuidLimit + 50; ++i) {
            EmptyData payload;
            payload.classid = kClassId;
            // The verified flood comes over the channel with 3003 both named and verified. The
            // other comes through receiveMsg, which is given no verified sender, and names the
            // teacher, so it must not use up the teacher's own memory.
            if (verified) {
                m_layer->slot_onMessageChannelReceive(kClassId, flooder,
                    m_layer->buildMsg(payload, static_cast<IMMsgType>(999), flooder).first);
            } else {
                m_layer->receiveMsg(
                    m_layer->buildMsg(payload, static_cast<IMMsgType>(999), kTeacherUid).first);
            }
        }
        m_layer->slot_onMessageChannelReceive(kClassId, kTeacherUid, line);
        // Still 1: the late copy was recognised as a repeat. A forgotten uuid would give 2.
        QCOMPARE(texts.count(), 1);
    }

    void aChannelMessageArrivesOnceAlthoughItTravelsTwoWays()
    {
        ImPeer teacher;
        QVERIFY2(startPeer(teacher, kTeacherUid), qPrintable(teacher.errors()));
        QSignalSpy texts(m_layer, &SendAndReceiveMsg::signal_receiveTextMsg);
        MessageCapture logs;
        teacher.send(ImPeer::command(
            QStringLiteral("msg.text"), {{"content", "good morning"}, {"sender", kTeacherUid}}));
        // The peer's reply carries the uuid of the message it sent as its second argument. That
        // ties the log lines below to this one message.
        const QString uuid = teacher.waitFor(QStringLiteral("reply")).args.at(1).toString();
        // The 36 characters of a uuid with hyphens and without braces.
        QCOMPARE(uuid.size(), 36);
        QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 1, 10000);
        QCOMPARE(texts.first().at(0).value<ImMsgInfo>().uid, kTeacherUid);
        QCOMPARE(texts.first().at(1).value<TextMessage>().content, QStringLiteral("good morning"));
        // The other copy arrives and is dropped: as repeated when the signalling copy came first, as
        // unverified (waiting for the signalling copy) when the MQTT copy did.
        QTRY_COMPARE_WITH_TIMEOUT(linesContaining(logs, QStringLiteral("already received msg. uuid:") + uuid)
                + linesContaining(logs, QStringLiteral("not obeyed, sender:2002, uuid:") + uuid),
            1, 10000);
        // Checked again now that the second copy has been dealt with; the count of 1 above could
        // have been read before it arrived.
        QCOMPARE(texts.count(), 1);
    }

    void aChannelSendReachesTheOthersOnceAndLoopsBackAsOwn()
    {
        useLiveEngine();
        ImPeer teacher;
        QVERIFY2(startPeer(teacher, kTeacherUid), qPrintable(teacher.errors()));
        MessageCapture logs;
        TextMessage text;
        text.classid = kClassId;
        text.content = QStringLiteral("hello teacher");
        // Without a target uid the message goes to the whole channel. The returned uuid is the one
        // carried by the copies.
        const QString uuid = m_layer->sendMsg(text, IMMsgType::Text, kOwnUid);
        QCOMPARE(uuid.size(), 36);
        const ImPeer::Event received = teacher.waitFor(QStringLiteral("msg.text"));
        QCOMPARE(received.args.at(0).toString(), kOwnUid);
        QCOMPARE(received.args.at(1).toString(), QStringLiteral("hello teacher"));
        // The data stream went to the first other member, with the same text and uuid.
        QCOMPARE(m_stream->sent.size(), 1);
        QCOMPARE(m_stream->sent.first().targetUid, kTeacherUid);
        QCOMPARE(m_stream->sent.first().uuid, uuid);
        QVERIFY(m_stream->sent.first().message.contains(uuid));
        // Our own copies (MQTT echo, loop-back stream) are dropped here.
        QTRY_VERIFY_WITH_TIMEOUT(
            linesContaining(logs, QStringLiteral("The msg that received is from current user.")) >= 2, 5000);
        // A later marker proves the teacher got the first message only once.
        text.content = QStringLiteral("marker");
        m_layer->sendMsg(text, IMMsgType::Text, kOwnUid);
        // waitFor gives back an event with an empty name when none matches in time, so a name that
        // is not empty means the marker came. The condition is needed because the first text has
        // the same event name.
        QVERIFY(!teacher
                     .waitFor(QStringLiteral("msg.text"), 10000,
                         [](const ImPeer::Event& event) {
                             return event.args.at(1).toString() == QLatin1String("marker");
                         })
                     .name.isEmpty());
        // The first text and the marker. A second copy of the first text would make 3.
        QCOMPARE(teacher.events(QStringLiteral("msg.text")).size(), 2);
    }

    void aChannelSendWithoutALiveEngineStillGoesOut()
    {
        // Holds because cleanup() detached the engine after the test before.
        QVERIFY(!ZoStrovaMgr::instance()->engine());
        ImPeer teacher;
        QVERIFY2(startPeer(teacher, kTeacherUid), qPrintable(teacher.errors()));
        MessageCapture logs;
        TextMessage text;
        text.content = QStringLiteral("outside a lesson engine");
        m_layer->sendMsg(text, IMMsgType::Text, kOwnUid);
        // The peer can have it only from the remaining transports, since there is no engine to
        // carry a data-stream copy.
        QCOMPARE(teacher.waitFor(QStringLiteral("msg.text")).args.at(1).toString(), text.content);
        QVERIFY(logs.contains(QStringLiteral("the data-stream copy is skipped")));
    }

    void aPeerSendReachesOnlyItsTargetOnEveryTransport()
    {
        useLiveEngine();
        ImPeer target;
        ImPeer bystander;
        QVERIFY2(startPeer(target, QStringLiteral("3003")), qPrintable(target.errors()));
        QVERIFY2(startPeer(bystander, QStringLiteral("4004")), qPrintable(bystander.errors()));
        FunctionControl control;
        control.classid = kClassId;
        control.uid = QStringLiteral("3003");
        control.type = 2;
        control.enabled = 1;
        // The fourth argument makes this a send to one member instead of the channel.
        m_layer->sendMsg(control, IMMsgType::FunctionControl, kOwnUid, QStringLiteral("3003"));
        const ImPeer::Event received = target.waitFor(QStringLiteral("msg.functionControl"));
        QCOMPARE(received.args.at(0).toString(), kOwnUid);
        QCOMPARE(received.args.at(1).toString(), QStringLiteral("3003"));
        QCOMPARE(m_stream->sent.size(), 1);
        // The data-stream copy follows the given target; a channel send would have chosen the
        // first other member, the teacher.
        QCOMPARE(m_stream->sent.first().targetUid, QStringLiteral("3003"));
        // A channel message sent after the one under test. Once the bystander has it, a missing
        // functionControl event means it was not delivered there, and not just that the test
        // looked too early.
        TextMessage marker;
        marker.content = QStringLiteral("marker");
        m_layer->sendMsg(marker, IMMsgType::Text, kOwnUid);
        QVERIFY(!bystander.waitFor(QStringLiteral("msg.text")).name.isEmpty());
        QVERIFY(!target.waitFor(QStringLiteral("msg.text")).name.isEmpty());
        QVERIFY(bystander.events(QStringLiteral("msg.functionControl")).isEmpty());
        QCOMPARE(target.events(QStringLiteral("msg.functionControl")).size(), 1);
    }

    void theServerFormGoesOnlyToTheServerTopic()
    {
        RawMqtt watcher;
        QVERIFY(watcher.connect(m_broker.uri(), QStringLiteral("watcher-server-form")));
        // The MQTT wildcard for all topics, except those that begin with a dollar sign, so a copy
        // published on a lesson or peer topic would be seen as well.
        QVERIFY(watcher.subscribe(QStringLiteral("#")));
        // The engine is attached so that an empty data stream at the end shows the layer's choice
        // and not the lack of an engine.
        useLiveEngine();
        QSignalSpy signalling(m_agora, &AgoraIMSdk::signal_onMessageSendSuccess);
        HelpdeskTeacherEntiry report;
        report.classid = kClassId;
        const int token = m_layer->sendToMqttServer(report, IMMsgType::Helpdesk, kOwnUid);
        // A positive token means the client took the message; the last test shows the refused
        // case, -1.
        QVERIFY(token > 0);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.messages().size(), 1, 5000);
        QCOMPARE(watcher.messages().first().topic, MqttImSdk::serverTopic());
        // Gives a stray second publication time to arrive before the count is taken again.
        QTest::qWait(200);
        QCOMPARE(watcher.messages().size(), 1);
        QVERIFY(m_stream->sent.isEmpty());
        QVERIFY(signalling.isEmpty());
    }

    // The layer follows the lesson handed to it. Leaving it forgets the deliveries, the remembered
    // uuids and the rate buckets: the next lesson starts with nothing of the one before.
    void aLessonLeftLeavesNothingToTheNext()
    {
        const QString nextClassId = QStringLiteral("7002");
        // Runs on each way out, also when a failed check returns early. Later tests use the same
        // layer and user list, so the lesson set here must not stay.
        const auto restore = qScopeGuard([this] {
            m_layer->endLesson();
            UserList::instance()->setClassId(kClassId);
        });
        // LessonContext is handed the user list and no lesson id, so the id goes into the list
        // first.
        const auto lesson = [](const QString& classId) {
            UserList::instance()->setClassId(classId);
            return std::make_shared<const LessonContext>(kOwnUid, false, UserList::instance());
        };
        m_layer->setLesson(lesson(kClassId));
        QSignalSpy pages(m_layer, &SendAndReceiveMsg::signal_receiveTurnToPageMsg);
        QSignalSpy delivered(m_layer, &SendAndReceiveMsg::signal_messageDelivered);
        QSignalSpy confirmed(m_agora, &AgoraIMSdk::signal_onMessageSendSuccess);
        const QString order = fromTeacher(IMMsgType::WBPage);
        m_layer->receiveVerifiedMsg(order, kTeacherUid, ImVerifiedBy::Signalling);
        QCOMPARE(pages.count(), 1);
        // A message the signalling layer refused is kept there for a resend.
        QSignalSpy refused(m_layer, &SendAndReceiveMsg::signal_onMessageSendError);
        // 70 * 1024 is 71680 characters. It is sent straight through the signalling client, so the
        // layer is involved only when the error is reported.
        const QString refusedId = m_agora->sendChannelMsg(QString(70 * 1024, QLatin1Char('x')));
        QVERIFY(!refusedId.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty(), 10000);
        AgoraMsgRecord record;
        QVERIFY(m_agora->getSentMsg(refusedId, record));
        // A line followed for its delivery; no report is handled before the lesson ends.
        TextMessage line;
        line.content = QStringLiteral("followed");
        const QString deliveryId = m_layer->sendMsgForDelivery(line, IMMsgType::Text, kOwnUid);
        QVERIFY(m_layer->deliveries().isFollowed(deliveryId));
        // Together with the checks on the record and the delivery above, this shows there is
        // something to forget; without it the zeros after endLesson() would prove nothing.
        QVERIFY(m_layer->receivedUuidCount() > 0);
        QVERIFY(m_layer->rateLimit().senderCount() > 0);

        m_layer->endLesson();
        QVERIFY(!m_agora->getSentMsg(refusedId, record));
        QVERIFY(!m_layer->lesson());
        QCOMPARE(m_layer->deliveries().count(), 0);
        QCOMPARE(m_layer->receivedUuidCount(), 0);
        QCOMPARE(m_layer->rateLimit().senderCount(), 0);
        // The transports' reports on the left lesson's line settle nothing. The signalling report
        // reaches the layer queued from the signalling thread, posted before the spy hears it.
        const auto confirmedLine = [&confirmed, &deliveryId] {
            // Looks for this line's id among all the reports, since the spy has been listening
            // since the start of the test and may hold reports of other messages.
            return std::any_of(
                confirmed.cbegin(), confirmed.cend(), [&deliveryId](const QList<QVariant>& report) {
                    return report.at(0).toString() == deliveryId;
                });
        };
        QTRY_VERIFY_WITH_TIMEOUT(confirmedLine(), 10000);
        // Lets the layer handle the report already queued for it. Without this turn of the event
        // loop, delivered would be empty whether or not the layer ignores the report.
        QCoreApplication::processEvents();
        QCOMPARE(delivered.count(), 0);

        m_layer->setLesson(lesson(nextClassId));
        QCOMPARE(m_layer->lesson()->classId(), nextClassId);
        // The left lesson's messages are another lesson's now.
        m_layer->receiveVerifiedMsg(order, kTeacherUid, ImVerifiedBy::Signalling);
        // The order still names lesson 7001 while the layer is now in 7002, so it is dropped and
        // the count stays where it was.
        QCOMPARE(pages.count(), 1);
        // Its uuid is no repeat in the next one.
        const QString again = withFields(order, {{"classId", nextClassId}});
        m_layer->receiveVerifiedMsg(again, kTeacherUid, ImVerifiedBy::Signalling);
        // Same uuid, but now naming 7002: accepted, because the memory of 7001 was emptied when
        // that lesson ended.
        QCOMPARE(pages.count(), 2);
        // Only the accepted copy is remembered; the one dropped for its lesson left nothing.
        QCOMPARE(m_layer->receivedUuidCount(), 1);
    }

    void aSignallingReportKeepsOrDropsTheRecord()
    {
        TextMessage text;
        text.content = QStringLiteral("tracked");
        QSignalSpy sent(m_agora, &AgoraIMSdk::signal_onMessageSendSuccess);
        m_layer->sendMsg(text, IMMsgType::Text, kOwnUid);
        QTRY_VERIFY_WITH_TIMEOUT(!sent.isEmpty(), 10000);
        // The first argument of the report is the id under which the signalling client keeps the
        // sent message.
        const QString msgId = sent.first().at(0).toString();
        AgoraMsgRecord record;
        // The spy hears the report on the signalling thread; the layer, on the GUI thread, a moment
        // later: it removes the record then.
        QTRY_VERIFY_WITH_TIMEOUT(!m_agora->getSentMsg(msgId, record), 5000);

        // From here to the end nothing runs the event loop, so a success report for this message
        // cannot reach the layer and remove the record before it is checked.
        const QString failingId = m_agora->sendChannelMsg(QStringLiteral("will be reported failed"));
        QSignalSpy failed(m_layer, &SendAndReceiveMsg::signal_onMessageSendError);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("send msg failed")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("sig_message_send_failure")));
        // The failure is reported by calling the slot directly, which makes it certain and
        // immediate.
        m_layer->slot_onMessageSendError(failingId, 403);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), failingId);
        // After a failure the record must remain with its content, because that is what a resend
        // works from; after a success, as above, it is removed.
        QVERIFY(m_agora->getSentMsg(failingId, record));
        QCOMPARE(record.content, QStringLiteral("will be reported failed"));
    }

    void theServerFormRefusedWhileDisconnectedReturnsMinusOne()
    {
        QSignalSpy loggedOut(m_mqtt, &MqttImSdk::signal_logoutSuccess);
        // The client stays logged out after this, so a test that needs MQTT has to be declared
        // above this one.
        m_mqtt->logout();
        QVERIFY(loggedOut.wait(10000));
        HelpdeskTeacherEntiry report;
        QTest::ignoreMessage(
            QtCriticalMsg, QRegularExpression(QStringLiteral("MQTTAsync_sendMessage error")));
        // The refusal comes back from the call itself, as -1 in place of a token, along with the
        // critical line expected above.
        QCOMPARE(m_layer->sendToMqttServer(report, IMMsgType::Helpdesk, kOwnUid), -1);
    }
};

// Starts a QCoreApplication, so the run needs no display. The moc include has to follow the two
// Q_OBJECT classes, as their meta-object code is compiled in this same unit.
QTEST_GUILESS_MAIN(TestSendAndReceiveMsg)
#include "test_sendandreceivemsg.moc"
