/*
 * Checks the video tiles in layers: first the pure rules for tool buttons, level bar and remote
 * device switch, then the widgets on a running engine. One engine with virtual devices is set up
 * for the whole class, and its loopback channel returns the own camera and tone as member 77, so a
 * single process can see a remote member. The engine, the signed-in user and the shared member
 * list outlive each test, and cleanup resets the channel and the mutes between them. Pictures and
 * sound levels arrive asynchronously, so those tests wait for counters to move instead of sleeping
 * for a fixed time.
 */
#include "live/liveengine.h"
#include "live/zoliveutils.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/zostrovamgr.h"
#include "session/remotedeviceswitch.h"
#include "session/videotoolbuttons.h"
#include "support/livetestsupport.h"
#include "support/loopbackchannel.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/testsupport.h"
#include "utility/userlist.h"
#include "widget/widgetbigvideo.h"
#include "widget/widgetvideo.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetvideoitemt.h"
#include "widget/widgetvideotoolstudentrole.h"
#include "widget/widgetvideotoolteacherrole.h"
#include "widget/widgetvolumechange.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
// The uids are decimal text because the live engine knows its users by number. A uid such as "abc"
// gets no picture.
const QString kOwnUid = QStringLiteral("2002");
const QString kTeacherUid = QStringLiteral("1001");
// The member whose picture and sound the loopback channel sends back: the own camera and tone.
constexpr unsigned kEchoUid = 77;
// Upper limit in milliseconds for one wait. The QTRY checks return as soon as their condition
// holds.
constexpr int kWait = 10000;

// An empty nickname is replaced by one made from the uid, so "2003" becomes "nick-2003".
UserInfo member(const QString& uid, int userType, const QString& nickname = QString())
{
    UserInfo info;
    info.uid = uid;
    info.userType = userType;
    info.nickname = nickname.isEmpty() ? QStringLiteral("nick-") + uid : nickname;
    return info;
}

// Writes to a process-wide object, so the sign-in lasts for all tests that follow.
void signIn(const QString& uid)
{
    StudentLoginDataEntity login;
    login.id = uid;
    Singleton<StudentCurrentUser>::instance()->setLoginData(login);
}

// Teacher 1001 at 0, the signed-in student 2002 at 1, student 2003 at 2.
void fillLesson()
{
    // own() marks the member added just before it as the current user, so its place in the chain
    // matters.
    MemberListBuilder()
        .member(member(kTeacherUid, 2))
        .member(member(kOwnUid, 1))
        .own()
        .member(member(QStringLiteral("2003"), 1))
        .fill();
}

// deviceId is left unset and shows up as an empty text in the logged payload.
SwitchDevice switchTo(const QString& uid, int deviceType, const QString& deviceName)
{
    SwitchDevice payload;
    payload.uid = uid;
    payload.classid = QStringLiteral("7788");
    payload.deviceType = deviceType;
    payload.deviceName = deviceName;
    payload.alertMsg = QStringLiteral("The teacher switched your device");
    return payload;
}

ImMsgInfo from(const QString& uid)
{
    ImMsgInfo info;
    info.uid = uid;
    // As the signalling service verified it.
    info.verifiedBy = ImVerifiedBy::Signalling;
    return info;
}

// sendEvent delivers at once and does not take the event over, so it can live on the stack and the
// effect can be checked on the next line.
void enter(QWidget* widget)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Tests isHidden instead of isVisible, because a child of a window that was not shown is never
// visible. A child that does not exist counts as not shown.
bool shown(const QWidget* parent, const char* name)
{
    const auto* child = parent->findChild<QWidget*>(QLatin1String(name));
    return child && !child->isHidden();
}

// Waits that the test ends itself, in the order they were started.
struct ManualWaits
{
    // Keeps the requested delays in milliseconds even after the waits have been fired.
    QVector<int> delays;
    QVector<std::function<void()>> pending;

    RemoteDeviceSwitch::Scheduler scheduler()
    {
        // The returned function writes into this object, so the ManualWaits must live as long as
        // anything may still schedule through it.
        return [this](int delayMs, std::function<void()> fire) {
            delays.append(delayMs);
            pending.append(std::move(fire));
        };
    }
    void fireAll()
    {
        // Empties the list before running the waits. One that schedules a new wait then appends to
        // the fresh list, not to the one being looped over.
        const auto waits = std::exchange(pending, {});
        for (const auto& fire : waits)
            fire();
    }
};
} // namespace

// The video tiles of the student build: their rules without a window (tool buttons, speaking
// level, the teacher's remote device switch), then the tiles, the tile list and the big video on the
// live engine with its virtual devices and a loopback channel.
class TestVideoTiles : public QObject
{
    Q_OBJECT
private:
    // Borrowed from ZoStrovaMgr, so it is released at the end and not deleted here.
    LiveEngine* m_engine = nullptr;
    // Shared with the channel factory, which is how the tests choose the uid that the echo comes
    // back under.
    std::shared_ptr<LoopbackChannel::Shared> m_channel = std::make_shared<LoopbackChannel::Shared>();

private slots:
    void initTestCase()
    {
        // Set before the engine is first touched, so that the virtual devices are chosen from the
        // start and no real camera or microphone is needed.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        // QSignalSpy can record an argument of this type only if the type is registered.
        qRegisterMetaType<SwitchDevice>();
        signIn(kOwnUid);
        fillLesson();
        m_channel->echoUid = kEchoUid;
        // The factory has to be in place before a test joins a channel, or the engine would not
        // use the loopback.
        LiveEngine::instance()->setChannelFactory(LoopbackChannel::factory(m_channel));
        ZoLiveInitParams params;
        params.userId = kOwnUid;
        ZoStrovaMgr::instance()->init(params);
        m_engine = ZoStrovaMgr::instance()->engine();
        QVERIFY(m_engine && m_engine->isInitialized());
    }

    // Runs even when a test stops at a failed check, so a channel left joined or a stream left
    // muted does not reach the next test.
    void cleanup()
    {
        m_engine->leaveChannel();
        m_engine->muteLocalAudio(false);
        m_engine->muteLocalVideo(false);
    }

    void cleanupTestCase() { m_engine->release(); }

    void toolButtonsFollowRoleBigVisibleAndChannel_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("studentBuild");
        QTest::addColumn<bool>("big");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("inChannel");
        QTest::addColumn<QString>("expected");
        // The kind travels through the table as an int, which needs no type registration. The test
        // casts it back.
        const int s = int(VideoToolKind::Student);
        const int t = int(VideoToolKind::Teacher);
        // A dash marks a part for which the rule gives no value. The student bar has a dash for
        // video in all its rows, and the teacher bar for draw, praise and spacer.
        const QString sOut = QStringLiteral("bg:0 draw:0 praise:0 spacer:- video:- audio:-");
        const QString tOut = QStringLiteral("bg:0 draw:- praise:- spacer:- video:0 audio:-");
        const QString sLevelOnly = QStringLiteral("bg:1 draw:0 praise:0 spacer:0 video:- audio:0");
        const QString tLevelOnly = QStringLiteral("bg:1 draw:- praise:- spacer:- video:0 audio:0");
        // The big student tile differs from the hidden small one only in the spacer, which is 1
        // here.
        const QString sBig = QStringLiteral("bg:0 draw:0 praise:0 spacer:1 video:- audio:-");
        const QString sShown = QStringLiteral("bg:1 draw:1 praise:1 spacer:0 video:- audio:-");
        const QString sHidden = QStringLiteral("bg:1 draw:0 praise:0 spacer:0 video:- audio:-");
        const QString tShown = QStringLiteral("bg:1 draw:- praise:- spacer:- video:1 audio:-");
        const QString tHidden = QStringLiteral("bg:1 draw:- praise:- spacer:- video:0 audio:-");
        struct Row
        {
            const char* name;
            int kind;
            bool studentBuild, big, visible, inChannel;
            QString expected;
        };
        const Row rows[] = {
            // Outside the channel only the level and the member's buttons go, whatever else holds.
            {"student bar, student build, out", s, true, false, true, false, sOut},
            {"student bar, student build, out, big", s, true, true, false, false, sOut},
            {"student bar, teacher build, out", s, false, false, true, false, sOut},
            {"student bar, teacher build, out, big", s, false, true, true, false, sOut},
            {"teacher bar, student build, out", t, true, false, true, false, tOut},
            {"teacher bar, teacher build, out", t, false, false, true, false, tOut},
            {"teacher bar, teacher build, out, big", t, false, true, false, false, tOut},
            // Student build: the level with a disabled audio button, nothing else, visible or not.
            {"student bar, student build, in, visible", s, true, false, true, true, sLevelOnly},
            {"student bar, student build, in, hidden", s, true, false, false, true, sLevelOnly},
            {"student bar, student build, in, big", s, true, true, true, true, sLevelOnly},
            {"teacher bar, student build, in, visible", t, true, false, true, true, tLevelOnly},
            {"teacher bar, student build, in, hidden", t, true, false, false, true, tLevelOnly},
            {"teacher bar, student build, in, big", t, true, true, true, true, tLevelOnly},
            // Teacher build: the member's buttons while the mouse is over the tile; a big student
            // tile shows none of them.
            {"student bar, teacher build, in, visible", s, false, false, true, true, sShown},
            {"student bar, teacher build, in, hidden", s, false, false, false, true, sHidden},
            {"student bar, teacher build, in, big, visible", s, false, true, true, true, sBig},
            {"student bar, teacher build, in, big, hidden", s, false, true, false, true, sBig},
            {"teacher bar, teacher build, in, visible", t, false, false, true, true, tShown},
            {"teacher bar, teacher build, in, hidden", t, false, false, false, true, tHidden},
            {"teacher bar, teacher build, in, big, visible", t, false, true, true, true, tShown},
        };
        for (const Row& row : rows) {
            QTest::newRow(row.name) << row.kind << row.studentBuild << row.big << row.visible << row.inChannel
                                    << row.expected;
        }
    }

    void toolButtonsFollowRoleBigVisibleAndChannel()
    {
        QFETCH(int, kind);
        QFETCH(bool, studentBuild);
        QFETCH(bool, big);
        QFETCH(bool, visible);
        QFETCH(bool, inChannel);
        QFETCH(QString, expected);
        // Comparing one text for the whole bar shows all parts at once when a row fails.
        QCOMPARE(
            VideoToolButtons::compute(VideoToolKind(kind), studentBuild, big, visible, inChannel).describe(),
            expected);
    }

    void speakingLevelBarGrowsWithTheLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("height");
        // The heights fit 24 rows for 255 levels, rounded down: 127 * 24 / 255 is 11.95 and gives
        // 11, while 128 gives 12.05 and so 12. Levels outside 0 to 255 are held at the ends.
        QTest::newRow("silent") << 0 << 0;
        QTest::newRow("whisper") << 10 << 0;
        QTest::newRow("below half") << 127 << 11;
        QTest::newRow("half") << 128 << 12;
        QTest::newRow("almost full") << 254 << 23;
        QTest::newRow("full") << 255 << 24;
        QTest::newRow("above the scale") << 300 << 24;
        QTest::newRow("below the scale") << -5 << 0;
    }

    void speakingLevelBarGrowsWithTheLevel()
    {
        QFETCH(int, level);
        QFETCH(int, height);
        QCOMPARE(WidgetVolumeChange::barHeight(level), height);
    }

    void speakingLevelPaintsADarkBarFromTheBottom()
    {
        WidgetVolumeChange level;
        // The bar is painted only at 34 by 34, as the next test shows.
        level.setFixedSize(34, 34);
        level.setLevel(128); // 12 of the 24 rows
        const QImage image = level.grab().toImage();
        const QColor dark(47, 50, 68);
        // The area covers the rows 5 to 28. With 12 rows filled from the bottom, 17 to 28 are dark
        // and 16 is the first white one.
        QCOMPARE(image.pixelColor(16, 28), dark); // bottom row of the area
        QCOMPARE(image.pixelColor(16, 17), dark); // 12th row from the bottom
        QCOMPARE(image.pixelColor(16, 16), QColor(Qt::white));
        QCOMPARE(image.pixelColor(16, 5), QColor(Qt::white));
        level.setLevel(255);
        // At full level the dark part reaches row 5, the top of the area.
        QCOMPARE(level.grab().toImage().pixelColor(16, 5), dark);
    }

    void speakingLevelOfAnotherSizePaintsNothing()
    {
        WidgetVolumeChange level;
        // Only the width is off, and that alone is enough to stop the painting.
        level.setFixedSize(40, 34);
        level.setLevel(255);
        MessageCapture logs;
        QImage image(40, 34, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // Rendering without the window background leaves the red fill untouched unless the widget
        // itself paints. grab() would have filled the background first.
        level.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(16, 20), QColor(Qt::red));
        QVERIFY(logs.contains(QStringLiteral("widget's width and height is not equal 34.")));
    }

    void remoteSwitchForAnotherMemberDoesNothing()
    {
        RemoteDeviceSwitch remote;
        ManualWaits waits;
        remote.setScheduler(waits.scheduler());
        QSignalSpy switched(&remote, &RemoteDeviceSwitch::signal_switchDevice);
        QVERIFY(remote.receive(from(kTeacherUid), switchTo(kOwnUid, 3, QStringLiteral("Camera A"))));
        // Addressed to the other student: neither a wait nor a change of what the pending wait applies.
        QVERIFY(!remote.receive(from(kTeacherUid), switchTo(QStringLiteral("2003"), 3, QStringLiteral("B"))));
        // One wait, not two, and the payload that it applies is still the first one.
        QCOMPARE(waits.pending.size(), 1);
        waits.fireAll();
        QCOMPARE(switched.size(), 1);
        QCOMPARE(switched.first().first().value<SwitchDevice>().deviceName, QStringLiteral("Camera A"));
    }

    void remoteSwitchIsObeyedOnlyFromTheTeacher_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::newRow("another student") << QStringLiteral("2003");
        QTest::newRow("no sender") << QString();
        // The uid must match exactly. Trimming it or reading it as a number would turn "1001 "
        // into the teacher.
        QTest::newRow("the teacher's uid with a blank") << QStringLiteral("1001 ");
    }

    void remoteSwitchIsObeyedOnlyFromTheTeacher()
    {
        QFETCH(QString, sender);
        RemoteDeviceSwitch remote;
        ManualWaits waits;
        remote.setScheduler(waits.scheduler());
        MessageCapture logs;
        // The payload is addressed to the own uid and the sender is marked as verified, so the
        // sender's uid is the only reason left to refuse.
        QVERIFY(!remote.receive(from(sender), switchTo(kOwnUid, 1, QStringLiteral("Speaker B"))));
        QVERIFY(waits.pending.isEmpty());
        // A refused message is not even stored, so it cannot change what an earlier wait applies.
        QVERIFY(remote.lastPayload().deviceName.isEmpty());
        QVERIFY(logs.contains(QStringLiteral("the sender is not the lesson's teacher")));
    }

    void twoRemoteSwitchesWithinTheWaitBothApplyTheLast()
    {
        RemoteDeviceSwitch remote;
        ManualWaits waits;
        remote.setScheduler(waits.scheduler());
        QSignalSpy switched(&remote, &RemoteDeviceSwitch::signal_switchDevice);
        MessageCapture logs;
        QVERIFY(remote.receive(from(kTeacherUid), switchTo(kOwnUid, 2, QStringLiteral("Mic A"))));
        QVERIFY(remote.receive(from(kTeacherUid), switchTo(kOwnUid, 3, QStringLiteral("Camera B"))));
        // The second message neither cancels nor extends the first wait. Each has its own 5000 ms.
        QCOMPARE(waits.delays, QVector<int>({5000, 5000}));
        QVERIFY(switched.isEmpty());
        // The keys come out in alphabetical order, so the whole text can be compared. It belongs
        // to the second message, hence "Camera B".
        QVERIFY(logs.contains(QStringLiteral("<switchDevice> slot_receiveSwitchDevice, strJsoin:"
                                             "{\"alertMsg\":\"The teacher switched your device\",\"classid\":"
                                             "\"7788\",\"deviceId\":\"\",\"deviceName\":\"Camera B\","
                                             "\"deviceType\":3,\"uid\":\"2002\"}")));
        waits.fireAll();
        QCOMPARE(switched.size(), 2);
        // Both waits read the stored payload when they end, not when they were started. The first
        // one therefore also applies "Camera B", and the microphone switch is never signalled.
        for (const auto& args : qAsConst(switched)) {
            const auto payload = args.first().value<SwitchDevice>();
            QCOMPARE(payload.deviceType, 3);
            QCOMPARE(payload.deviceName, QStringLiteral("Camera B"));
        }
    }

    void aDestroyedSwitchSwitchesNothing()
    {
        // Declared outside the block so that the waits outlive the object that asked for them.
        ManualWaits waits;
        int switches = 0;
        {
            RemoteDeviceSwitch remote;
            remote.setScheduler(waits.scheduler());
            connect(&remote, &RemoteDeviceSwitch::signal_switchDevice, this, [&switches] { ++switches; });
            QVERIFY(remote.receive(from(kTeacherUid), switchTo(kOwnUid, 1, QStringLiteral("Speaker A"))));
        }
        // The object is gone by now, so the function it handed over must notice that and do
        // nothing.
        waits.fireAll();
        QCOMPARE(switches, 0);
        // The real wait is a timer of the object: deleting it before the end drops the switch.
        auto* remote = new RemoteDeviceSwitch;
        connect(remote, &RemoteDeviceSwitch::signal_switchDevice, this, [&switches] { ++switches; });
        QVERIFY(remote->receive(from(kTeacherUid), switchTo(kOwnUid, 1, QStringLiteral("Speaker A"))));
        // As a child of the object the timer is deleted with it, and a deleted timer cannot fire.
        QCOMPARE(remote->findChildren<QTimer*>().size(), 1);
        delete remote;
        QTest::qWait(50);
        QCOMPARE(switches, 0);
    }

    void theOwnTileShowsTheCameraAnotherTheChannelAndABadUidNothing()
    {
        // The three tiles cover the three sources: the local camera, a member of the channel, and
        // a uid that the engine cannot use.
        WidgetVideoItemS own;
        own.setUserInfo(member(kOwnUid, 1));
        WidgetVideoItemS echo;
        echo.setUserInfo(member(QString::number(kEchoUid), 1));
        WidgetVideoItemS bad;
        bad.setUserInfo(member(QStringLiteral("abc"), 1));
        MessageCapture logs;
        for (WidgetVideoItem* tile :
            {static_cast<WidgetVideoItem*>(&own), static_cast<WidgetVideoItem*>(&echo)}) {
            tile->resize(268, 180);
            tile->switchSmallVideo();
        }
        bad.muteVideo(false);
        // Attaching fails because the uid has no numeric form. The tile reports false and logs the
        // uid.
        QVERIFY(!bad.showVideo());
        QVERIFY(
            logs.contains(QStringLiteral("the member's uid is not a user number of the live engine: abc")));
        // The own camera reaches the own tile alone: the other member's picture comes only from the
        // channel.
        QTRY_VERIFY_WITH_TIMEOUT(own.videoRender()->frameCount() >= 3, kWait);
        // The own tile has at least three pictures by now, so the camera is running and the zero
        // here shows that its pictures do not leak into other tiles.
        QCOMPARE(echo.videoRender()->frameCount(), 0);
        // From here the loopback sends the own camera back as member 77, the echo tile's uid.
        QVERIFY(m_engine->joinChannel());
        QTRY_VERIFY_WITH_TIMEOUT(echo.videoRender()->frameCount() >= 3, kWait);
        QCOMPARE(bad.videoRender()->frameCount(), 0);
        // Hidden, a tile is detached and gets no more pictures.
        QVERIFY(echo.hideVideo());
        QVERIFY(echo.videoRender()->isHidden());
        QVERIFY(!echo.videoRender()->hasFrame());
    }

    void theOwnCameraButtonMutesTheOwnStreamAndPicture()
    {
        WidgetVideoItemS own;
        own.setUserInfo(member(kOwnUid, 1));
        own.addVideoButton();
        // The button takes the place of the nickname on the own tile.
        QVERIFY(own.findChild<QLabel*>(QStringLiteral("nickName"))->isHidden());
        QPushButton* camera = own.videoButton();
        QCOMPARE(camera->objectName(), QStringLiteral("closePushButton"));
        own.switchSmallVideo();
        QTRY_VERIFY_WITH_TIMEOUT(own.videoRender()->frameCount() > 0, kWait);
        // Set from outside, the button changes without reaching the engine.
        own.setVideoBtnChecked();
        // Checked means that the camera is off. Here only the look of the button changes.
        QVERIFY(camera->isChecked());
        QVERIFY(!m_engine->isLocalVideoMuted());
        // Back to the start, so that the click below turns the button on instead of off.
        own.setVideoBtnUnchecked();
        QTest::mouseClick(camera, Qt::LeftButton);
        QVERIFY(camera->isChecked());
        // A real click reaches both sides: the engine stops sending, and the own picture is muted
        // and cleared.
        QVERIFY(m_engine->isLocalVideoMuted());
        QVERIFY(own.videoRender()->isVideoMuted());
        QVERIFY(!own.videoRender()->hasFrame());
        QTest::mouseClick(camera, Qt::LeftButton);
        QVERIFY(!m_engine->isLocalVideoMuted());
        QVERIFY(!own.videoRender()->isVideoMuted());
        // The earlier pictures are already counted, so only a count above this one proves that the
        // camera is running again.
        const int before = own.videoRender()->frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(own.videoRender()->frameCount() > before, kWait);
    }

    void aStudentSeesOnlyTheSpeakingLevelOfTheTiles()
    {
        WidgetVideoItemS student;
        student.setUserInfo(member(QStringLiteral("2003"), 1));
        WidgetVideoItemT teacher;
        teacher.setUserInfo(member(kTeacherUid, 2));
        // Praise belongs to student tiles. The teacher's tile hides it or has none.
        QVERIFY(shown(&student, "widgetPraise"));
        QVERIFY(!shown(&teacher, "widgetPraise"));
        QCOMPARE(teacher.findChild<QLabel*>(QStringLiteral("labelAlertMsg"))->text(),
            QStringLiteral("Loading the camera..."));
        for (WidgetVideoItem* tile :
            {static_cast<WidgetVideoItem*>(&student), static_cast<WidgetVideoItem*>(&teacher)}) {
            // Out of the channel the mouse changes nothing: the level stays hidden.
            enter(tile);
            QVERIFY(!shown(tile, "widget_bg"));
            leave(tile);
            // Entering the channel is what brings up the level.
            tile->setIsInChannel(true);
            enter(tile);
            QVERIFY(shown(tile, "widget_bg"));
            // The level sits next to an audio button that a student can see but not use.
            QVERIFY(!tile->tool()->audioButton()->isEnabled());
            QVERIFY(!shown(tile, "btnDraw"));
            QVERIFY(!shown(tile, "btnPraise"));
            QVERIFY(!shown(tile, "btnVideo"));
            leave(tile);
            // The level stays after the mouse has left: in the student build it follows the
            // channel and not the mouse.
            QVERIFY(shown(tile, "widget_bg"));
            tile->setVolume(128);
            QCOMPARE(tile->findChild<WidgetVolumeChange*>(QStringLiteral("widget_bg"))->level(), 128);
            // A closed tile is out of the channel.
            tile->close();
            QVERIFY(!tile->getIsInChannel());
        }
    }

    void theTileListFollowsTheMemberList()
    {
        // A list of its own, because this order differs from the shared lesson: the own student is
        // at 2, not at 1, and a member of type 3 is among the students.
        UserList lesson;
        MemberListBuilder()
            .member(member(kTeacherUid, 2))
            .member(member(QStringLiteral("2003"), 1, QStringLiteral("Ann")))
            .member(member(kOwnUid, 1, QStringLiteral("Bo")))
            .own()
            .member(member(QStringLiteral("3001"), 3, QStringLiteral("Observer")))
            .member(member(QStringLiteral("2004"), 1, QStringLiteral("Cy")))
            .fill(&lesson);
        // Declared before the tile list, so it is destroyed after it. The page is the parent of
        // the tiles and deletes them.
        QWidget page;
        WidgetVideoItemList tiles;
        MessageCapture logs;
        // Before init the list has no roles. The lookup returns null and logs the index -1.
        QVERIFY(!tiles.getCurUserWidget());
        QVERIFY(
            logs.contains(QStringLiteral("curUserIdx is incorrect, you may not initialized. curUserIdx:-1")));
        QVERIFY(!tiles.getTeacherWidget());
        tiles.init(lesson, &page);
        QCOMPARE(tiles.count(), lesson.getUserCount());
        // Every member has its tile at its own position, whatever its role.
        for (int i = 0; i < lesson.getUserCount(); ++i) {
            WidgetVideoItem* tile = tiles.getWidgetByIdx(i);
            QVERIFY(tile);
            QCOMPARE(tile->parent(), &page);
            QCOMPARE(tile->getUserInfo().uid, lesson.getUserInfoByIdx(i).uid);
            QCOMPARE(tiles.getWidgetByUid(tile->getUserInfo().uid), tile);
            // Only the teacher at 0 gets the teacher's tile. The member of type 3 gets another
            // kind, just like the students.
            QCOMPARE(qobject_cast<WidgetVideoItemT*>(tile) != nullptr, i == 0);
        }
        QCOMPARE(tiles.getTeacherWidget(), tiles.getWidgetByIdx(0));
        QCOMPARE(tiles.getCurUserWidget(), tiles.getWidgetByIdx(2));
        // The own tile is named by the text table ("Me"), the others by their nicknames.
        const auto name = [&tiles](int idx) {
            return tiles.getWidgetByIdx(idx)->findChild<QLabel*>(QStringLiteral("nickName"))->text();
        };
        QCOMPARE(name(2), QStringLiteral("我"));
        QCOMPARE(name(1), QStringLiteral("Ann"));
        QCOMPARE(name(3), QStringLiteral("Observer"));
        QCOMPARE(tiles.getWidgetByIdx(1)->findChild<QLabel*>(QStringLiteral("labelAlertMsg"))->text(),
            QStringLiteral("尚未进入教室"));
        // The earlier messages are dropped so that the checks below can only match new ones.
        logs.clear();
        QVERIFY(!tiles.getWidgetByIdx(-1));
        // With five tiles the last index is 4, so count() is the first one outside and appears in
        // the log as 5.
        QVERIFY(!tiles.getWidgetByIdx(tiles.count()));
        QVERIFY(logs.contains(QStringLiteral("idx is incorrect. idx:5")));
        // The leading blank makes it another uid, and the log keeps the blank after the colon.
        QVERIFY(!tiles.getWidgetByUid(QStringLiteral(" 2003")));
        QVERIFY(logs.contains(QStringLiteral("not found WidgetVideoItem, uid: 2003")));
        // Cleared, the list forgets the tiles; the page still owns them.
        tiles.clear();
        QCOMPARE(tiles.count(), 0);
        QVERIFY(!tiles.getTeacherWidget());
        // The five widgets still exist below the page, so whoever clears the list does not free
        // them by doing so.
        QCOMPARE(page.findChildren<WidgetVideoItem*>().size(), lesson.getUserCount());
    }

    void aTileShowsItsMember()
    {
        WidgetVideoItemS tile;
        UserInfo user = member(QStringLiteral("2003"), 1, QStringLiteral("Ann"));
        user.likeNum = 12;
        tile.setUserInfo(user);
        // The like count appears with an "x" before it, so 12 becomes "x12".
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("labelPraiseNum"))->text(), QStringLiteral("x12"));
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("nickName"))->text(), QStringLiteral("Ann"));
        // The id of the picture joins nickname and uid. Two members with the same name still get
        // different ids.
        QCOMPARE(tile.videoRender()->id(), QStringLiteral("Ann-2003"));
        QCOMPARE(tile.tool()->userInfo().uid, QStringLiteral("2003"));
        tile.resize(300, 200);
        tile.show();
        // The resize event of a hidden widget is held back until it is shown, so the size of the
        // picture is settled only now.
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QCOMPARE(tile.videoRender()->size(), QSize(300, 200));
        // Back from big: the picture shows, the status text goes, the tool bar is small again.
        tile.setIsBigVideo(true);
        QVERIFY(tile.studentTool()->isBig());
        // Hides the picture first, so that the return to small has something to undo.
        tile.hideVideo();
        tile.slot_switchSmallVideo();
        QVERIFY(!tile.videoRender()->isHidden());
        QVERIFY(!tile.videoRender()->isVideoMuted());
        QVERIFY(tile.findChild<QLabel*>(QStringLiteral("labelAlertMsg"))->text().isEmpty());
        QVERIFY(!tile.studentTool()->isBig());
    }

    void theBigVideoMutesOnlyItsMembersSound()
    {
        QVERIFY(m_engine->joinChannel());
        // The recorder has to exist before the sound starts, because it sees only events sent
        // after it was made.
        LiveEventRecorder events({QLatin1String(ZoLiveEvent::VolumeChange)});
        WidgetBigVideo big;
        big.setUserInfo(member(QString::number(kEchoUid), 1, QStringLiteral("Echo")));
        QVERIFY(big.setupVideoView());
        // State 1 opens the big video and 0 closes it again at the end of the test.
        big.setState(1);
        QCOMPARE(big.size(), QSize(WidgetBigVideo::kWidth, WidgetBigVideo::kHeight));
        QTRY_VERIFY_WITH_TIMEOUT(big.videoRender()->frameCount() >= 3, kWait);
        const QString echo = QString::number(kEchoUid);
        // The member must be heard first. Without a level above 0 here, the zeros after the click
        // would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!events.volumes(echo).isEmpty() && events.volumes(echo).last() > 0, kWait);
        QTest::mouseClick(big.findChild<QPushButton*>(QStringLiteral("btnAudio")), Qt::LeftButton);
        QVERIFY(big.isAudioMuted());
        // The echo is made of the own tone, so muting the own microphone could silence it as well.
        // This check rules that out as the cause of the zeros.
        QVERIFY(!m_engine->isLocalAudioMuted());
        events.clear();
        QTRY_VERIFY_WITH_TIMEOUT(events.volumes(echo).size() >= 3, kWait);
        // The first event after the click may still hold sound from before it, so it is skipped.
        // Waiting for three leaves at least two to check.
        const QVector<int> muted = events.volumes(echo).mid(1);
        QVERIFY2(std::all_of(muted.cbegin(), muted.cend(), [](int volume) { return volume == 0; }),
            "the member's level must drop to 0");
        big.setState(0);
        QVERIFY(big.isHidden());
        // Closing also mutes the picture, so the hidden view does not go on drawing.
        QVERIFY(big.videoRender()->isVideoMuted());
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestVideoTiles)
#include "test_videotiles.moc"
