// The teacher's class page, its logic first without the page: the continuous-class switch (its
// clock, the next lesson of the day, the server check, the lesson told over a real broker), what a
// student who comes back into the lesson is sent again, the students' video capabilities from their
// enter messages, the teaching pop-ups on the tool strip; then the page itself on the live engine
// (virtual devices, a loopback media channel) with the lesson's messages going to a student's
// client in another process: selection highlights, the switch button, the plan pop-up, the help page.

#include "biz/httpapi/baseapis.h"
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "biz/whiteboard/drawunit.h"
#include "live/kxany.h"
#include "live/liveengine.h"
#include "live/zoliveutils.h"
#include "mgr/appcontext.h"
#include "mgr/http/httpmgr.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "session/classconnections.h"
#include "session/teacher/continuousclassswitch.h"
#include "session/teacher/membervideocapabilities.h"
#include "session/teacher/teacherclassmessages.h"
#include "standin-server/standinapi.h"
#include "support/boarddriver.h"
#include "support/impeer.h"
#include "support/lessontransports.h"
#include "support/loopbackchannel.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/mosquittobroker.h"
#include "support/rawmqtt.h"
#include "support/silenttransport.h"
#include "support/standinclient.h"
#include "support/testlesson.h"
#include "support/testsupport.h"
#include "utility/timeutil.h"
#include "utility/userlist.h"
#include "utility/widget/basemainwidget.h"
#include "utility/widget/promptmessagewidget.h"
#include "widget/teacher/teacherclasswidget.h"
#include "widget/teacher/teacherteachingplanwidget.h"
#include "widget/teacher/teachingpopups.h"
#include "widget/teacher/widgetinteractionteacher.h"
#include "widget/widgetbigvideo.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetwhiteboard.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
const QString kTeacherUid = QStringLiteral("20001");
const QString kStudentUid = QStringLiteral("10001");
const QString kOtherStudentUid = QStringLiteral("10002");
// The stand-in's lessons: 9001 is followed by 9002, which is followed by nothing.
const QString kClassId = QStringLiteral("9001");
const QString kNextClassId = QStringLiteral("9002");

const QString kPlanUrl = QStringLiteral("https://plans.norvale.test/9001_tch.pdf");
constexpr int kWait = 10000;

// Receives the addresses handed to the desktop's handler.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Records the raises of one live event.
class LiveEventLog : public QObject
{
public:
    explicit LiveEventLog(const QString& name)
        : m_name(name)
    {
        ZoLiveUtils::instance()->registEventHandle(m_name, &LiveEventLog::onEvent, this);
    }
    ~LiveEventLog() override
    {
        ZoLiveUtils::instance()->removeEventHandle(m_name, &LiveEventLog::onEvent, this);
    }
    void onEvent(const QString& name, const KxAny& payload)
    {
        Q_UNUSED(name)
        payloads.append(kxAnyCast<QString>(payload));
    }
    QStringList payloads;

private:
    QString m_name;
};

// The member list of a one-to-one lesson taught by this process.
void setMembers(int studentFlags, bool studentInChannel)
{
    UserInfo student;
    student.uid = kStudentUid;
    student.userType = 1;
    student.disabledFunctions = studentFlags;
    student.isInChannel = studentInChannel;
    MemberListBuilder()
        .classId(kClassId)
        .teacher(kTeacherUid)
        .member(student)
        .student(kOtherStudentUid)
        .fill();
}

QStringList argsOf(const ImPeer::Event& event)
{
    QStringList texts;
    for (const QJsonValue& value : event.args)
        texts << value.toVariant().toString();
    return texts;
}
} // namespace

class TestTeacherClass : public QObject
{
    Q_OBJECT
private:
    MosquittoBroker m_broker;
    StandInApi m_api;
    ImPeer m_student;
    LiveEngine* m_engine = nullptr;
    std::shared_ptr<LoopbackChannel::Shared> m_channel = std::make_shared<LoopbackChannel::Shared>();
    std::unique_ptr<QWidget> m_room;
    TeacherClassWidget* m_page = nullptr;

    ClassInfoEntity lessonInfo() const
    {
        ClassInfoEntity info;
        info.class_id = kClassId;
        info.class_type = QStringLiteral("1");
        info.agorainfo.sig_key = QStringLiteral("sig-key-1");
        info.agorainfo.media_key = QStringLiteral("media-key-1");
        info.material.mid = QStringLiteral("m9001");
        info.material.mainurl = m_api.origin() + QStringLiteral("/files/courseware/9001.pdf");
        info.material.backurl = m_api.origin() + QStringLiteral("/files/courseware/back/9001.pdf");
        info.material.tch_mainurl = kPlanUrl;
        return info;
    }

    // A page in its room holding lesson 9001 of the day [8990, 9001, 9002], its courseware shown;
    // null when the courseware never showed.
    // beforeStart runs between the page's making and its class start, justStarted right after the
    // class start, before anything else happens.
    TeacherClassWidget* startPage(
        const std::function<void()>& beforeStart = {}, const std::function<void()>& justStarted = {})
    {
        setMembers(0, false);
        m_room = std::make_unique<QWidget>();
        m_room->resize(1028, 652);
        auto* layout = new QVBoxLayout(m_room.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The page's own logins go nowhere: this test signs the teacher in on the transports itself.
        m_page = new TeacherClassWidget(m_room.get(), std::make_unique<SilentTransport>());
        layout->addWidget(m_page);
        m_page->init();
        m_page->setClassIdList({QStringLiteral("8990"), kClassId, kNextClassId});
        m_room->show();
        if (beforeStart)
            beforeStart();
        m_page->StartClass(nullptr, signedInLesson(true), lessonInfo(), false);
        if (justStarted)
            justStarted();
        return QTest::qWaitFor([this] { return m_page->getWhiteBoard()->pageCount() > 0; }, kWait) ? m_page
                                                                                                   : nullptr;
    }

    QPushButton* stripButton(const char* name) const
    {
        return m_page->teacherStrip()->findChild<QPushButton*>(QLatin1String(name));
    }

    // Events of name the student received after the first `before`.
    QVector<QStringList> receivedSince(const char* name, int before)
    {
        QVector<QStringList> all;
        const QVector<ImPeer::Event> events = m_student.events(QLatin1String(name));
        for (int i = before; i < events.size(); ++i)
            all.append(argsOf(events.at(i)));
        return all;
    }

    bool waitForCount(const char* name, int count)
    {
        const ImPeer::Event event
            = m_student.waitFor(QLatin1String(name), kWait, [this, name, count](const ImPeer::Event&) {
                  return m_student.events(QLatin1String(name)).size() >= count;
              });
        return !event.name.isEmpty();
    }

private slots:
    void initTestCase()
    {
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        HttpMgr::instance()->init();
        QVERIFY(StandInClient::start(m_api, StandInApi::demoTeacher()));

        m_broker.addUser(kTeacherUid, QStringLiteral("key"));
        m_broker.addUser(MqttImSdk::userNameFor(kTeacherUid), QStringLiteral("session"));
        ImPeer::admit(m_broker, kStudentUid);
        QString error;
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        m_broker.exportToEnvironment();

        TeacherLoginDataEntity me;
        me.id = kTeacherUid;
        Singleton<TeacherCurrentUser>::instance()->setLoginData(me);
        setMembers(0, true);
        LiveEngine::instance()->setChannelFactory(LoopbackChannel::factory(m_channel));
        ZoLiveInitParams params;
        params.userId = kTeacherUid;
        ZoStrovaMgr::instance()->init(params);
        m_engine = ZoStrovaMgr::instance()->engine();
        QVERIFY(m_engine && m_engine->isInitialized());

        LessonTransports transports(kClassId, kTeacherUid);
        QVERIFY2(transports.enter(LessonTransports::Both, 15000), qPrintable(transports.error()));

        // The student's client in its own process, in the same lesson.
        QVERIFY(m_student.start());
        m_student.setUser(kStudentUid, kClassId);
        QVERIFY(m_student.enterLesson(kStudentUid, kClassId));
    }

    void cleanup()
    {
        if (!m_room)
            return;
        m_room.reset();
        m_page = nullptr;
        m_engine->leaveChannel();
    }

    void cleanupTestCase()
    {
        m_student.stop();
        m_engine->release();
        Singleton<MqttImSdk>::instance()->destory();
    }

    void switchIsOfferedAfterTenMinutesByTheServerClock_data()
    {
        QTest::addColumn<qint64>("clientElapsed");
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<QString>("showSwitch");
        QTest::addColumn<bool>("offered");
        QTest::newRow("599-s") << qint64(599) << qint64(0) << QString() << false;
        QTest::newRow("600-s") << qint64(600) << qint64(0) << QString() << true;
        QTest::newRow("server-ahead") << qint64(570) << qint64(30000) << QString() << true;
        QTest::newRow("server-behind") << qint64(620) << qint64(-30000) << QString() << false;
        QTest::newRow("part-second-offset-dropped") << qint64(599) << qint64(999) << QString() << false;
        QTest::newRow("setting-1-from-the-start") << qint64(0) << qint64(0) << QStringLiteral("1") << true;
        QTest::newRow("setting-0") << qint64(0) << qint64(0) << QStringLiteral("0") << false;
        QTest::newRow("setting-not-a-number") << qint64(0) << qint64(0) << QStringLiteral("1x") << false;
    }

    void switchIsOfferedAfterTenMinutesByTheServerClock()
    {
        QFETCH(qint64, clientElapsed);
        QFETCH(qint64, offsetMs);
        QFETCH(QString, showSwitch);
        QFETCH(bool, offered);
        // A begin time beyond 32 bits of seconds still counts right.
        const qint64 begin = qint64(5000000000);
        const qint64 elapsed = ContinuousClassSwitch::elapsedSeconds(begin + clientElapsed, offsetMs, begin);
        QCOMPARE(ContinuousClassSwitch::isOffered(elapsed, showSwitch), offered);
    }

    // The open lesson's begin time and clock offset from the lesson context, the setting from the
    // device settings file.
    void switchOfferNowReadsTheLessonContextAndSettings()
    {
        AppContext* context = Singleton<AppContext>::instance();
        const qint64 now = TimeUtil::currentSecs();
        context->setClassBeginTime(int(now - 300));
        context->setTimeOffset(0);
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("showSwitch"), QStringLiteral("0"));
        QVERIFY(!ContinuousClassSwitch::isOfferedNow());
        context->setTimeOffset(400 * 1000);
        QVERIFY(ContinuousClassSwitch::isOfferedNow());
        context->setTimeOffset(0);
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("showSwitch"), QStringLiteral("1"));
        QVERIFY(ContinuousClassSwitch::isOfferedNow());
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("showSwitch"), QString());
    }

    void nextLessonOfTheDay_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        const QVector<QString> day {"A", "B", "C"};
        QTest::newRow("first") << QStringLiteral("A") << QStringLiteral("B");
        QTest::newRow("middle") << QStringLiteral("B") << QStringLiteral("C");
        QTest::newRow("last") << QStringLiteral("C") << QString();
        QTest::newRow("absent-is-no-next") << QStringLiteral("X") << QString();
        QTest::newRow("empty-class-id") << QString() << QString();
    }

    void nextLessonOfTheDay()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QCOMPARE(ContinuousClassSwitch::nextClassId({"A", "B", "C"}, current), next);
        QCOMPARE(ContinuousClassSwitch::nextClassId({}, current), QString());
    }

    // No lesson to follow on to, or no student to take along: the teacher is told at once and the
    // server is not asked.
    void aSwitchWithoutNextLessonOrStudentAsksNothing_data()
    {
        QTest::addColumn<QVector<QString>>("day");
        QTest::addColumn<bool>("studentIn");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("hides");
        QTest::newRow("student-absent") << QVector<QString> {kClassId, kNextClassId} << false
                                        << ContinuousClassSwitch::kStudentAbsentText << 0;
        QTest::newRow("last-lesson") << QVector<QString> {"8990", kClassId} << true
                                     << ContinuousClassSwitch::kNoNextClassText << 1;
        QTest::newRow("lesson-not-in-the-day") << QVector<QString> {kNextClassId, "9010"} << true
                                               << ContinuousClassSwitch::kNoNextClassText << 1;
    }

    void aSwitchWithoutNextLessonOrStudentAsksNothing()
    {
        QFETCH(QVector<QString>, day);
        QFETCH(bool, studentIn);
        QFETCH(QString, prompt);
        QFETCH(int, hides);
        m_api.clearCalls();
        ContinuousClassSwitch classSwitch;
        QSignalSpy prompts(&classSwitch, &ContinuousClassSwitch::signal_prompt);
        QSignalSpy hidden(&classSwitch, &ContinuousClassSwitch::signal_hideSwitchBtn);
        LiveEventLog raised(QLatin1String(ZoLiveEvent::SwitchClass));
        classSwitch.press(kClassId, day, studentIn);
        QCOMPARE(prompts.count(), 1);
        QCOMPARE(prompts.first().at(0).toString(), prompt);
        QCOMPARE(hidden.count(), hides);
        QVERIFY(!classSwitch.isChecking());
        QTest::qWait(200);
        QVERIFY(m_api.callsTo(QStringLiteral("/PcTeacher/checkChangeClass")).isEmpty());
        QVERIFY(raised.payloads.isEmpty());
    }

    // The server agrees: the student's client is told the next lesson and the lobby's event is
    // raised with it; further presses while the server thinks ask nothing more.
    void theServersYesMovesTheLessonOn()
    {
        m_api.clearCalls();
        m_api.setDelay(QStringLiteral("/PcTeacher/checkChangeClass"), 300);
        ContinuousClassSwitch classSwitch;
        QSignalSpy switched(&classSwitch, &ContinuousClassSwitch::signal_switched);
        QSignalSpy prompts(&classSwitch, &ContinuousClassSwitch::signal_prompt);
        LiveEventLog raised(QLatin1String(ZoLiveEvent::SwitchClass));
        const QVector<QString> day {"8990", kClassId, kNextClassId};
        classSwitch.press(kClassId, day, true);
        QVERIFY(classSwitch.isChecking());
        classSwitch.press(kClassId, day, true);
        QTRY_COMPARE_WITH_TIMEOUT(switched.count(), 1, 10000);
        m_api.setDelay(QStringLiteral("/PcTeacher/checkChangeClass"), 0);
        QCOMPARE(switched.first().at(0).toString(), kNextClassId);
        QCOMPARE(raised.payloads, QStringList {kNextClassId});
        QVERIFY(prompts.isEmpty());
        QVERIFY(!classSwitch.isChecking());
        const QList<StandInApi::Call> calls = m_api.callsTo(QStringLiteral("/PcTeacher/checkChangeClass"));
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls.first().request.queryItems.contains({QStringLiteral("cid"), kClassId}));

        const ImPeer::Event told = m_student.waitFor(QStringLiteral("msg.switchClass"));
        QCOMPARE(argsOf(told), (QStringList {kTeacherUid, kNextClassId}));
    }

    void theServersNoKeepsTheLesson()
    {
        m_api.setFailure(QStringLiteral("/PcTeacher/checkChangeClass"), StandInApi::Failure::Refuse,
            StandInApi::kNotPermitted, QStringLiteral("No continuous class"), 1);
        ContinuousClassSwitch classSwitch;
        QSignalSpy prompts(&classSwitch, &ContinuousClassSwitch::signal_prompt);
        QSignalSpy shown(&classSwitch, &ContinuousClassSwitch::signal_showSwitchBtn);
        QSignalSpy switched(&classSwitch, &ContinuousClassSwitch::signal_switched);
        LiveEventLog raised(QLatin1String(ZoLiveEvent::SwitchClass));
        classSwitch.press(kClassId, {kClassId, kNextClassId}, true);
        QTRY_COMPARE_WITH_TIMEOUT(prompts.count(), 1, 10000);
        QCOMPARE(prompts.first().at(0).toString(), ContinuousClassSwitch::kNoNextClassText);
        QCOMPARE(shown.count(), 1);
        QVERIFY(switched.isEmpty());
        QVERIFY(raised.payloads.isEmpty());
        QVERIFY(!classSwitch.isChecking());
        m_api.clearFailures();
    }

    // A student comes back while the board shows page 3: it gets the page and the permissions it
    // had lost (audio here); a student who lost nothing gets no permission message.
    void aRejoiningStudentGetsThePageAndItsControlFlags_data()
    {
        QTest::addColumn<bool>("sharing");
        QTest::newRow("not-sharing") << false;
        QTest::newRow("sharing") << true;
    }

    void aRejoiningStudentGetsThePageAndItsControlFlags()
    {
        QFETCH(bool, sharing);
        setMembers(8, true);
        const int pagesBefore = m_student.events(QStringLiteral("msg.page")).size();
        const int controlsBefore = m_student.events(QStringLiteral("msg.functionControl")).size();
        const int sharingBefore = m_student.events(QStringLiteral("msg.sharingDesktop")).size();
        TeacherClassMessages::resendToJoinedMember(testLesson(kClassId, kTeacherUid, true), 2, sharing);

        const auto nth = [this](const char* name, int index) {
            return m_student.waitFor(QLatin1String(name), 10000, [this, name, index](const ImPeer::Event&) {
                return m_student.events(QLatin1String(name)).size() > index;
            });
        };
        nth("msg.page", pagesBefore);
        QCOMPARE(argsOf(m_student.events(QStringLiteral("msg.page")).at(pagesBefore)),
            (QStringList {kTeacherUid, kClassId, QString(), "0", "3"}));
        nth("msg.functionControl", controlsBefore);
        QCOMPARE(argsOf(m_student.events(QStringLiteral("msg.functionControl")).at(controlsBefore)),
            (QStringList {kTeacherUid, kStudentUid, "8", "0"}));
        if (sharing) {
            nth("msg.sharingDesktop", sharingBefore);
            QCOMPARE(argsOf(m_student.events(QStringLiteral("msg.sharingDesktop")).at(sharingBefore)),
                (QStringList {kTeacherUid, kClassId, "1"}));
        }
        // Nothing more arrives: one control (the other student lost nothing), no sharing unless on.
        QTest::qWait(300);
        QCOMPARE(m_student.events(QStringLiteral("msg.functionControl")).size(), controlsBefore + 1);
        QCOMPARE(
            m_student.events(QStringLiteral("msg.sharingDesktop")).size(), sharingBefore + (sharing ? 1 : 0));
        QCOMPARE(m_student.events(QStringLiteral("msg.page")).size(), pagesBefore + 1);
        setMembers(0, true);
    }

    void enterMessagesRecordTheStudentsVideoCapability_data()
    {
        QTest::addColumn<QString>("classId");
        QTest::addColumn<int>("capability");
        QTest::addColumn<int>("recorded");
        QTest::newRow("same-class-capable") << kClassId << 1 << 1;
        QTest::newRow("same-class-not-capable") << kClassId << 0 << 0;
        QTest::newRow("other-class-ignored") << QStringLiteral("9010") << 0 << 1;
    }

    void enterMessagesRecordTheStudentsVideoCapability()
    {
        QFETCH(QString, classId);
        QFETCH(int, capability);
        QFETCH(int, recorded);
        setMembers(0, true);
        UserList::instance()->setVideoLocalPlayCapability(kStudentUid, 1);
        MemberVideoCapabilities capabilities([] { return kClassId; });
        MessageCapture logs;
        ImMsgInfo info;
        info.uid = kStudentUid;
        ProtocolEnterOrLeaveClass enter;
        enter.classid = classId;
        enter.video_local_play_capability = capability;
        capabilities.slot_receiveEnterClass(info, enter);
        QCOMPARE(UserList::instance()->findUserByUid(kStudentUid).videoLocalPlayCapability, recorded);
        QCOMPARE(logs.contains(QStringLiteral("entermsg:not same class")), classId != kClassId);
    }

    // Any message of a client that can play locally marks its sender capable, through the message
    // layer's own signal.
    void aCapableSendersMessageMarksItCapable()
    {
        setMembers(0, true);
        MemberVideoCapabilities capabilities([] { return kClassId; });
        capabilities.listen();
        QCOMPARE(UserList::instance()->findUserByUid(kStudentUid).videoLocalPlayCapability, 0);
        m_student.send(ImPeer::command("msg.text", {{"content", "hello"}, {"sender", kStudentUid}}));
        QTRY_COMPARE_WITH_TIMEOUT(
            UserList::instance()->findUserByUid(kStudentUid).videoLocalPlayCapability, 1, 10000);
    }

    // Pressing a teaching button opens its pop-up with the other two buttons off; a second press
    // closes it, and so does the pop-up's own close; every close gives the strip its buttons back.
    void popUpTogglesResetTheTeachingButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("closeByItself");
        QTest::newRow("audio-twice") << QStringLiteral("btnTeachingAudio") << int(TeachingPopups::Audio)
                                     << false;
        QTest::newRow("video-twice") << QStringLiteral("btnTeachingVideo") << int(TeachingPopups::Video)
                                     << false;
        QTest::newRow("plan-closes-itself")
            << QStringLiteral("btnTeachingPlan") << int(TeachingPopups::Plan) << true;
    }

    void popUpTogglesResetTheTeachingButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        QFETCH(bool, closeByItself);
        QWidget page;
        page.resize(1028, 652);
        WidgetInteractionTeacher strip;
        const QList<QPushButton*> teaching {strip.findChild<QPushButton*>("btnTeachingPlan"),
            strip.findChild<QPushButton*>("btnTeachingVideo"),
            strip.findChild<QPushButton*>("btnTeachingAudio")};
        QVERIFY(!teaching.contains(nullptr));
        QVector<int> made;
        TeachingPopups popups(&page, &strip, nullptr, [&made](TeachingPopups::Kind which, QWidget* parent) {
            made.append(which);
            auto* popup = new BaseMainWidget(parent);
            popup->resize(302, 422);
            return popup;
        });
        connect(&strip, &WidgetInteractionTeacher::signal_plan_btn_clicked, &popups,
            [&popups](QPushButton* b) { popups.toggle(TeachingPopups::Plan, b); });
        connect(&strip, &WidgetInteractionTeacher::signal_video_btn_clicked, &popups,
            [&popups](QPushButton* b) { popups.toggle(TeachingPopups::Video, b); });
        connect(&strip, &WidgetInteractionTeacher::signal_audio_btn_clicked, &popups,
            [&popups](QPushButton* b) { popups.toggle(TeachingPopups::Audio, b); });
        page.show();
        strip.show();

        QPushButton* pressed = strip.findChild<QPushButton*>(button);
        QTest::mouseClick(pressed, Qt::LeftButton);
        QPointer<BaseMainWidget> open = popups.popup(TeachingPopups::Kind(kind));
        QVERIFY(open);
        QVERIFY(open->isVisible());
        QCOMPARE(made, QVector<int> {kind});
        for (QPushButton* b : teaching)
            QCOMPARE(b->isEnabled(), b == pressed);

        if (closeByItself)
            open->close();
        else
            QTest::mouseClick(pressed, Qt::LeftButton);
        QVERIFY(!popups.popup(TeachingPopups::Kind(kind)));
        QTRY_VERIFY(open.isNull()); // deleted on close
        for (QPushButton* b : teaching) {
            QVERIFY(b->isEnabled());
            QVERIFY(!b->isChecked());
        }
        QCOMPARE(made.size(), 1);
    }

    // An open pop-up sits above the tool row in the middle of the board, or to the right of the
    // colour palette (bottoms aligned) while the palette shows; it follows the palette.
    void popUpsArePlacedBesideThePalette()
    {
        QWidget page;
        page.resize(1028, 652);
        auto* board = new QWidget(&page);
        board->setObjectName("widget_wb");
        board->setGeometry(0, 0, 744, 652);
        auto* tool = new QWidget(board);
        tool->setObjectName("widget_tool");
        tool->setGeometry(0, 606, 744, 46);
        auto* palette = new QWidget(&page);
        palette->resize(200, 150);
        palette->hide();
        TeachingPopups popups(&page, nullptr, palette, [](TeachingPopups::Kind, QWidget* parent) {
            auto* popup = new BaseMainWidget(parent);
            popup->resize(302, 422);
            return popup;
        });
        page.show();
        popups.toggle(TeachingPopups::Audio, nullptr);
        BaseMainWidget* popup = popups.popup(TeachingPopups::Audio);
        QVERIFY(popup);
        QCOMPARE(popup->pos(), QPoint((744 - 302) / 2, 652 - 46 - 422 - 24));

        palette->show();
        popups.placeOpenPopups();
        QCOMPARE(palette->pos(), QPoint((744 - 200) / 2, 652 - 46 - 150 - 24));
        QCOMPARE(popup->pos(), QPoint(palette->x() + 200 + 5, palette->y() + 150 - 422));
        QVERIFY(popup->isVisible());
    }

    // A pop-up that cannot be made leaves the strip as it was before the press.
    void aPopUpThatCannotBeMadeGivesTheButtonsBack()
    {
        QWidget page;
        WidgetInteractionTeacher strip;
        TeachingPopups popups(&page, &strip, nullptr, [](TeachingPopups::Kind, QWidget*) { return nullptr; });
        QPushButton* video = strip.findChild<QPushButton*>("btnTeachingVideo");
        popups.toggle(TeachingPopups::Video, video);
        QVERIFY(!popups.popup(TeachingPopups::Video));
        for (const char* name : {"btnTeachingPlan", "btnTeachingVideo", "btnTeachingAudio"})
            QVERIFY(strip.findChild<QPushButton*>(name)->isEnabled());
    }

    // The plan's link opens the stored address, whatever link the label reports, and closes the
    // pop-up; an empty address, or one that is no web page, is not handed on but still closes it.
    void thePlanLinkOpensThePlanAndCloses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("opened");
        QTest::newRow("plan") << QStringLiteral("https://plans.norvale.test/9001_tch.pdf?a=1&b=2") << 1;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("local-file-never") << QStringLiteral("file:///usr/bin/xterm") << 0;
    }

    void thePlanLinkOpensThePlanAndCloses()
    {
        QFETCH(QString, url);
        QFETCH(int, opened);
        UrlSink sink;
        for (const char* scheme : {"https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &sink, "open");
        QWidget page;
        QPointer<TeacherTeachingPlanWidget> plan = new TeacherTeachingPlanWidget(&page);
        plan->setAttribute(Qt::WA_DeleteOnClose);
        plan->setPlanUrl(url);
        QSignalSpy closed(plan.data(), &BaseMainWidget::signal_close);
        page.show();
        plan->show();
        auto* link = plan->findChild<QLabel*>(QStringLiteral("labelAccess"));
        QVERIFY(link);
        // A plan is a link; without one the row says so.
        QVERIFY2(link->text().contains(
                     url.isEmpty() ? QStringLiteral("no lesson plan") : QStringLiteral("Access Lesson Plan")),
            qPrintable(link->text()));
        QCOMPARE(link->text().contains(QStringLiteral("<a ")), !url.isEmpty());
        emit link->linkActivated(QStringLiteral("https://elsewhere.test/"));
        for (const char* scheme : {"https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        QCOMPARE(sink.opened.size(), opened);
        if (opened)
            QCOMPARE(sink.opened.first(), QUrl(url));
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(plan.isNull());
    }

    // The board shows page 3 when the student comes back after losing its microphone: it gets the
    // page twice (the board's own message with the material, then one without) and the audio
    // control, off. The signalling login sends the page too.
    void aStudentWhoComesBackGetsThePageAndItsMicrophoneControl()
    {
        QVERIFY(startPage());
        const int turns = m_student.events(QStringLiteral("msg.page")).size();
        WidgetWhiteBoard* board = m_page->getWhiteBoard();
        board->on_btnNextPage_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(board->currentPage(), 1, kWait);
        board->on_btnNextPage_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(board->currentPage(), 2, kWait);
        QVERIFY(waitForCount("msg.page", turns + 2));
        UserInfo student = UserList::instance()->findUserByUid(kStudentUid);
        student.disabledFunctions = 8;
        UserList::instance()->setUserInfoByUid(student);

        const int pages = turns + 2;
        const int controls = m_student.events(QStringLiteral("msg.functionControl")).size();
        m_page->slot_onChannelUserJoined(kStudentUid);
        QVERIFY(m_page->getVideoList()->getWidgetByUid(kStudentUid)->getIsInChannel());
        QVERIFY(waitForCount("msg.page", pages + 2));
        QVERIFY(waitForCount("msg.functionControl", controls + 1));
        const QVector<QStringList> got = receivedSince("msg.page", pages);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0).at(4), QStringLiteral("3"));
        QCOMPARE(got.at(1), (QStringList {kTeacherUid, kClassId, QString(), "0", "3"}));
        QCOMPARE(receivedSince("msg.functionControl", controls).constFirst(),
            (QStringList {kTeacherUid, kStudentUid, "8", "0"}));

        m_page->slot_onImLoginSuccess(1, 1);
        QVERIFY(waitForCount("msg.page", pages + 3));
        QCOMPARE(receivedSince("msg.page", pages).at(2),
            (QStringList {kTeacherUid, kClassId, QString(), "0", "3"}));
    }

    // A student who comes back gets the teacher's own drawings of the page, to it alone, as they
    // were sent while drawn (a 120-point stroke in its three pieces, then the text), under the
    // teacher's name; nothing clears its page (its own drawings stay), and the drawings of other
    // members are theirs to send: another student's stroke on the teacher's board does not go.
    void aStudentWhoComesBackGetsTheTeachersDrawingsOfThePage()
    {
        QVERIFY(startPage());
        WidgetWhiteBoard* board = m_page->getWhiteBoard();
        const int drawsBefore = m_student.events(QStringLiteral("msg.draw")).size();
        const int textsBefore = m_student.events(QStringLiteral("msg.wbtext")).size();
        QTRY_VERIFY_WITH_TIMEOUT(!board->pageImage().isNull(), kWait);
        if (!board->isPenMode())
            board->on_btnPen_clicked();
        BoardDriver::drawStroke(board, BoardDriver::strokePath(board, 120, QPoint(40, 60)));
        if (!board->isTextMode())
            board->on_btnText_clicked();
        BoardDriver::typeText(board, BoardDriver::onPage(board, QPoint(60, 200)), QStringLiteral("x = 2"),
            BoardDriver::onPage(board, QPoint(400, 400)));
        QTRY_COMPARE_WITH_TIMEOUT(board->drawings().unitCount(board->currentPage()), 2, kWait);
        auto* other = new DrawCurveUnit(3, QColor(0, 0, 200), kOtherStudentUid);
        for (int x = 100; x <= 300; x += 50)
            other->appendRawPoint(QPoint(x, 500));
        board->addDrawUnit(board->currentPage(), other);
        QVERIFY(waitForCount("msg.draw", drawsBefore + 3));
        QVERIFY(waitForCount("msg.wbtext", textsBefore + 1));
        const QVector<QStringList> drawn = receivedSince("msg.draw", drawsBefore);
        QCOMPARE(drawn.size(), 3);

        RawMqtt watcher;
        QVERIFY(watcher.connect(m_broker.uri(), QStringLiteral("watcher-rejoin-drawings")));
        QVERIFY(watcher.subscribe(Singleton<MqttImSdk>::instance()->classTopic()));
        const int erasuresBefore = m_student.events(QStringLiteral("msg.erasure")).size();
        m_page->slot_onChannelUserJoined(kStudentUid);
        QVERIFY(waitForCount("msg.draw", drawsBefore + 6));
        QVERIFY(waitForCount("msg.wbtext", textsBefore + 2));
        QCOMPARE(receivedSince("msg.draw", drawsBefore + 3), drawn);
        QCOMPARE(
            receivedSince("msg.wbtext", textsBefore + 1), receivedSince("msg.wbtext", textsBefore).mid(0, 1));
        // To the student alone: nothing of it on the lesson's topic; no erasure, nothing more.
        QTest::qWait(300);
        QCOMPARE(m_student.events(QStringLiteral("msg.erasure")).size(), erasuresBefore);
        QCOMPARE(m_student.events(QStringLiteral("msg.draw")).size(), drawsBefore + 6);
        for (const RawMqtt::Message& message : watcher.messages()) {
            const int type = QJsonDocument::fromJson(message.text.toUtf8()).object().value("type").toInt();
            QVERIFY2(type != int(IMMsgType::WBDraw) && type != int(IMMsgType::WBText)
                    && type != int(IMMsgType::WBErasure),
                qPrintable(message.text.left(200)));
        }
    }

    // Selecting the student's tile highlights it on the student's side; cancelling releases it;
    // while a teaching video plays the selection is refused with a prompt and nothing is sent.
    void selectingAStudentHighlightsItForTheLesson()
    {
        QVERIFY(startPage());
        m_page->slot_onChannelUserJoined(kStudentUid);
        WidgetVideoItem* tile = m_page->getVideoList()->getWidgetByUid(kStudentUid);
        QVERIFY(tile);
        const int before = m_student.events(QStringLiteral("msg.highlight")).size();
        m_page->slot_switchBigVideo(tile);
        QCOMPARE(m_page->lastClickedTile(), tile);
        // The page shows the student enlarged, over the board.
        WidgetBigVideo* big = m_page->bigVideo();
        QVERIFY(big);
        QVERIFY(big->isVisible());
        QCOMPARE(big->getUserInfo().uid, kStudentUid);
        QCOMPARE(big->size(), QSize(WidgetBigVideo::kWidth, WidgetBigVideo::kHeight));
        QVERIFY(m_page->rect().contains(big->geometry()));
        QVERIFY(waitForCount("msg.highlight", before + 1));
        m_page->cancelSelectVideo();
        QVERIFY(!m_page->lastClickedTile());
        QVERIFY(!big->isVisible());
        QVERIFY(waitForCount("msg.highlight", before + 2));
        QCOMPARE(receivedSince("msg.highlight", before),
            (QVector<QStringList> {{kTeacherUid, kStudentUid, "1"}, {kTeacherUid, kStudentUid, "0"}}));

        emit Singleton<SignalQueueMgr>::instance()->signal_playingVideo(true);
        m_page->slot_switchBigVideo(tile);
        QVERIFY(!m_page->lastClickedTile());
        QVERIFY(m_page->findChild<promptMessageWidget*>());
        QTest::qWait(300);
        QCOMPARE(m_student.events(QStringLiteral("msg.highlight")).size(), before + 2);
        emit Singleton<SignalQueueMgr>::instance()->signal_playingVideo(false);
    }

    // The switch button follows the lesson clock; a press with the student in class asks the
    // server and moves the lesson on to the next lesson of the day.
    void theSwitchButtonFollowsTheClockAndMovesTheLessonOn()
    {
        QVERIFY(startPage());
        AppContext* context = Singleton<AppContext>::instance();
        context->setTimeOffset(0);
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("showSwitch"), QString());
        QPushButton* switchButton = stripButton("btnSwitch");
        QVERIFY(switchButton);
        context->setClassBeginTime(int(TimeUtil::currentSecs() - 300));
        m_page->slot_updateTime();
        QVERIFY(switchButton->isHidden());
        context->setClassBeginTime(int(TimeUtil::currentSecs() - 900));
        m_page->slot_updateTime();
        QVERIFY(switchButton->isVisible());

        UserList::instance()->setIsInChannel(kStudentUid, true);
        LiveEventLog raised(QLatin1String(ZoLiveEvent::SwitchClass));
        const int told = m_student.events(QStringLiteral("msg.switchClass")).size();
        QTest::mouseClick(switchButton, Qt::LeftButton);
        QVERIFY(switchButton->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(raised.payloads, QStringList {kNextClassId}, kWait);
        QVERIFY(waitForCount("msg.switchClass", told + 1));
        QCOMPARE(
            receivedSince("msg.switchClass", told).constFirst(), (QStringList {kTeacherUid, kNextClassId}));
    }

    // A page made before its lesson was known shows the switch button as that lesson's clock says
    // from the class start on (five minutes in: not offered yet).
    void theSwitchButtonFollowsTheLessonFromItsStart()
    {
        AppContext* context = Singleton<AppContext>::instance();
        context->clearClassInfo();
        context->setTimeOffset(0);
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("showSwitch"), QString());
        bool hiddenAtStart = false;
        QVERIFY(startPage(
            // The classroom window sets the lesson's clock just before the page's class start.
            [&] { context->setClassBeginTime(int(TimeUtil::currentSecs() - 300)); },
            [&] { hiddenAtStart = stripButton("btnSwitch")->isHidden(); }));
        QVERIFY(hiddenAtStart);
    }

    // The plan button opens the lesson plan pop-up above the tool row with the lesson's plan, the
    // other teaching buttons off; its second press closes it and gives them back.
    void thePlanButtonTogglesThePlanPopUp()
    {
        QVERIFY(startPage());
        QPushButton* plan = stripButton("btnTeachingPlan");
        QPushButton* audio = stripButton("btnTeachingAudio");
        QTest::mouseClick(plan, Qt::LeftButton);
        auto* popup = m_page->findChild<TeacherTeachingPlanWidget*>();
        QVERIFY(popup);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->planUrl(), kPlanUrl);
        QVERIFY(!audio->isEnabled());
        const QWidget* tool = m_page->findChild<QWidget*>(QStringLiteral("widget_tool"));
        QCOMPARE(popup->geometry().bottom() + 1, m_page->height() - tool->height() - 24);

        QPointer<TeacherTeachingPlanWidget> closing = popup;
        QTest::mouseClick(plan, Qt::LeftButton);
        QTRY_VERIFY(closing.isNull());
        QVERIFY(audio->isEnabled());
        QVERIFY(plan->isEnabled() && !plan->isChecked());
    }

    void theHelpPageIsTheTeachersFaq()
    {
        QVERIFY(startPage());
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &sink, "open");
        m_page->slot_openHelpCentre();
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(
            sink.opened, QList<QUrl> {QUrl(BaseApis::origins().mainWeb + QStringLiteral("/Web/Index/faq"))});
    }
};

QTEST_MAIN(TestTeacherClass)
#include "test_teacherclass_teacher.moc"
