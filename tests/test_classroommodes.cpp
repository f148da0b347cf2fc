/*
 * Checks how the student's full-video page builds, places and refreshes its tiles, and how the
 * award card shows likes and answers clicks. Before each test the shared member list is filled
 * again with a teacher and two students; the page makes its tiles from it on first entry and only
 * updates them afterwards. The tests then change that list or call the page's join and leave slots
 * directly, and read the outcome from each tile's alert text, mute state and visibility.
 */
#include "live/liveengine.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"
#include "support/memberlistbuilder.h"
#include "support/signedinstudent.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/fullmodelwidget.h"
#include "widget/modelwidgetvideo.h"
#include "widget/widgetvideo.h"
#include "widget/widgetvideoitemlist.h"
#include "widget/widgetvideoitems.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kOwnUid = QStringLiteral("10001");
const QString kOtherUid = QStringLiteral("10002");
const QString kTeacherUid = QStringLiteral("20001");

// The nickname is built from the uid, so a text that names the member can be predicted: 10002
// becomes "Name10002".
UserInfo member(const QString& uid, int type)
{
    UserInfo info;
    info.uid = uid;
    info.nickname = QStringLiteral("Name") + uid;
    info.userType = type;
    return info;
}

// Expects the tile to contain a label of this name, as the result of the lookup is used directly.
QString alertOf(WidgetVideoItem* item)
{
    return item->findChild<QLabel*>(QStringLiteral("labelAlertMsg"))->text();
}

bool mutedOf(WidgetVideoItem* item)
{
    return item->videoRender()->isVideoMuted();
}

QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}
} // namespace

// The full-video page and the award-layout card of the student build. The tiles attach to a live
// engine that is not started (their views are accepted and nothing is rendered).
class TestClassroomModes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SignedInStudent::signIn(kOwnUid, QStringLiteral("9001"));
        ZoStrovaMgr::instance()->setEngine(LiveEngine::instance());
    }

    // Qt Test calls this before each test function and each data row, so presence and camera flags
    // set by one test do not reach the next.
    void init()
    {
        // Teacher, the own student, another student who has not come yet.
        UserList* members = MemberListBuilder()
                                .member(member(kTeacherUid, 2))
                                .member(member(kOwnUid, 1))
                                .own()
                                .member(member(kOtherUid, 1))
                                .fill();
        // Only the teacher is marked present. The own student stays unmarked on purpose, so the
        // first test can tell its tile from that of the absent student.
        members->setIsInChannel(kTeacherUid, true);
    }

    void cleanupTestCase() { ZoStrovaMgr::instance()->setEngine(nullptr); }

    void firstEntryBuildsLaterEntriesRefresh()
    {
        FullModelWidget page;
        page.resize(1026, 695);
        QCOMPARE(page.getModeType(), 2);
        QCOMPARE(page.getVideoList()->count(), 0);
        // An empty list is handed over, so the three tiles counted below must come from the member
        // list.
        WidgetVideoItemList handedOver;
        page.enterMode(nullptr, &handedOver);
        WidgetVideoItemList* tiles = page.getVideoList();
        QCOMPARE(tiles->count(), 3);
        // The teacher's tile fills the page; the last student tile is the corner tile.
        WidgetVideoItem* teacher = tiles->getWidgetByUid(kTeacherUid);
        QVERIFY(teacher->parentWidget() == page.findChild<QWidget*>(QStringLiteral("mainwidget")));
        QCOMPARE(page.cornerTile(), qobject_cast<WidgetVideoItemS*>(tiles->getWidgetByUid(kOtherUid)));
        // The own tile counts as present before the member list marks it; the other has not come.
        WidgetVideoItem* own = tiles->getWidgetByUid(kOwnUid);
        QCOMPARE(alertOf(own), QString());
        QVERIFY(!mutedOf(own));
        WidgetVideoItem* other = tiles->getWidgetByUid(kOtherUid);
        // In the program's language, as in the other modes.
        QCOMPARE(alertOf(other), Translatelanguage::instance()->getText(QStringLiteral("notcomingyet")));
        QVERIFY(mutedOf(other));

        page.leave();
        page.enterMode(nullptr, &handedOver);
        // Entering again without a list is allowed and must also leave the existing tiles in
        // place.
        page.enterMode(nullptr, nullptr);
        QCOMPARE(tiles->count(), 3); // refreshed, not built again
        // Counts the real child widgets as well, because a rebuilt tile could linger under the
        // page without being in its list.
        QCOMPARE(page.findChildren<WidgetVideoItem*>().size(), 3);
        QCOMPARE(alertOf(other), text("notcomingyet"));
        // Once the member is present, the camera flag decides the alert: the same tile goes from
        // "notcomingyet" to "cameraNotOpen" on the next entry and stays muted.
        UserList::instance()->setIsInChannel(kOtherUid, true);
        UserList::instance()->setIsMuteVideo(kOtherUid, true);
        page.enterMode(nullptr, &handedOver);
        QCOMPARE(alertOf(other), text("cameraNotOpen"));
        QVERIFY(mutedOf(other));
    }

    void cornerTileFollowsTheTopRightCorner()
    {
        FullModelWidget page;
        page.resize(800, 600);
        page.enterMode(nullptr, nullptr);
        WidgetVideoItemS* corner = page.cornerTile();
        QVERIFY(corner);
        corner->resize(200, 150);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The x position is page width less tile width, 800 - 200 = 600, with y kept at 1; at
        // width 1000 it becomes 800. Polled, since the move may come only after the window has
        // handled its events.
        QTRY_COMPARE(corner->geometry(), QRect(600, 1, 200, 150));
        page.resize(1000, 700);
        QTRY_COMPARE(corner->geometry(), QRect(800, 1, 200, 150));
    }

    // The page is shown without enterMode, so there is no corner tile and painting has to cope
    // with a null one.
    void paintingWithoutTilesMovesNothing()
    {
        FullModelWidget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.repaint();
        QVERIFY(!page.cornerTile());
    }

    void membersLeavingAndComingBack()
    {
        FullModelWidget page;
        page.enterMode(nullptr, nullptr);
        WidgetVideoItem* other = page.getVideoList()->getWidgetByUid(kOtherUid);
        // The slots are called without touching the member list, so the tile's own presence flag
        // and alert must follow from the call alone.
        page.slot_onChannelUserJoined(kOtherUid);
        QCOMPARE(alertOf(other), QString());
        QVERIFY(!mutedOf(other));
        QVERIFY(other->getIsInChannel());
        page.slot_onChannelUserLeaved(kOtherUid);
        // A leaving member is named in the alert, here "Name10002" followed by the translated
        // text, while the video is muted and its view hidden; joining again undoes this.
        QCOMPARE(alertOf(other), QStringLiteral("Name") + kOtherUid + text("alreadyleftclassroom"));
        QVERIFY(mutedOf(other));
        QVERIFY(!other->getIsInChannel());
        QVERIFY(other->videoRender()->isHidden());
        page.slot_onChannelUserJoined(kOtherUid);
        QCOMPARE(alertOf(other), QString());
        QVERIFY(!other->videoRender()->isHidden());
        // Nothing is asserted afterwards; the call only has to return without reaching for a
        // missing tile.
        page.slot_onChannelUserJoined(QStringLiteral("99999")); // no tile: nothing
    }

    // Each row runs awardCard once. Zero likes still show as "x0", not as an empty label.
    void awardCard_data()
    {
        QTest::addColumn<int>("likes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << 0 << "x0";
        QTest::newRow("twelve") << 12 << "x12";
    }

    void awardCard()
    {
        QFETCH(int, likes);
        QFETCH(QString, shown);
        ModelWidgetVideo card;
        card.setUid(kOwnUid);
        card.setName(QStringLiteral("Lily"));
        card.setLikeNum(likes);
        QCOMPARE(card.likeNumText(), shown);
        QCOMPARE(card.name(), QStringLiteral("Lily"));
        QCOMPARE(card.size(), QSize(197, 260));
        // Created without a parent; addVideoWidget puts it under widget_video, whose deletion
        // along with the card then frees it.
        auto* tile = new QWidget;
        card.addVideoWidget(tile);
        QCOMPARE(tile->parentWidget(), card.findChild<QWidget*>(QStringLiteral("widget_video")));

        // Student role: a left click reports false and changes no look; other buttons nothing.
        const QString strip = card.findChild<QWidget*>(QStringLiteral("widget_data"))->styleSheet();
        // Deselecting has no lasting effect in this role: after this call and two left clicks the
        // strip looks the same and isSelected is still true, although both clicks report false.
        card.setSelected(false);
        QSignalSpy selected(&card, &ModelWidgetVideo::signal_isSelect);
        card.show();
        QTest::mouseClick(&card, Qt::RightButton);
        QTest::mouseClick(&card, Qt::MiddleButton);
        QVERIFY(selected.isEmpty());
        QTest::mouseClick(&card, Qt::LeftButton);
        QTest::mouseClick(&card, Qt::LeftButton);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.at(0), QVariantList({kOwnUid, false}));
        QCOMPARE(selected.at(1), QVariantList({kOwnUid, false}));
        QCOMPARE(card.findChild<QWidget*>(QStringLiteral("widget_data"))->styleSheet(), strip);
        QVERIFY(card.isSelected());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestClassroomModes)
#include "test_classroommodes.moc"
