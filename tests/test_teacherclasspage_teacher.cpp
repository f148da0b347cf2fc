// The teacher's class page on the live engine (virtual devices, a loopback media channel), with the
// lesson's messages on a real broker to a student's client in another process: what a student who
// comes back is sent, the selection highlights, the switch button on its clock and its press, the
// teaching pop-ups from the strip, and the help page.

#include "biz/httpapi/baseapis.h"
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "live/kxany.h"
#include "live/rtcengine.h"
#include "live/zoliveutils.h"
#include "mgr/appcontext.h"
#include "mgr/http/httpmgr.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "support/impeer.h"
#include "support/loopbackchannel.h"
#include "support/mosquittobroker.h"
#include "support/standinapi.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/timeutil.h"
#include "utility/userlist.h"
#include "utility/widget/promptmessagewidget.h"
#include "widget/classconnections.h"
#include "widget/teacher/teacherclasswidget.h"
#include "widget/teacher/teacherteachingplanwidget.h"
#include "widget/teacher/widgetinteractionteacher.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetwhiteboard.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
// These ids are used in the broker accounts, the user list, the lesson info and the expected
// message arguments, so a new value belongs here and not in a single test.
const QString kTeacherUid = QStringLiteral("20001");
const QString kStudentUid = QStringLiteral("10001");
const QString kClassId = QStringLiteral("9001");
const QString kNextClassId = QStringLiteral("9002");
const QString kPlanUrl = QStringLiteral("https://plans.norvale.test/9001_tch.pdf");
// Limit in milliseconds for one wait. A wait ends as soon as its condition holds, so the full ten
// seconds are spent only when a test fails.
constexpr int kWait = 10000;

// The page's own logins go nowhere: this test signs the teacher in on the transports itself.
class SilentTransport : public ClassTransport
{
public:
    // The empty overrides matter on the way out as well: init() and cleanup() build and destroy a
    // page for each test, while the session opened in initTestCase() has to last for the whole
    // run.
    void imLogin(const QString&, const QString&) override { }
    void imLogout() override { }
    void imJoinChannel(const QString&) override { }
    void imLeaveChannel() override { }
    void mqttLogin(const QString&, const QString&, const QString&) override { }
    void mqttLogout() override { }
    void mqttJoinChannel(const QString&, const QString&) override { }
    void mqttLeaveChannel() override { }
    bool mqttIsConnected() override { return false; }
    bool mqttIsInChannel() override { return false; }
    QString mqttPassword() override { return QString(); }
};

// QDesktopServices calls its handler by slot name, so open() must stay a slot taking a single
// QUrl, and the class needs Q_OBJECT.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Collects the payloads of one live event for as long as the object lives. Create it before the
// action that raises the event, since nothing raised earlier is recorded.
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
        // Removal names the same event, method and object as the registration, so the event hub is
        // not left holding a pointer to a destroyed log.
        ZoLiveUtils::instance()->removeEventHandle(m_name, &LiveEventLog::onEvent, this);
    }
    void onEvent(const QString&, const KxAny& payload) { payloads.append(kxAnyCast<QString>(payload)); }
    QStringList payloads;

private:
    QString m_name;
};

// The user list is a singleton that outlives each page, and tests change the student's record
// (disabledFunctions, the in-channel flag). It is therefore cleared and filled again before every
// test.
void fillLesson()
{
    UserList* list = UserList::instance();
    list->clear();
    list->setClassId(kClassId);
    UserInfo teacher;
    teacher.uid = kTeacherUid;
    teacher.nickname = QStringLiteral("Ms Lane");
    teacher.userType = 2;
    list->addUserInfo(teacher);
    // The teacher is added first and then named by index 0; keep the two in step if the order of
    // the additions changes.
    list->setTeacherIdx(0);
    UserInfo student;
    student.uid = kStudentUid;
    student.nickname = QStringLiteral("Ada");
    student.userType = 1;
    list->addUserInfo(student);
}

// Turns every argument into text, so a JSON number 3 and a JSON string "3" both come out as "3".
// The comparisons check values, not the JSON type that was sent.
QStringList argsOf(const ImPeer::Event& event)
{
    QStringList texts;
    for (const QJsonValue& value : event.args)
        texts << value.toVariant().toString();
    return texts;
}

// Returns null when the strip has no button of that object name, so a renamed button shows up here
// as a null pointer.
QPushButton* stripButton(TeacherClassWidget* page, const char* name)
{
    return page->teacherStrip()->findChild<QPushButton*>(QLatin1String(name));
}
} // namespace

class TestTeacherClassPage : public QObject
{
    Q_OBJECT
private:
    // The broker, the server and the student client serve all tests of the run. Members are
    // destroyed in reverse order, so the broker outlives the student client that connects to it.
    MosquittoBroker m_broker;
    StandInApi m_api;
    ImPeer m_student;
    RtcEngine* m_engine = nullptr;
    std::shared_ptr<LoopbackChannel::Shared> m_channel = std::make_shared<LoopbackChannel::Shared>();
    // Owns the page through Qt parentage; m_page is only a borrowed pointer and is valid from
    // init() to cleanup().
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

    // Events of name the student received after the first `before`.
    QVector<QStringList> receivedSince(const char* name, int before)
    {
        // The student's events pile up over the whole run, so tests note a count first and read
        // from there. With before = 5 and 7 events held, the result is events 5 and 6; with
        // nothing new it is empty, so wait before calling constFirst().
        QVector<QStringList> all;
        const QVector<ImPeer::Event> events = m_student.events(QLatin1String(name));
        for (int i = before; i < events.size(); ++i)
            all.append(argsOf(events.at(i)));
        return all;
    }

    bool waitForCount(const char* name, int count)
    {
        // The predicate ignores the event it is handed and looks at the total, so count is an
        // absolute number and not an increment: to wait for two more after 5, pass 7. An event
        // without a name means the wait failed.
        const ImPeer::Event event
            = m_student.waitFor(QLatin1String(name), kWait, [this, name, count](const ImPeer::Event&) {
                  return m_student.events(QLatin1String(name)).size() >= count;
              });
        return !event.name.isEmpty();
    }

private slots:
    void initTestCase()
    {
        // Set before the engine is first touched, so that the choice of devices is already in the
        // environment when it starts.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        HttpMgr::instance()->init();
        QVERIFY(m_api.start());
        StandInClient::pointAt(m_api.origin());

        // The teacher has two accounts, one for signalling and one under the MQTT user name. Their
        // passwords must match the ones passed to the two login() calls below.
        m_broker.addUser(kTeacherUid, QStringLiteral("key"));
        m_broker.addUser(MqttImSdk::userNameFor(kTeacherUid), QStringLiteral("session"));
        ImPeer::admit(m_broker, kStudentUid);
        QString error;
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        m_broker.exportToEnvironment();

        TeacherLoginDataEntity me;
        me.id = kTeacherUid;
        Singleton<TeacherCurrentUser>::instance()->setLoginData(me);

        // The factory goes in before the engine is initialised, so that the page's later joins use
        // the loopback channel.
        RtcEngine::instance()->setChannelFactory(LoopbackChannel::factory(m_channel));
        ZoLiveInitParams params;
        params.userId = kTeacherUid;
        ZoStrovaMgr::instance()->init(params);
        m_engine = ZoStrovaMgr::instance()->engine();
        QVERIFY(m_engine && m_engine->isInitialized());

        MqttImSdk* mqtt = Singleton<MqttImSdk>::instance();
        AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
        agora->init();
        mqtt->init(kTeacherUid);
        // Each spy is created before the call it watches; a success signalled earlier would be
        // missed and the wait would time out.
        QSignalSpy mqttIn(mqtt, &MqttImSdk::signal_loginSuccess);
        QSignalSpy sigIn(agora, &AgoraIMSdk::signal_onLoginSuccess);
        mqtt->login(kClassId, kTeacherUid, QStringLiteral("session"));
        agora->login(kTeacherUid, QStringLiteral("key"));
        QTRY_VERIFY_WITH_TIMEOUT(!mqttIn.isEmpty() && !sigIn.isEmpty(), 15000);
        QSignalSpy mqttJoined(mqtt, &MqttImSdk::signal_joinChannelSuccess);
        QSignalSpy sigJoined(agora, &AgoraIMSdk::signal_onChannelJoined);
        mqtt->joinChannel(kClassId, kTeacherUid);
        agora->joinChannel(kClassId);
        // The MQTT join counts as complete only at its second success signal, the signalling join
        // at its first. The student enters after both.
        QTRY_VERIFY_WITH_TIMEOUT(mqttJoined.count() == 2 && !sigJoined.isEmpty(), 15000);

        QVERIFY(m_student.start());
        m_student.setUser(kStudentUid, kClassId);
        QVERIFY(m_student.enterSignalling(kStudentUid, kClassId));
        QVERIFY(m_student.enterMqttLesson(kStudentUid, kClassId));
    }

    // A fresh page in its room, holding lesson 9001 of the day [8990, 9001, 9002], its courseware
    // shown.
    void init()
    {
        fillLesson();
        m_room = std::make_unique<QWidget>();
        m_room->resize(1028, 652);
        auto* layout = new QVBoxLayout(m_room.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new TeacherClassWidget(m_room.get(), std::make_unique<SilentTransport>());
        layout->addWidget(m_page);
        m_page->init();
        // The order matters: 9002 directly follows 9001, which makes it the lesson the switch
        // button test expects to move to.
        m_page->setClassIdList({QStringLiteral("8990"), kClassId, kNextClassId});
        m_room->show();
        m_page->StartClass(nullptr, lessonInfo(), false);
        // The courseware loads asynchronously, and turning pages needs a page count, so no test
        // starts before the board has one.
        QTRY_VERIFY_WITH_TIMEOUT(m_page->getWhiteBoard()->pageCount() > 0, kWait);
    }

    void cleanup()
    {
        // Deleting the room deletes the page with it, so m_page is cleared at once. The engine
        // leaves the channel only after the page is gone.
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

    // The board shows page 3 when the student comes back after losing its microphone: it gets the
    // page twice (the board's own message with the material, then one without) and the audio
    // control, off. The signalling login sends the page too.
    void aStudentWhoComesBackGetsThePageAndItsMicrophoneControl()
    {
        WidgetWhiteBoard* board = m_page->getWhiteBoard();
        // Each page turn is awaited before the next press. currentPage() counts from 0, so two
        // presses give 2, which the messages below carry as page "3".
        board->on_btnNextPage_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(board->currentPage(), 1, kWait);
        board->on_btnNextPage_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(board->currentPage(), 2, kWait);
        QVERIFY(waitForCount("msg.page", 2));
        // This is a local copy, so the change has no effect until setUserInfoByUid() writes it
        // back.
        UserInfo student = UserList::instance()->findUserByUid(kStudentUid);
        student.disabledFunctions = 8;
        UserList::instance()->setUserInfoByUid(student);

        const int pages = m_student.events(QStringLiteral("msg.page")).size();
        const int controls = m_student.events(QStringLiteral("msg.functionControl")).size();
        m_page->slot_onChannelUserJoined(kStudentUid);
        QVERIFY(m_page->getVideoList()->getWidgetByUid(kStudentUid)->getIsInChannel());
        QVERIFY(waitForCount("msg.page", pages + 2));
        QVERIFY(waitForCount("msg.functionControl", controls + 1));
        const QVector<QStringList> got = receivedSince("msg.page", pages);
        // The wait above is satisfied by two or more messages; this line pins the number to
        // exactly two.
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

    // Selecting the student's tile highlights it on the student's side; cancelling releases it;
    // while a teaching video plays the selection is refused with a prompt and nothing is sent.
    void selectingAStudentHighlightsItForTheLesson()
    {
        m_page->slot_onChannelUserJoined(kStudentUid);
        WidgetVideoItem* tile = m_page->getVideoList()->getWidgetByUid(kStudentUid);
        QVERIFY(tile);
        const int before = m_student.events(QStringLiteral("msg.highlight")).size();
        m_page->slot_switchBigVideo(tile);
        QCOMPARE(m_page->lastClickedTile(), tile);
        QVERIFY(waitForCount("msg.highlight", before + 1));
        m_page->cancelSelectVideo();
        QVERIFY(!m_page->lastClickedTile());
        QVERIFY(waitForCount("msg.highlight", before + 2));
        // Comparing the whole list checks the order as well, "1" for the selection and then "0"
        // for the release, with nothing in between.
        QCOMPARE(receivedSince("msg.highlight", before),
            (QVector<QStringList> {{kTeacherUid, kStudentUid, "1"}, {kTeacherUid, kStudentUid, "0"}}));

        emit Singleton<SignalQueueMgr>::instance()->signal_playingVideo(true);
        m_page->slot_switchBigVideo(tile);
        QVERIFY(!m_page->lastClickedTile());
        QVERIFY(m_page->findChild<promptMessageWidget*>());
        // A message that must not come cannot be waited for, so a wrongly sent highlight gets 300
        // ms to arrive before the count is compared.
        QTest::qWait(300);
        QCOMPARE(m_student.events(QStringLiteral("msg.highlight")).size(), before + 2);
        emit Singleton<SignalQueueMgr>::instance()->signal_playingVideo(false);
    }

    // The switch button follows the lesson clock; a press with the student in class asks the
    // server and moves the lesson on to the next lesson of the day.
    void theSwitchButtonFollowsTheClockAndMovesTheLessonOn()
    {
        AppContext* context = Singleton<AppContext>::instance();
        // The begin times below are computed from the local clock, so the offset is set to zero
        // first.
        context->setTimeOffset(0);
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("showSwitch"), QString());
        QPushButton* switchButton = stripButton(m_page, "btnSwitch");
        QVERIFY(switchButton);
        // The slot is called directly instead of waiting for a tick. At 300 seconds into the
        // lesson the button is hidden and at 900 it shows; the exact moment between them is not
        // tested.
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
        // Checked without a wait: the button must hide during the press itself, before the switch
        // event arrives.
        QVERIFY(switchButton->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(raised.payloads, QStringList {kNextClassId}, kWait);
        QVERIFY(waitForCount("msg.switchClass", told + 1));
        QCOMPARE(
            receivedSince("msg.switchClass", told).constFirst(), (QStringList {kTeacherUid, kNextClassId}));
    }

    // The plan button opens the lesson plan pop-up above the tool row with the lesson's plan, the
    // other teaching buttons off; its second press closes it and gives them back.
    void thePlanButtonTogglesThePlanPopUp()
    {
        QPushButton* plan = stripButton(m_page, "btnTeachingPlan");
        QPushButton* audio = stripButton(m_page, "btnTeachingAudio");
        QTest::mouseClick(plan, Qt::LeftButton);
        auto* popup = m_page->findChild<TeacherTeachingPlanWidget*>();
        QVERIFY(popup);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->planUrl(), kPlanUrl);
        QVERIFY(!audio->isEnabled());
        const QWidget* tool = m_page->findChild<QWidget*>(QStringLiteral("widget_tool"));
        // QRect::bottom() is one less than top plus height, hence the + 1. On a page 652 high with
        // a tool row of 60, the pop-up's lower edge would be at 652 - 60 - 24 = 568.
        QCOMPARE(popup->geometry().bottom() + 1, m_page->height() - tool->height() - 24);

        // The QPointer becomes null when the pop-up is destroyed, which may happen after the click
        // returns, so the test waits for it. The plain popup pointer must not be used from here
        // on.
        QPointer<TeacherTeachingPlanWidget> closing = popup;
        QTest::mouseClick(plan, Qt::LeftButton);
        QTRY_VERIFY(closing.isNull());
        QVERIFY(audio->isEnabled());
        QVERIFY(plan->isEnabled() && !plan->isChecked());
    }

    void theHelpPageIsTheTeachersFaq()
    {
        UrlSink sink;
        // Only http addresses reach the sink. The handler is removed before the sink goes out of
        // scope, as it would otherwise refer to a destroyed object.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &sink, "open");
        m_page->on_pushButtonHelp_clicked();
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(
            sink.opened, QList<QUrl> {QUrl(BaseApis::origins().mainWeb + QStringLiteral("/Web/Index/faq"))});
    }
};

// Supplies the application object that widgets need and runs the private slots in the order they
// are declared. The .moc include is required because the Q_OBJECT classes are defined in this
// source file.
QTEST_MAIN(TestTeacherClassPage)
#include "test_teacherclasspage_teacher.moc"
