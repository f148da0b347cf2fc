#include "biz/httpapi/baseapis.h"
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/appcontext.h"
#include "mgr/message/memberordercheck.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/zodevicemgr.h"
#include "platform/terminationsignals.h"
#include "session/classroomtime.h"
#include "standin-server/standinapi.h"
#include "support/classroomfixture.h"
#include "support/lessontransports.h"
#include "support/messagecapture.h"
#include "support/rawmqtt.h"
#include "support/signedinstudent.h"
#include "support/standinclient.h"
#include "utility/startupconfig.h"
#include "utility/timeutil.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "utility/widget/promptmessagewidget.h"
#include "widget/apptermination.h"
#include "widget/classroompresence.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QtTest>
#include <csignal>

namespace {
const QString kClassId = QStringLiteral("9001");
const QString kNextClassId = QStringLiteral("9002"); // the lesson that follows (continuous class)
const QString kOwnUid = QStringLiteral("10001");
const QString kOtherUid = QStringLiteral("10002");
const QString kTeacherUid = QStringLiteral("20001");
const QString kSigKey = QStringLiteral("signalling-key-10001");

QJsonObject objectOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The index of the first line containing part, -1 when none.
int lineOf(const QStringList& lines, const QString& part)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(part))
            return i;
    }
    return -1;
}
} // namespace

// The classroom window of the student build with recording mode pages, engine and join sound, its
// messages going over a real broker (watched by a plain MQTT client) and its API calls to the
// stand-in.
class TestClassroom : public QObject
{
    Q_OBJECT
private:
    SignedInStudent m_student;
    StandInApi m_api;
    QVector<QUrl> m_opened; // pages handed to the desktop
    RawMqtt m_watch;
    SendAndReceiveMsg* m_layer = nullptr;

    // Messages of this type seen on the broker so far.
    QVector<RawMqtt::Message> seen(IMMsgType type) const
    {
        QVector<RawMqtt::Message> found;
        for (const RawMqtt::Message& message : m_watch.messages()) {
            if (objectOf(message.text).value("type").toInt() == static_cast<int>(type))
                found << message;
        }
        return found;
    }

    // A message from sender as it comes over the broker to this client (class topic, or this
    // client's own peer topic when toMe).
    template <typename T> void deliver(const T& payload, IMMsgType type, const QString& sender, bool toMe)
    {
        const QString text = m_layer->buildMsg(payload, type, sender).first;
        const QString topic = toMe ? Singleton<MqttImSdk>::instance()->p2pTopic(kOwnUid)
                                   : Singleton<MqttImSdk>::instance()->classTopic();
        QVERIFY(m_watch.publish(topic, text));
        // The MQTT copy names no verified sender; orders wait for the signalling copy, which binds
        // the message to its sender's account.
        if (SendAndReceiveMsg::needsVerifiedSender(static_cast<int>(type))) {
            if (toMe)
                m_layer->slot_onMessagePeerReceive(sender, text);
            else
                m_layer->slot_onMessageChannelReceive(kClassId, sender, text);
        }
    }

    std::unique_ptr<WidgetClassRoom> startedRoom(
        ClassroomRecord* record, const QString& classId = kClassId, qint64 beginOffsetSecs = -300)
    {
        auto room = std::make_unique<WidgetClassRoom>(ClassroomFixture::services(record), nullptr);
        room->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
        UserList::instance()->setClassId(classId);
        room->startClass(
            ClassroomFixture::lesson(classId, kTeacherUid, {kOtherUid, kOwnUid}, beginOffsetSecs), false);
        return room;
    }

public slots:
    void openUrl(const QUrl& url) { m_opened.append(url); }

private slots:
    void initTestCase()
    {
        QVERIFY(StandInClient::start(m_api));
        m_student.broker().addUser(MqttImSdk::userNameFor(kOwnUid), QStringLiteral("session"));
        m_student.broker().addUser(kOwnUid, kSigKey);
        QString error;
        QVERIFY2(m_student.start(kOwnUid, kClassId, &error), qPrintable(error));
        m_layer = Singleton<SendAndReceiveMsg>::instance();
        LessonTransports transports(kClassId, kOwnUid);
        QVERIFY2(transports.enter(LessonTransports::Mqtt, 15000), qPrintable(transports.error()));
        QVERIFY(m_watch.connect(m_student.broker().uri(), QStringLiteral("classroom-watch")));
        QVERIFY(m_watch.subscribe(QStringLiteral("tp/#")));
    }

    void init() { m_watch.clear(); }

    void cleanupTestCase() { Singleton<MqttImSdk>::instance()->destory(); }

    void startUpShowsTheClassPageOnce()
    {
        ClassroomRecord record;
        auto room = startedRoom(&record);
        QCOMPARE(
            record.events, QStringList({"ClassMode:init", "ClassMode:enter(null)", "ClassMode:start 9001"}));
        QVERIFY(room->currentMode() == room->classPage());
        QVERIFY(room->isInClass());
        // One lesson context, made at the start: the member list's lesson and the own member.
        QVERIFY(room->lesson());
        QCOMPARE(room->lesson()->classId(), kClassId);
        QCOMPARE(room->lesson()->ownUid(), kOwnUid);
        QVERIFY(!room->lesson()->ownIsTeacher());
        QCOMPARE(room->lesson()->teacherUid(), kTeacherUid);
        QCOMPARE(room->getClassId(), kClassId);
        // Member list: teacher, the own student, then the others in lesson order.
        UserList* members = UserList::instance();
        QCOMPARE(members->getUserCount(), 3);
        QCOMPARE(members->getUserInfoByIdx(0).uid, kTeacherUid);
        QCOMPARE(members->getUserInfoByIdx(1).uid, kOwnUid);
        QCOMPARE(members->getCurUserIdx(), 1);
        QCOMPARE(members->getUserInfoByIdx(2).uid, kOtherUid);
    }

    void switchingHandsTheTileListOver()
    {
        ClassroomRecord record;
        auto room = startedRoom(&record);
        record.events.clear();
        SignalQueueMgr* hub = Singleton<SignalQueueMgr>::instance();
        hub->signalSwitchMode(WidgetClassMode::FullMode);
        QCOMPARE(record.events, QStringList({"ClassMode:leave", "FullMode:enter(ClassMode)"}));
        QCOMPARE(room->currentMode()->getModeType(), int(WidgetClassMode::FullMode));
        hub->signalSwitchMode(WidgetClassMode::FullMode); // shown already: nothing
        hub->signalSwitchMode(WidgetClassMode::PrizeMode);
        QCOMPARE(record.events,
            QStringList({"ClassMode:leave", "FullMode:enter(ClassMode)", "FullMode:leave",
                "PrizeMode:enter(FullMode)"}));
        MessageCapture logs;
        hub->signalSwitchMode(7);
        QVERIFY(logs.contains(QStringLiteral("Can not find modeType(7)'s mode object.)")));
        QCOMPARE(room->currentMode()->getModeType(), int(WidgetClassMode::PrizeMode));
        // The student switches only its own window.
        QTest::qWait(200);
        QVERIFY(seen(IMMsgType::ClassMode).isEmpty());
    }

    void missingPageIsLeftOut()
    {
        ClassroomRecord record;
        MessageCapture logs;
        auto room = std::make_unique<WidgetClassRoom>(ClassroomFixture::services(&record, false), nullptr);
        room->setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(logs.contains(QStringLiteral("you attempt to add a NULL obj!")));
        QCOMPARE(room->classModes().size(), 2);
        Singleton<SignalQueueMgr>::instance()->signalSwitchMode(WidgetClassMode::PrizeMode);
        QVERIFY(logs.contains(QStringLiteral("Can not find modeType(1)'s mode object.)")));
        QVERIFY(room->currentMode() == room->classPage());
    }

    void modeMessagesOnlyFromTheTeacher()
    {
        ClassroomRecord record;
        auto room = startedRoom(&record);
        ClassModelControl control;
        control.type = WidgetClassMode::FullMode;
        control.classid = kClassId;
        deliver(control, IMMsgType::ClassMode, kOtherUid, false);
        QTest::qWait(300);
        QVERIFY(room->currentMode() == room->classPage());
        deliver(control, IMMsgType::ClassMode, kTeacherUid, false);
        QTRY_COMPARE_WITH_TIMEOUT(room->currentMode()->getModeType(), int(WidgetClassMode::FullMode), 5000);
    }

    void closingShutsDownInOrder()
    {
        ClassroomRecord record;
        WidgetClassRoom* room = new WidgetClassRoom(ClassroomFixture::services(&record), nullptr);
        QPointer<WidgetClassRoom> alive(room);
        UserList::instance()->setClassId(kClassId);
        room->startClass(ClassroomFixture::lesson(kClassId, kTeacherUid, {kOwnUid}, -300), false);
        record.events.clear();
        QSignalSpy closed(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_classroom_close);
        connect(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_classroom_close, room,
            [&record] { record.add(QStringLiteral("hub:close")); });
        connect(room, &WidgetClassRoom::onWidgetClassRoomClosed,
            [&record] { record.add(QStringLiteral("closed")); });
        MessageCapture logs;

        room->close();

        QCOMPARE(record.events.mid(0, 4),
            QStringList(
                {"engine:leaveChannel", "ClassMode:destroy", "PrizeMode:destroy", "FullMode:destroy"}));
        QVERIFY(record.events.at(4).startsWith(QStringLiteral("engine:logFile agora_")));
        QCOMPARE(record.events.mid(5), QStringList({"hub:close", "closed"}));
        // The exit message goes out before the channel is left.
        const QStringList lines = logs.messages();
        const int exitSent = lineOf(lines, QStringLiteral("send EnterOrLeaveClassProtocol"));
        QVERIFY(exitSent >= 0);
        QVERIFY(exitSent < lineOf(lines, QStringLiteral("recorded: engine:leaveChannel")));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().at(0).toString(), kClassId);
        QCOMPARE(closed.first().at(1).toBool(), false);
        QVERIFY(!Singleton<AppContext>::instance()->getIsInClass());
        // The window lets go of the lesson once it has been shut down.
        QVERIFY(alive && !alive->lesson());
        QVERIFY(alive->getClassId().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(seen(IMMsgType::ExitClass).size(), 1, 5000);
        QCOMPARE(objectOf(seen(IMMsgType::ExitClass).first().text).value("sender").toString(), kOwnUid);
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000); // it deletes itself
    }

    void leavePromptDismissedKeepsTheLessonYesLeaves()
    {
        ClassroomRecord record;
        WidgetClassRoom* room = new WidgetClassRoom(ClassroomFixture::services(&record), nullptr);
        QPointer<WidgetClassRoom> alive(room);
        UserList::instance()->setClassId(kClassId);
        room->startClass(ClassroomFixture::lesson(kClassId, kTeacherUid, {kOwnUid}, -300), false);
        QSignalSpy leaving(room, &WidgetClassRoom::signal_close);
        // Dismissed from outside (as a continuous class does): counts as "No".
        QTimer::singleShot(0, room, [room] { room->closeQuitMessageBox(); });
        room->slot_closeWidget();
        QVERIFY(alive);
        QVERIFY(room->isStarted());
        QCOMPARE(leaving.count(), 0);
        // Yes, five minutes into the lesson: no review offer, the window closes.
        QTimer::singleShot(0, room, [room] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->button(QMessageBox::Yes)->click();
        });
        room->slot_closeWidget();
        QCOMPARE(leaving.count(), 1);
        QVERIFY(record.events.contains(QStringLiteral("engine:leaveChannel")));
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000);
    }

    // The review offered on leaving opens a page that carries the sign-in token: the page opener
    // sends it only to an origin the configuration names, never to the built-in plain-http default.
    void theReviewTokenGoesOnlyToAConfiguredOrigin_data()
    {
        QTest::addColumn<bool>("webOriginConfigured");
        QTest::newRow("configured-origin") << true;
        QTest::newRow("built-in-plain-http") << false;
    }

    void theReviewTokenGoesOnlyToAConfiguredOrigin()
    {
        QFETCH(bool, webOriginConfigured);
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        if (!webOriginConfigured) {
            qunsetenv(StartupConfig::environmentName(QStringLiteral("server/main_web_origin"))
                          .toLatin1()
                          .constData());
            BaseApis::reloadConfiguration();
        }
        const int tokensBefore = m_api.callsTo(QStringLiteral("/PcStudents/fastLandToken")).size();
        ClassroomRecord record;
        auto* room = new WidgetClassRoom(ClassroomFixture::services(&record), nullptr);
        QPointer<WidgetClassRoom> alive(room);
        UserList::instance()->setClassId(kClassId);
        // Twenty minutes into the lesson: leaving offers the review.
        room->startClass(ClassroomFixture::lesson(kClassId, kTeacherUid, {kOwnUid}, -1200), false);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_api.callsTo(QStringLiteral("/PcStudents/fastLandToken")).size() > tokensBefore, 5000);
        m_opened.clear();
        MessageCapture logs;
        // "Yes" to leaving, then the review button.
        int clicks = 0;
        QTimer clicker;
        connect(&clicker, &QTimer::timeout, [&clicks] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (clicks == 0 && box->button(QMessageBox::Yes)) {
                ++clicks;
                box->button(QMessageBox::Yes)->click();
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                if (clicks == 1
                    && button->text()
                        == Translatelanguage::instance()->getText(QStringLiteral("webReview"))) {
                    ++clicks;
                    button->click();
                }
            }
        });
        clicker.start(50);
        room->slot_closeWidget();
        clicker.stop();
        QCOMPARE(clicks, 2);
        if (webOriginConfigured) {
            QCOMPARE(m_opened.size(), 1);
            QVERIFY2(m_opened.first().toString().startsWith(m_api.origin() + QLatin1Char('/')),
                qPrintable(m_opened.first().host()));
        } else {
            QVERIFY(m_opened.isEmpty());
            QVERIFY(logs.contains(QStringLiteral("open review page refused")));
            StandInClient::pointAt(m_api.origin());
        }
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000);
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void engineLogHandOver()
    {
        QTemporaryDir engineDir;
        QTemporaryDir logDir;
        QFile engineLog(engineDir.filePath(QStringLiteral("video_1.log")));
        QVERIFY(engineLog.open(QIODevice::WriteOnly));
        engineLog.write("engine lines\n");
        engineLog.close();
        ClassroomRecord record;
        // The folder as an engine may report it, without a trailing separator.
        RecordingEngine engine(&record, engineDir.path(), QStringLiteral("video_1.log"));
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1767225600123LL);

        const LiveEngineLogCopy result = LiveEngineLogCopy::run(engine, logDir.path(), now);

        QVERIFY(result.copied);
        QCOMPARE(result.copy, logDir.filePath(QStringLiteral("norvale_video_1.log")));
        QVERIFY(QFile::exists(result.copy));
        const QString expected
            = QStringLiteral("agora_%1_1767225600123.log").arg(now.toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(result.newFileName, expected);
        QCOMPARE(engine.logDir(), logDir.path());
        QCOMPARE(engine.logFileName(), expected);
        // A second hand-over of the same name does not overwrite the copy; the engine still moves on.
        RecordingEngine again(&record, engineDir.path(), QStringLiteral("video_1.log"));
        QVERIFY(!LiveEngineLogCopy::run(again, logDir.path(), now.addSecs(1)).copied);
        QCOMPARE(again.logDir(), logDir.path());
    }

    void thresholds_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("student");
        QTest::addColumn<bool>("commented");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("expected");
        // remind: seconds to the begin time
        QTest::newRow("remind-61s-before") << "remind" << 61LL << true << false << 1 << true;
        QTest::newRow("remind-60s-before") << "remind" << 60LL << true << false << 1 << false;
        // over: seconds to the begin time of a 45-minute lesson
        QTest::newRow("over-past-end") << "over" << -2701LL << true << false << 0 << true;
        QTest::newRow("over-at-end") << "over" << -2700LL << true << false << 0 << false;
        QTest::newRow("over-status-1") << "over" << -9999LL << true << false << 1 << false;
        // review: seconds since the begin time
        QTest::newRow("review-901s") << "review" << 901LL << true << false << 1 << true;
        QTest::newRow("review-900s") << "review" << 900LL << true << false << 1 << false;
        QTest::newRow("review-teacher") << "review" << 5000LL << false << false << 1 << false;
        QTest::newRow("review-commented") << "review" << 5000LL << true << true << 1 << false;
    }

    void thresholds()
    {
        QFETCH(QString, rule);
        QFETCH(qint64, seconds);
        QFETCH(bool, student);
        QFETCH(bool, commented);
        QFETCH(int, status);
        QFETCH(bool, expected);
        // Server time from a fixed client clock and offset: (ms + offset) / 1000.
        const qint64 begin = 1767225600;
        ClassroomTime time([] { return 1767225600LL * 1000 - 2500; });
        const qint64 offsetMs = 2500;
        QCOMPARE(time.serverNowSecs(offsetMs), begin);
        bool result = false;
        if (rule == QLatin1String("remind"))
            result = ClassroomTime::shouldRemindStart(begin + seconds, time.serverNowSecs(offsetMs));
        else if (rule == QLatin1String("over"))
            result
                = ClassroomTime::isClassOver(status, begin + seconds, 45 * 60, time.serverNowSecs(offsetMs));
        else
            result = ClassroomTime::shouldOfferReview(
                student, commented, time.serverNowSecs(offsetMs) - (begin - seconds));
        QCOMPARE(result, expected);
    }

    void firstJoinAnnouncesOnceARepeatDoesNothing()
    {
        ClassroomRecord record;
        auto room = startedRoom(&record);
        record.events.clear();
        ZoLiveUtils* live = ZoLiveUtils::instance();

        live->dispatchEvent(QStringLiteral("ZOLIVE_USER_JOIN"), KxAny(kTeacherUid));

        QCOMPARE(record.sounds.size(), 1);
        QCOMPARE(record.sounds.first().first, ClassroomPresence::getSoundEffectFile());
        QVERIFY(record.sounds.first().second >= 0 && record.sounds.first().second <= 100);
        QVERIFY(UserList::instance()->getIsInChannel(kTeacherUid));
        QCOMPARE(record.events,
            QStringList({QStringLiteral("sound %1").arg(record.sounds.first().second),
                QStringLiteral("ClassMode:joined ") + kTeacherUid}));
        QTRY_COMPARE_WITH_TIMEOUT(seen(IMMsgType::EnterClass).size(), 1, 5000);
        const QJsonObject enter = objectOf(seen(IMMsgType::EnterClass).first().text);
        QCOMPARE(enter.value("sender").toString(), kOwnUid);
        QCOMPARE(enter.value("data").toObject().value("classid").toString(), kClassId);
        QCOMPARE(enter.value("data").toObject().value("source").toString(), QStringLiteral("15"));

        // The same member again, by the engine or by its own EnterClass: nothing more.
        live->dispatchEvent(QStringLiteral("ZOLIVE_USER_JOIN"), KxAny(kTeacherUid));
        deliver(
            ProtocolEnterOrLeaveClass::forThisClient(kClassId, 1), IMMsgType::EnterClass, kTeacherUid, false);
        QTest::qWait(400);
        QCOMPARE(record.sounds.size(), 1);
        QCOMPARE(record.events.size(), 2);
        QCOMPARE(seen(IMMsgType::EnterClass).size(), 2); // the teacher's own, and ours once
        QCOMPARE(room->currentMode(), room->classPage());
    }

    // The teacher's next-lesson button closes the lesson's window and opens the next lesson's with
    // the same members. The closed window waits for its deletion until the event loop comes round
    // (longer while a dialog runs a loop of its own); meanwhile it hears nothing of the lesson, so
    // the member who comes into the next lesson is marked on the next window's page, not swallowed
    // by the closed one.
    void aClosedWindowLeavesTheNextLessonsMembersToTheNextWindow()
    {
        ClassroomRecord closedRecord;
        auto* closed = new WidgetClassRoom(ClassroomFixture::services(&closedRecord), nullptr);
        QPointer<WidgetClassRoom> closedAlive(closed);
        UserList::instance()->setClassId(kClassId);
        closed->startClass(ClassroomFixture::lesson(kClassId, kTeacherUid, {kOwnUid}, -300), false);
        closed->close();
        QVERIFY(closedAlive);
        closedRecord.events.clear();
        closedRecord.sounds.clear();

        ClassroomRecord record;
        auto next = startedRoom(&record, kNextClassId);
        record.events.clear();
        ZoLiveUtils::instance()->dispatchEvent(QStringLiteral("ZOLIVE_USER_JOIN"), KxAny(kTeacherUid));
        ImMsgInfo fromOther;
        fromOther.uid = kOtherUid;
        const ProtocolEnterOrLeaveClass entered = ProtocolEnterOrLeaveClass::forThisClient(kNextClassId, 1);
        emit m_layer->signal_receiveEnterClass(fromOther, entered);

        QVERIFY2(closedRecord.events.isEmpty(), qPrintable(closedRecord.events.join(", ")));
        QVERIFY(closedRecord.sounds.isEmpty());
        QVERIFY2(record.events.contains(QStringLiteral("ClassMode:joined ") + kTeacherUid),
            qPrintable(record.events.join(", ")));
        QVERIFY(record.events.contains(QStringLiteral("ClassMode:joined ") + kOtherUid));
        QCOMPARE(record.sounds.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(closedAlive.isNull(), 5000);
    }

    // The classroom window hands its lesson to the message layer and ends it there when it closes:
    // what the layer remembered of one lesson (uuids, rate buckets, deliveries) is gone in the next.
    void theMessageLayerFollowsTheWindowsLesson()
    {
        ClassroomRecord firstRecord;
        auto first = startedRoom(&firstRecord, kClassId);
        QVERIFY(first->lesson());
        QCOMPARE(m_layer->lesson(), first->lesson().get());
        EmptyData payload;
        payload.classid = kClassId;
        // A type no row of the dispatch table names: remembered, handed to nobody.
        const QString text = m_layer->buildMsg(payload, static_cast<IMMsgType>(999), kTeacherUid).first;
        const QString uuid = QJsonDocument::fromJson(text.toUtf8()).object().value("uuid").toString();
        m_layer->slot_onMessageChannelReceive(kClassId, kTeacherUid, text);
        QVERIFY(m_layer->hasReceivedUuid(uuid));
        QVERIFY(m_layer->rateLimit().senderCount() > 0);

        first->close();
        QVERIFY(!m_layer->lesson());
        QCOMPARE(m_layer->receivedUuidCount(), 0);
        QCOMPARE(m_layer->rateLimit().senderCount(), 0);
        QCOMPARE(m_layer->deliveries().count(), 0);

        ClassroomRecord nextRecord;
        auto next = startedRoom(&nextRecord, kNextClassId);
        QCOMPARE(m_layer->lesson(), next->lesson().get());
        QJsonObject again = QJsonDocument::fromJson(text.toUtf8()).object();
        again.insert(QStringLiteral("classId"), kNextClassId);
        m_layer->slot_onMessageChannelReceive(kNextClassId, kTeacherUid,
            QString::fromUtf8(QJsonDocument(again).toJson(QJsonDocument::Compact)));
        QVERIFY(m_layer->hasReceivedUuid(uuid));
        next->close();
    }

    // The next lesson of a continuous class begins later: its start time is told in the program's
    // own prompt over the classroom, and the lesson starts without waiting for anyone to close a
    // box (a box's event loop would hold the closed lesson's window alive).
    void aLaterLessonsStartIsToldWithoutWaiting()
    {
        bool waited = false;
        // Should the start run a dialog's event loop, the dialog is closed here and the wait noted.
        QTimer::singleShot(0, [&waited] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                waited = true;
                modal->close();
            }
        });
        ClassroomRecord record;
        auto room = startedRoom(&record, kNextClassId, 40 * 60);
        QVERIFY2(!waited, "the lesson's start waited for a dialog");
        const qint64 begin = Singleton<AppContext>::instance()->getClassBeginTime();
        const QString expected = Translatelanguage::instance()
                                     ->getText(QStringLiteral("classStart"))
                                     .arg(TimeUtil::formatTime(QStringLiteral("hh:mm:ss"), uint(begin)));
        const promptMessageWidget* prompt = room->findChild<promptMessageWidget*>();
        QVERIFY(prompt);
        QCOMPARE(prompt->text(), expected);
        QVERIFY(prompt->isVisible());
        QTest::qWait(50);
        QVERIFY(!waited);
        // The window takes its final size after the start (maximised, or as the desktop places it):
        // the prompt stays in its middle.
        room->resize(room->width() + 342, room->height() + 70);
        QTRY_VERIFY_WITH_TIMEOUT(
            (prompt->geometry().center() - room->rect().center()).manhattanLength() <= 2, 2000);
    }

    void enterAndExitMessagesOfMembers()
    {
        ClassroomRecord record;
        auto room = startedRoom(&record);
        record.events.clear();
        // Another lesson's EnterClass is ignored.
        ImMsgInfo fromOther;
        fromOther.uid = kOtherUid;
        room->onEnterClassMsg(fromOther, ProtocolEnterOrLeaveClass::forThisClient(QStringLiteral("9999"), 1));
        QVERIFY(record.events.isEmpty());
        // A member's EnterClass over the broker marks it present and is answered once.
        deliver(
            ProtocolEnterOrLeaveClass::forThisClient(kClassId, 1), IMMsgType::EnterClass, kOtherUid, false);
        QTRY_VERIFY_WITH_TIMEOUT(UserList::instance()->getIsInChannel(kOtherUid), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(seen(IMMsgType::EnterClass).size(), 2, 5000);
        // An ExitClass whose sender is known only by its live-engine id marks it absent.
        deliver(ProtocolEnterOrLeaveClass::forThisClient(kClassId, 1), IMMsgType::ExitClass,
            QStringLiteral("tx") + kOtherUid, false);
        QTRY_VERIFY_WITH_TIMEOUT(!UserList::instance()->getIsInChannel(kOtherUid), 5000);
        QVERIFY(record.events.contains(QStringLiteral("ClassMode:left ") + kOtherUid));
        QCOMPARE(record.sounds.size(), 2);
        // A camera mute reaches the member list.
        QVariantMap mute {{"uid", kOtherUid}, {"mute", true}};
        ZoLiveUtils::instance()->dispatchEvent(QStringLiteral("ZOLIVE_USER_CAMERA_MUTE"), KxAny(mute));
        QVERIFY(UserList::instance()->getIsMuteVideo(kOtherUid));
    }

    void joinSoundVolume()
    {
        QCOMPARE(ClassroomPresence::joinSoundVolume(30), 100);
        QCOMPARE(ClassroomPresence::joinSoundVolume(20), 80);
        QCOMPARE(ClassroomPresence::joinSoundVolume(0), 0);
    }

    void deviceRequestAnsweredToTheAsker()
    {
        ClassroomRecord record;
        auto room = startedRoom(&record);
        ZoDeviceMgr* devices = ZoDeviceMgr::instance();
        devices->speakerList().devices = {{QStringLiteral("Speaker A"), QStringLiteral("spk-a")}};
        devices->speakerList().selectedId = QStringLiteral("spk-a");
        devices->microphoneList().devices = {{QStringLiteral("Mic A"), QStringLiteral("mic-a")},
            {QStringLiteral("Mic B"), QStringLiteral("mic-b")}};
        devices->microphoneList().selectedId = QStringLiteral("mic-b");
        devices->cameraList().devices = {{QStringLiteral("Cam A"), QStringLiteral("cam-a")}};
        devices->cameraList().selectedId = QStringLiteral("cam-a");

        RequestDeivceInfo request;
        request.classid = kClassId;
        request.uid = kOtherUid; // another student's devices: not ours to answer
        deliver(request, IMMsgType::RequestDeivceInfo, kTeacherUid, false);
        request.uid = kOwnUid;
        deliver(request, IMMsgType::RequestDeivceInfo, kTeacherUid, true);

        QTRY_COMPARE_WITH_TIMEOUT(seen(IMMsgType::ResponseDeviceInfo).size(), 1, 5000);
        QTest::qWait(200);
        QCOMPARE(seen(IMMsgType::ResponseDeviceInfo).size(), 1);
        const RawMqtt::Message answer = seen(IMMsgType::ResponseDeviceInfo).first();
        QCOMPARE(answer.topic, Singleton<MqttImSdk>::instance()->p2pTopic(kTeacherUid));
        const QJsonObject data = objectOf(answer.text).value("data").toObject();
        QCOMPARE(data.value("uid").toString(), kTeacherUid);
        QCOMPARE(data.value("classid").toString(), kClassId);
        QCOMPARE(data.value("curMicrophoneId").toString(), QStringLiteral("mic-b"));
        const QJsonArray microphones = data.value("microphones").toArray();
        QCOMPARE(microphones.size(), 2);
        QCOMPARE(microphones.at(1).toObject().value("deviceName").toString(), QStringLiteral("Mic B"));
        QCOMPARE(microphones.at(1).toObject().value("deviceType").toInt(), 2);
        QCOMPARE(data.value("cameras").toArray().at(0).toObject().value("deviceType").toInt(), 3);
        QCOMPARE(data.value("speackers").toArray().at(0).toObject().value("deviceType").toInt(), 1);
    }

    void refreshNoticeOnlyFromServerOrTeacher_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("addressee");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("shown");
        QTest::newRow("teacher-restart") << kTeacherUid << kOwnUid << 3 << true;
        QTest::newRow("server-reenter") << QStringLiteral("server") << kOwnUid << 2 << true;
        QTest::newRow("student-restart") << kOtherUid << kOwnUid << 3 << false;
        QTest::newRow("teacher-other-uid") << kTeacherUid << kOtherUid << 3 << false;
        QTest::newRow("teacher-type-1") << kTeacherUid << kOwnUid << 1 << false;
    }

    void refreshNoticeOnlyFromServerOrTeacher()
    {
        QFETCH(QString, sender);
        QFETCH(QString, addressee);
        QFETCH(int, type);
        QFETCH(bool, shown);
        ClassroomRecord record;
        auto room = startedRoom(&record);
        RefreshApp refresh;
        refresh.classid = kClassId;
        refresh.uid = addressee;
        refresh.type = type;
        refresh.alertMsg = QStringLiteral("please wait");
        ImMsgInfo info;
        info.uid = sender;
        info.verifiedBy = ImVerifiedBy::Signalling;
        QCOMPARE(MemberOrderCheck::mayObey(info, addressee, "RefreshApp"), shown || type == 1);
        deliver(refresh, IMMsgType::RefreshApp, sender, true);
        const auto notices = [&room] { return room->findChildren<promptMessageWidget*>().size(); };
        if (shown) {
            QTRY_COMPARE_WITH_TIMEOUT(notices(), 1, 5000);
            const promptMessageWidget* notice = room->findChild<promptMessageWidget*>();
            QVERIFY(notice->text().startsWith(
                Translatelanguage::instance()->getText(QStringLiteral("backendSysFlag"))
                + QStringLiteral("please wait")));
        } else {
            QTest::qWait(300);
            QCOMPARE(notices(), 0);
        }
    }

    void serviceMessagesForThisMember()
    {
        ClassroomRecord record;
        auto room = startedRoom(&record);
        SendSysMsg notice;
        notice.classid = kClassId;
        notice.uid = kOwnUid;
        notice.level = 3; // nothing is shown
        notice.content = QStringLiteral("level three");
        deliver(notice, IMMsgType::SendSysMsg, QStringLiteral("server"), true);
        notice.level = 2;
        notice.content = QStringLiteral("level two");
        deliver(notice, IMMsgType::SendSysMsg, QStringLiteral("server"), true);
        QTRY_COMPARE_WITH_TIMEOUT(room->findChildren<promptMessageWidget*>().size(), 1, 5000);
        QVERIFY(room->findChild<promptMessageWidget*>()->text().contains(QStringLiteral("level two")));

        SetVideoProfileMsg profile;
        profile.classid = kClassId;
        profile.uid = kOtherUid;
        profile.video_profile = 40;
        deliver(profile, IMMsgType::SetVideoProfile, QStringLiteral("server"), true);
        profile.uid = kOwnUid;
        profile.video_profile = 30;
        deliver(profile, IMMsgType::SetVideoProfile, QStringLiteral("server"), true);
        QTRY_VERIFY_WITH_TIMEOUT(record.events.contains(QStringLiteral("engine:profile 30")), 5000);
        QVERIFY(!record.events.contains(QStringLiteral("engine:profile 40")));
    }

    // SIGTERM, as a desktop session sends when it ends: the lesson is left as the user leaves it
    // (this client's ExitClass goes out) and the event loop ends as the user's quit ends it.
    void aTerminationSignalLeavesTheLessonAndQuits()
    {
        TerminationSignals termination;
        QVERIFY(termination.isActive());
        AppTermination onTermination;
        connect(
            &termination, &TerminationSignals::signal_received, &onTermination, &AppTermination::onSignal);
        ClassroomRecord record;
        auto room = startedRoom(&record);
        MessageCapture logs;
        QTimer guard; // bounds the loop should nothing end it
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(onTermination.isEnding());
        QVERIFY(logs.contains(QStringLiteral("received SIGTERM: leaving the lesson and quitting")));
        QTRY_COMPARE_WITH_TIMEOUT(seen(IMMsgType::ExitClass).size(), 1, 5000);
        QCOMPARE(objectOf(seen(IMMsgType::ExitClass).first().text).value("sender").toString(), kOwnUid);
    }

    // Runs last: it brings the signalling service in. A member who is in the media channel before
    // this client has joined the signalling channel is answered with this client's EnterClass only
    // once the join is through, so no copy is refused as "not in channel".
    void theEntryMessageWaitsForTheSignallingChannel()
    {
        AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
        agora->init();
        MessageCapture logs;
        ClassroomRecord record;
        auto room = startedRoom(&record);
        UserList::instance()->setIsInChannel(kTeacherUid, false);
        ZoLiveUtils::instance()->dispatchEvent(QStringLiteral("ZOLIVE_USER_JOIN"), KxAny(kTeacherUid));
        QVERIFY(!agora->isInChannel());
        QTest::qWait(300);
        QCOMPARE(seen(IMMsgType::EnterClass).size(), 0);

        QSignalSpy loggedIn(agora, &AgoraIMSdk::signal_onLoginSuccess);
        QSignalSpy joined(agora, &AgoraIMSdk::signal_onChannelJoined);
        agora->login(kOwnUid, kSigKey);
        QTRY_VERIFY_WITH_TIMEOUT(!loggedIn.isEmpty(), 15000);
        agora->joinChannel(kClassId);
        QTRY_VERIFY_WITH_TIMEOUT(!joined.isEmpty(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(seen(IMMsgType::EnterClass).size(), 1, 5000);
        const QStringList lines = logs.messages();
        QVERIFY(!logs.contains(QStringLiteral("not in channel")));
        const int joinedAt = lineOf(lines, QStringLiteral("onChannelJoined"));
        const int sentAt = lineOf(lines, QStringLiteral("enterClassMsgId"));
        QVERIFY2(joinedAt >= 0 && sentAt > joinedAt,
            qPrintable(QStringLiteral("%1 %2").arg(joinedAt).arg(sentAt)));
        agora->leaveChannel();
        agora->logout();
    }
};

QTEST_MAIN(TestClassroom)
#include "test_classroom.moc"
