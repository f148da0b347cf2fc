/*
 * Drives video tiles as widgets that are never shown and checks their labels, the buttons they
 * reveal, the signals they emit and, for the teacher's own tile, the mute state of the live
 * engine. The setup logs in one uid and starts the engine under it. Each test then builds its own
 * tiles on the stack, gives most of them a member and acts through events, clicks or slots. The
 * engine is shared by the whole run, so a test that mutes a device has to unmute it before it
 * ends.
 */
#include "live/liveengine.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zostrovamgr.h"
#include "support/testsupport.h"
#include "widget/widgetvideo.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetvideoitemt.h"
#include "widget/widgetvideotoolstudentrole.h"
#include "widget/widgetvideotoolteacherrole.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The login, the engine and the teacher tiles given a member share this uid, so such a tile stands
// for the local user.
const QString kOwnUid = QStringLiteral("1001");
// Upper limit in milliseconds for the first video frame; the wait ends as soon as the frame is
// there.
constexpr int kWait = 10000;

// The tests pass userType 1 for students and 2 for the teacher. Fields not set here, such as
// likeNum, keep their defaults.
UserInfo member(const QString& uid, int userType, const QString& nickname)
{
    UserInfo info;
    info.uid = uid;
    info.userType = userType;
    info.nickname = nickname;
    return info;
}

// sendEvent delivers at once, so the tile has already reacted when this returns, and no real
// cursor is needed.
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

// Asks isHidden, not isVisible: the tiles are never shown, so isVisible would be false for all
// their children. A missing child also counts as not shown, so a negative check does not prove
// that the child exists.
bool shown(const QWidget* parent, const char* name)
{
    const auto* child = parent->findChild<QWidget*>(QLatin1String(name));
    return child && !child->isHidden();
}

// The tile keeps ownership; the result is null when no push button has that object name.
QPushButton* button(const QWidget* parent, const char* name)
{
    return parent->findChild<QPushButton*>(QLatin1String(name));
}
} // namespace

// The video tiles in the teacher's hands: the buttons of a student's tile under the mouse and what
// they ask for, and the teacher's own microphone and camera on the engine's virtual devices.
class TestVideoTilesTeacher : public QObject
{
    Q_OBJECT
private:
    // Taken from ZoStrovaMgr once the setup has initialised it, and released after the last test.
    LiveEngine* m_engine = nullptr;

private slots:
    void initTestCase()
    {
        // Set before init, so that the variable is in place when the engine starts.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(TestSupport::resetUserFolders());
        // QSignalSpy can record arguments of these types only when they are registered.
        qRegisterMetaType<UserInfo>();
        qRegisterMetaType<WidgetVideoItem*>();
        TeacherLoginDataEntity login;
        login.id = kOwnUid;
        Singleton<TeacherCurrentUser>::instance()->setLoginData(login);
        ZoLiveInitParams params;
        params.userId = kOwnUid;
        ZoStrovaMgr::instance()->init(params);
        m_engine = ZoStrovaMgr::instance()->engine();
        QVERIFY(m_engine && m_engine->isInitialized());
    }

    void cleanupTestCase() { m_engine->release(); }

    // A student's label joins nickname and uid with a dash. An empty nickname leaves the bare uid
    // without a dash, and the teacher's label has no uid.
    void aStudentTileNamesTheStudentWithTheUid()
    {
        WidgetVideoItemS named;
        named.setUserInfo(member(QStringLiteral("2003"), 1, QStringLiteral("Ann")));
        WidgetVideoItemS unnamed;
        unnamed.setUserInfo(member(QStringLiteral("2004"), 1, QString()));
        WidgetVideoItemT teacher;
        teacher.setUserInfo(member(kOwnUid, 2, QStringLiteral("Tess")));
        const auto name = [](const QWidget* tile) {
            return tile->findChild<QLabel*>(QStringLiteral("nickName"))->text();
        };
        QCOMPARE(name(&named), QStringLiteral("Ann-2003"));
        QCOMPARE(name(&unnamed), QStringLiteral("2004"));
        QCOMPARE(name(&teacher), QStringLiteral("Tess"));

        // A name wider than the label ends in an ellipsis inside it; the tip holds it whole.
        WidgetVideoItemS longName;
        longName.setUserInfo(member(QStringLiteral("10001"), 1, QStringLiteral("Demo Student Longname")));
        const QLabel* label = longName.findChild<QLabel*>(QStringLiteral("nickName"));
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        // Measured in the label's own font, so the check does not depend on a number of
        // characters.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->maximumWidth());
        QCOMPARE(label->toolTip(), QStringLiteral("Demo Student Longname-10001"));
    }

    void theMouseOverAStudentTileOffersDrawingAndPraise()
    {
        WidgetVideoItemS tile;
        tile.setUserInfo(member(QStringLiteral("2003"), 1, QStringLiteral("Ann")));
        tile.setIsInChannel(true);
        // Puts the tile in its resting state, from which the Enter event has to bring the buttons
        // out.
        tile.setToolButtonsVisible(false);
        QVERIFY(shown(&tile, "widget_bg"));
        QVERIFY(!shown(&tile, "btnDraw"));
        enter(&tile);
        QVERIFY(shown(&tile, "btnDraw"));
        QVERIFY(shown(&tile, "btnPraise"));
        QVERIFY(tile.tool()->audioButton()->isEnabled());
        leave(&tile);
        QVERIFY(!shown(&tile, "btnDraw"));
        QVERIFY(!shown(&tile, "btnPraise"));
        QVERIFY(shown(&tile, "widget_bg"));
        // Big, the tile shows none of its buttons, only the spacer.
        tile.setIsBigVideo(true);
        QVERIFY(!shown(&tile, "widget_bg"));
        QVERIFY(!shown(&tile, "btnDraw"));
        QVERIFY(shown(&tile, "widget_spacer"));
    }

    // The buttons are clicked without the mouse over the tile: click() needs an enabled button,
    // not a visible one.
    void aStudentTilesButtonsAskForItsMember()
    {
        WidgetVideoItemS tile;
        UserInfo ann = member(QStringLiteral("2003"), 1, QStringLiteral("Ann"));
        ann.likeNum = 7;
        tile.setUserInfo(ann);
        QSignalSpy audio(&tile, &WidgetVideoItemS::signal_setEnableAudio);
        QSignalSpy draw(&tile, &WidgetVideoItemS::signal_setEnableDraw);
        QSignalSpy praise(&tile, &WidgetVideoItemS::signal_clickePraise);
        button(&tile, "btnAudio")->click();
        button(&tile, "btnAudio")->click();
        button(&tile, "btnDraw")->click();
        button(&tile, "btnPraise")->click();
        QCOMPARE(audio.size(), 2);
        // The second argument is the wanted state, not the button's check: the first click asks
        // for audio off, the second for audio on.
        QCOMPARE(audio.at(0), QVariantList({QStringLiteral("2003"), false}));
        QCOMPARE(audio.at(1), QVariantList({QStringLiteral("2003"), true}));
        QCOMPARE(draw.size(), 1);
        QCOMPARE(draw.at(0), QVariantList({QStringLiteral("2003"), false}));
        QCOMPARE(praise.size(), 1);
        const UserInfo praised = praise.at(0).at(0).value<UserInfo>();
        QCOMPARE(praised.uid, QStringLiteral("2003"));
        // The signal carries the member as it was set; the tile itself does not raise the count of
        // 7.
        QCOMPARE(praised.likeNum, 7);
        // Set from outside, the audio button's check means the member is muted.
        tile.setAudioChecked(true);
        QVERIFY(!tile.studentTool()->isAudioOn());
        // A student's audio button must leave the local microphone alone.
        QVERIFY(!m_engine->isLocalAudioMuted());
    }

    void aStudentTileGoesBigAndBackOnItsZoom()
    {
        WidgetVideoItemS tile;
        tile.setUserInfo(member(QStringLiteral("2003"), 1, QStringLiteral("Ann")));
        QSignalSpy big(&tile, &WidgetVideoItemS::signal_switchBigVideo);
        QSignalSpy small(&tile, &WidgetVideoItemS::signal_switchSmallVideo);
        tile.studentTool()->on_btnZoom_clicked();
        QCOMPARE(big.size(), 1);
        // The signal hands over the tile itself, so a receiver can tell which one to enlarge.
        QCOMPARE(big.at(0).at(0).value<WidgetVideoItem*>(), &tile);
        QVERIFY(tile.studentTool()->isBig());
        tile.studentTool()->on_btnZoom_clicked();
        QCOMPARE(small.size(), 1);
        QVERIFY(!tile.studentTool()->isBig());
        // Going back must not emit the enlarging signal a second time.
        QCOMPARE(big.size(), 1);
    }

    void theTeachersToolBarSwitchesTheOwnMicrophoneAndCamera()
    {
        WidgetVideoItemT own;
        own.setUserInfo(member(kOwnUid, 2, QStringLiteral("Tess")));
        own.setIsInChannel(true);
        enter(&own);
        QVERIFY(shown(&own, "btnVideo"));
        own.switchSmallVideo();
        // Frames arrive asynchronously. Waiting for one first gives meaning to the later check
        // that muting leaves no frame.
        QTRY_VERIFY_WITH_TIMEOUT(own.videoRender()->frameCount() > 0, kWait);
        QPushButton* microphone = button(&own, "btnAudio");
        QTest::mouseClick(microphone, Qt::LeftButton);
        QVERIFY(m_engine->isLocalAudioMuted());
        QTest::mouseClick(microphone, Qt::LeftButton);
        QVERIFY(!m_engine->isLocalAudioMuted());
        // Set from outside, the camera button reaches nothing; a click turns the own camera off.
        own.teacherTool()->setVideoBtnChecked();
        QVERIFY(!m_engine->isLocalVideoMuted());
        // Unchecks the button again, so that the next click checks it and turns the camera off.
        own.teacherTool()->setVideoBtnUnchecked();
        QTest::mouseClick(button(&own, "btnVideo"), Qt::LeftButton);
        QVERIFY(m_engine->isLocalVideoMuted());
        QVERIFY(own.videoRender()->isVideoMuted());
        QVERIFY(!own.videoRender()->hasFrame());
        // Turns the camera back on, which also leaves the shared engine unmuted.
        QTest::mouseClick(button(&own, "btnVideo"), Qt::LeftButton);
        QVERIFY(!m_engine->isLocalVideoMuted());
        QVERIFY(!own.videoRender()->isVideoMuted());
    }

    void theZoomButtonReturnsToTheClassMode()
    {
        WidgetVideoItemT own;
        own.addZoomButton();
        // The request goes out through the shared signal queue and not through the tile, so the
        // spy listens there.
        QSignalSpy modes(Singleton<SignalQueueMgr>::instance(), &SignalQueueMgr::signal_switchClassMode);
        QPushButton* zoom = button(&own, "zoomPushButton");
        QVERIFY(zoom);
        QCOMPARE(zoom->parentWidget()->objectName(), QStringLiteral("widgetControl"));
        zoom->click();
        QCOMPARE(modes.size(), 1);
        QCOMPARE(modes.at(0).at(0).toInt(), 0);
    }
};

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestVideoTilesTeacher)
#include "test_videotiles_teacher.moc"
