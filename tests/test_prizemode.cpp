// The prize mode of the student build: the award flight overlay (its path, effects and states)
// and the student's prize page (its cards, the teacher's awards, the light). The award pictures
// are the files installed beside the program; the tiles attach to a live engine that is not
// started.

#include "live/liveengine.h"
#include "mgr/singleton.h"
#include "mgr/zostrovamgr.h"
#include "support/memberlistbuilder.h"
#include "support/signedinstudent.h"
#include "support/verifiedsender.h"
#include "utility/pathutil.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/modelwidgetvideo.h"
#include "widget/prizemodelanimation.h"
#include "widget/student/prizemodelwidgetstu.h"
#include "widget/widgetvideoitem.h"
#include "widget/widgetvideoitemlist.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>
#include <QtTest>

// Lets a flight path be a column of a data table.
Q_DECLARE_METATYPE(QVector<QRect>)

namespace {
const QString kOwnUid = QStringLiteral("10001");
const QString kOtherUid = QStringLiteral("10002");
const QString kTeacherUid = QStringLiteral("20001");
constexpr int kWait = 10000;

// Only students (type 1) get likes; the 4 comes back as "x4" on the student's card.
UserInfo member(const QString& uid, int type)
{
    UserInfo info;
    info.uid = uid;
    info.nickname = QStringLiteral("Name") + uid;
    info.userType = type;
    info.likeNum = type == 1 ? 4 : 0;
    return info;
}

// The label is found by its object name and must exist, as the result is used unchecked.
QString alertOf(WidgetVideoItem* item)
{
    return item->findChild<QLabel*>(QStringLiteral("labelAlertMsg"))->text();
}

ImMsgInfo from(const QString& uid)
{
    return TestSupport::verifiedSender(uid);
}

// An award message as the page receives it. One message may name several students; the class is
// the one initTestCase signs in to.
PrizeModelAwardControl award(const QStringList& sids, int id)
{
    PrizeModelAwardControl control;
    control.classid = QStringLiteral("9001");
    control.tid = kTeacherUid;
    control.sids = sids;
    control.awardid = id;
    return control;
}

// Turns corners into the 160 x 160 rectangles an award takes on its way, so the tables need to
// list only top left points.
QVector<QRect> rects(std::initializer_list<QPoint> corners)
{
    QVector<QRect> path;
    for (const QPoint& corner : corners)
        path.append(QRect(corner, QSize(160, 160)));
    return path;
}
} // namespace

// The overlay tests each use a bare area of 740 x 604, the page tests a page of their own. What
// they share is the member list, which init() fills again before each test and each data row.
class TestPrizeMode : public QObject
{
    Q_OBJECT
private:
    QString picture(const char* name) const
    {
        return PathUtil::joinPath(PathUtil::getResourcesDir(), QLatin1String(name));
    }

    // Null if the member has no card, which is so for the teacher: three members give three tiles
    // but two cards.
    ModelWidgetVideo* cardOf(PrizemodelwidgetStu& page, const QString& uid)
    {
        for (ModelWidgetVideo* card : page.cards()) {
            if (card->getUid() == uid)
                return card;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        SignedInStudent::signIn(kOwnUid, QStringLiteral("9001"));
        ZoStrovaMgr::instance()->setEngine(LiveEngine::instance());
        // The pictures installed beside the program are this test's fixture.
        for (const char* name :
            {"crown_big.png", "medal_big.png", "flower_big.png", "star1.png", "star2.png", "rope.png"})
            QVERIFY2(QFile::exists(picture(name)), name);
    }

    void init()
    {
        // Teacher, the own student, another student who has not come yet.
        UserList* members = MemberListBuilder()
                                .member(member(kTeacherUid, 2))
                                .member(member(kOwnUid, 1))
                                .own()
                                .member(member(kOtherUid, 1))
                                .fill();
        // The other student is left out of the channel, which gives that tile its waiting text.
        members->setIsInChannel(kTeacherUid, true);
    }

    // Takes back the engine that initTestCase handed over, so the manager does not keep it past
    // the tests.
    void cleanupTestCase() { ZoStrovaMgr::instance()->setEngine(nullptr); }

    // ---- the overlay ----

    void flightPath_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVector<QRect>>("path");
        const QPoint s(400, 100);
        // The award rises from its start by 80, 110 and 150: y goes from 100 to 20, -10 and -50.
        // It rests 17 to the right of the end point, at 300 + 17 = 317. The crown's fifth point is
        // already its last.
        QTest::newRow("crown-lands-straight")
            << 1 << rects({s, {400, 20}, {400, -10}, {400, -50}, {317, 150}, {317, 150}});
        // The fifth point lies 80 above the last, 70 against 150, so the medal drops into its
        // place from above.
        QTest::newRow("medal-from-above")
            << 2 << rects({s, {400, 20}, {400, -10}, {400, -50}, {317, 70}, {317, 150}});
        // A type without a path of its own takes the medal's.
        QTest::newRow("unknown-type-from-above")
            << 9 << rects({s, {400, 20}, {400, -10}, {400, -50}, {317, 70}, {317, 150}});
    }

    void flightPath()
    {
        QFETCH(int, type);
        QFETCH(QVector<QRect>, path);
        QCOMPARE(PrizeModelAnimation::buildPath(QPoint(400, 100), QPoint(300, 150), type), path);

        // The flight passes the six points at 0, 250, ... 1250 ms and rests on the last.
        QWidget area;
        area.resize(740, 604);
        PrizeModelAnimation overlay(&area);
        // The last argument asks for a flight; with false the award is placed at once, as
        // placements() checks.
        overlay.showAnimation(picture("crown_big.png"), QPoint(400, 100), QPoint(300, 150), type, true);
        QVERIFY(!overlay.isReady());
        QPropertyAnimation* flight = overlay.flight();
        QVERIFY(flight);
        QCOMPARE(flight->duration(), 2500);
        // keyValueAt gives an invalid value where no key was set, so each step must match exactly.
        // A step of 0.1 is 250 ms of the 2500; the sixth point is at 0.5, or 1250 ms, and the
        // award rests there for the second half.
        for (int i = 0; i < path.size(); ++i)
            QCOMPARE(flight->keyValueAt(i * 0.1).toRect(), path.at(i));
        QCOMPARE(flight->endValue().toRect(), path.last());
        // Another award meanwhile changes nothing.
        overlay.showAnimation(picture("medal_big.png"), QPoint(0, 0), QPoint(10, 10), 2, false);
        // In the medal row the type is 2 either way. There the geometry checked at the end tells
        // that the call was ignored: an award for the end point (10, 10) would rest at (27, 10).
        QCOMPARE(overlay.awardType(), type);
        QTRY_VERIFY_WITH_TIMEOUT(overlay.isReady(), kWait);
        QCOMPARE(overlay.awardLabel()->geometry(), path.last());
    }

    void crownFlightAddsItsStars()
    {
        QWidget area;
        area.resize(740, 604);
        PrizeModelAnimation overlay(&area);
        overlay.showAnimation(picture("crown_big.png"), QPoint(400, 100), QPoint(300, 150), 1, true);
        // The stars are made in the course of the flight, not at its start.
        QVERIFY(!overlay.effectLabel("starA"));
        QTRY_VERIFY_WITH_TIMEOUT(overlay.effectLabel("starC"), kWait);
        // Seen from the end point (300, 150) the stars lie at (95, 75), (50, 105) and (115, 100).
        QCOMPARE(overlay.effectLabel("starA")->pos(), QPoint(395, 225));
        QCOMPARE(overlay.effectLabel("starB")->pos(), QPoint(350, 255));
        QCOMPARE(overlay.effectLabel("starC")->pos(), QPoint(415, 250));
        // The rope belongs to the medal.
        QVERIFY(!overlay.effectLabel("rope"));
        QTRY_VERIFY_WITH_TIMEOUT(overlay.isReady(), kWait);
    }

    // An earlier award placed again: at once, ready at once, with its effects; a resize moves them.
    void placements_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QPoint>("award");
        // The effect positions are given in the order of these names.
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<QPoint>>("effects");
        // After the resize each type hangs at its own height from the card point. The medal moves
        // from y 150 to 220, and its rope and stars go the same 70 down: 90 to 160, 170 to 240,
        // 190 to 260.
        QTest::addColumn<QPoint>("awardAfterResize");
        QTest::addColumn<QList<QPoint>>("effectsAfterResize");
        // Placed at end (300, 150); resized for the card point (300, 150).
        QTest::newRow("medal-with-rope")
            << 2 << "medal_big.png" << QPoint(317, 150) << QStringList({"rope", "starA", "starB"})
            << QList<QPoint>({{297, 90}, {400, 170}, {350, 190}}) << QPoint(317, 220)
            << QList<QPoint>({{297, 160}, {400, 240}, {350, 260}});
        // The crown goes up by 150 on the resize, from y 150 to 0, and its stars with it: 225 to
        // 75, 255 to 105 and 250 to 100.
        QTest::newRow("crown") << 1 << "crown_big.png" << QPoint(317, 150)
                               << QStringList({"starA", "starB", "starC"})
                               << QList<QPoint>({{395, 225}, {350, 255}, {415, 250}}) << QPoint(317, 0)
                               << QList<QPoint>({{395, 75}, {350, 105}, {415, 100}});
        // A type without effects has the award label alone and goes down by 50.
        QTest::newRow("ball-no-effects") << 6 << "ball_big.png" << QPoint(317, 150) << QStringList()
                                         << QList<QPoint>() << QPoint(317, 200) << QList<QPoint>();
    }

    void placements()
    {
        QFETCH(int, type);
        QFETCH(QString, file);
        QFETCH(QPoint, award);
        QFETCH(QStringList, labels);
        QFETCH(QList<QPoint>, effects);
        QFETCH(QPoint, awardAfterResize);
        QFETCH(QList<QPoint>, effectsAfterResize);
        QWidget area;
        area.resize(740, 604);
        PrizeModelAnimation overlay(&area);
        // The converted file name lives until the end of this statement, which is long enough for
        // picture() to build its path from it.
        overlay.showAnimation(
            picture(file.toUtf8().constData()), QPoint(400, 100), QPoint(300, 150), type, false);
        QVERIFY(overlay.isReady());
        QVERIFY(!overlay.flight());
        QCOMPARE(overlay.awardLabel()->pos(), award);
        // The effects may come a little after the award, so the count is waited for. It is exact:
        // the award's label and one for each effect, which also rules out extra ones.
        QTRY_COMPARE_WITH_TIMEOUT(overlay.findChildren<QLabel*>().size(), 1 + labels.size(), kWait);
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(overlay.effectLabel(labels.at(i))->pos(), effects.at(i));
        // Takes the new size of the overlay and the card's point, and moves the labels that exist
        // instead of starting the award again.
        overlay.resetPosition(QSize(800, 620), QPoint(300, 150));
        QCOMPARE(overlay.size(), QSize(800, 620));
        QCOMPARE(overlay.awardLabel()->pos(), awardAfterResize);
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(overlay.effectLabel(labels.at(i))->pos(), effectsAfterResize.at(i));
    }

    // A picture that cannot be read shows nothing, and the student's next award still flies.
    void aMissingPictureLeavesTheOverlayFree()
    {
        QWidget area;
        area.resize(740, 604);
        PrizeModelAnimation overlay(&area);
        overlay.showAnimation(picture("no_such_award.png"), QPoint(400, 100), QPoint(300, 150), 1, true);
        // The overlay must be ready again after the failed load. If it stayed busy, the next award
        // would be ignored like one that comes during a flight.
        QVERIFY(overlay.isReady());
        QVERIFY(!overlay.flight());
        overlay.showAnimation(picture("crown_big.png"), QPoint(400, 100), QPoint(300, 150), 1, true);
        QVERIFY(!overlay.isReady());
        QVERIFY(overlay.flight());
    }

    void flowerRainClosesEveryFlower()
    {
        QWidget area;
        area.resize(740, 604);
        PrizeModelAnimation overlay(&area);
        overlay.slot_scatterFlowers();
        // The flowers are made over time, so the test waits first for all 60 to be created and
        // then for all 60 to be closed.
        QTRY_COMPARE_WITH_TIMEOUT(overlay.flowersCreated(), 60, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(overlay.flowersClosed(), 60, kWait);
        for (QLabel* flower : overlay.findChildren<QLabel*>())
            QVERIFY(!flower->isVisible());
    }

    // ---- the student's page ----

    void firstEntryBuildsTheCards()
    {
        PrizemodelwidgetStu page;
        page.resize(1026, 694);
        QCOMPARE(page.getModeType(), 1);
        // The student's page is entered with null for both arguments.
        page.enterMode(nullptr, nullptr);
        // The teacher has a tile in the list but no card; the cards follow the order of the member
        // list, the own student first.
        QCOMPARE(page.getVideoList()->count(), 3);
        QCOMPARE(page.cards().size(), 2);
        QCOMPARE(page.cards().at(0)->getUid(), kOwnUid);
        QCOMPARE(page.cards().at(1)->getUid(), kOtherUid);
        QCOMPARE(page.cards().at(0)->likeNumText(), QStringLiteral("x4"));
        WidgetVideoItemList* tiles = page.getVideoList();
        // The own tile counts as present; the other student has not come yet.
        QCOMPARE(alertOf(tiles->getWidgetByUid(kOwnUid)), QString());
        QCOMPARE(alertOf(tiles->getWidgetByUid(kOtherUid)), QStringLiteral("小伙伴正在赶来..."));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        WidgetVideoItem* teacher = page.teacherTile();
        QVERIFY(teacher);
        // The teacher's tile sits at the right edge, one pixel from the top. Its place is waited
        // for, since the layout may settle only after the window is exposed.
        QTRY_COMPARE(teacher->geometry(),
            QRect(page.width() - teacher->width(), 1, teacher->width(), teacher->height()));

        // A later entry refreshes, it builds nothing again.
        page.leave();
        page.enterMode(nullptr, nullptr);
        QCOMPARE(page.findChildren<ModelWidgetVideo*>().size(), 2);
        // The text for the same absent student differs between the entries: the first says that
        // the classmate is on the way, a later one takes "notcomingyet".
        QCOMPARE(alertOf(tiles->getWidgetByUid(kOtherUid)),
            Translatelanguage::instance()->getText("notcomingyet"));
    }

    void awardsOfTheTeacherFlyAndAreRemembered()
    {
        PrizemodelwidgetStu page;
        page.resize(1026, 694);
        page.enterMode(nullptr, nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        UserList* members = UserList::instance();

        // Two students, one flower each.
        page.slot_PrizePresentation(from(kTeacherUid), award({kOwnUid, kOtherUid}, 3));
        // Each student has an overlay of their own, so one message starts two flights.
        for (const QString& uid : {kOwnUid, kOtherUid}) {
            PrizeModelAnimation* overlay = page.animationOf(uid);
            QVERIFY(overlay && overlay->flight() && !overlay->isReady());
            QCOMPARE(overlay->awardType(), 3);
            // The award is recorded when its flight starts, not when it lands.
            QCOMPARE(members->findUserByUid(uid).award_id, QStringLiteral("3"));
        }
        // A second award while the flowers fly: the flying students keep theirs.
        PrizeModelAnimation* flying = page.animationOf(kOwnUid);
        page.slot_PrizePresentation(from(kTeacherUid), award({kOwnUid}, 1));
        QCOMPARE(page.animationOf(kOwnUid), flying);
        // An award refused because of a flight is not recorded either; otherwise the list and the
        // picture on the card would differ.
        QCOMPARE(members->findUserByUid(kOwnUid).award_id, QStringLiteral("3"));
        // Awards from anybody but the teacher are not obeyed.
        QTRY_VERIFY_WITH_TIMEOUT(page.animationOf(kOtherUid)->isReady(), kWait);
        // The other student's overlay is ready by now and would take an award, so the sender is
        // the only ground for refusing this one.
        page.slot_PrizePresentation(from(kOwnUid), award({kOtherUid}, 2));
        QCOMPARE(members->findUserByUid(kOtherUid).award_id, QStringLiteral("3"));
        // An id without a picture is recorded, and nothing is drawn for it.
        page.slot_PrizePresentation(from(kTeacherUid), award({kOtherUid}, 9));
        QCOMPARE(members->findUserByUid(kOtherUid).award_id, QStringLiteral("9"));
        // The flower that lay there is taken away, so the card does not go on showing an award
        // that is no longer recorded.
        QVERIFY(!page.animationOf(kOtherUid)->awardLabel());
        // The one whose flower landed meanwhile takes the next award.
        QTRY_VERIFY_WITH_TIMEOUT(page.animationOf(kOwnUid)->isReady(), kWait);
        page.slot_PrizePresentation(from(kTeacherUid), award({kOwnUid}, 1));
        QCOMPARE(members->findUserByUid(kOwnUid).award_id, QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(page.animationOf(kOwnUid)->isReady(), kWait);

        // Shown again, the page places the recorded awards at once where the flights ended.
        page.hide();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The overlay is asked for again after the page is shown, not kept from before. It holds
        // the crown without a flight and is ready at once.
        PrizeModelAnimation* crown = page.animationOf(kOwnUid);
        QVERIFY(crown && !crown->flight() && crown->isReady());
        ModelWidgetVideo* card = cardOf(page, kOwnUid);
        // The card's corner in the area the awards fly over.
        const QPoint p = PrizeModel::cardPoint(card, page.findChild<QWidget*>(QStringLiteral("widget_main")));
        // The crown lies 110 above the card's corner, and 17 to the right like the other awards.
        QCOMPARE(crown->awardLabel()->pos(), QPoint(p.x() + 17, p.y() - 110));
        // The recorded 9 still has no picture, so showing the page again draws nothing for it.
        QVERIFY(!page.animationOf(kOtherUid)->awardLabel());
    }

    // A medal hangs on its card between the tile's text (the student who has not come yet) and the
    // name strip: neither its picture nor its cord covers them, at the page's first size and a
    // larger one.
    void theMedalLeavesTheNameAndTheTileTextInSight_data()
    {
        QTest::addColumn<QSize>("pageSize");
        QTest::newRow("form size") << QSize(1026, 694);
        QTest::newRow("large") << QSize(1300, 900);
    }

    void theMedalLeavesTheNameAndTheTileTextInSight()
    {
        QFETCH(QSize, pageSize);
        // The tile has its waiting text only for a student who is not in the channel.
        UserList::instance()->setIsInChannel(kOtherUid, false);
        PrizemodelwidgetStu page;
        page.resize(pageSize);
        page.enterMode(nullptr, nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.slot_PrizePresentation(from(kTeacherUid), award({kOtherUid}, 2));
        // The medal is measured after landing; on its way it would be somewhere else.
        QTRY_VERIFY_WITH_TIMEOUT(page.animationOf(kOtherUid)->isReady(), kWait);
        PrizeModelAnimation* overlay = page.animationOf(kOtherUid);
        ModelWidgetVideo* card = cardOf(page, kOtherUid);
        // Brings a rectangle from a widget's own coordinates into the page's. The widgets compared
        // below have different parents, so their own coordinates do not fit together.
        const auto onPage = [&page](const QWidget* widget, const QRect& rect) {
            return rect.translated(widget->mapTo(&page, QPoint(0, 0)));
        };
        // Where a label's picture shows: its opaque pixels, placed as the label draws them.
        const auto drawn = [&](const QLabel* label) {
            const QImage picture = label->pixmap()->toImage();
            QRect opaque;
            // Joins the pixels into one enclosing rectangle. Those with an alpha of 32 or less out
            // of 255 do not count, so a transparent margin around the picture is no overlap.
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qAlpha(picture.pixel(x, y)) > 32)
                        opaque |= QRect(x, y, 1, 1);
            // The picture may be smaller than its label: centred in 160 x 160, one of 100 x 100
            // starts at (30, 30). What reaches past the label is cut off below, as it is not
            // drawn.
            const QRect placed = QStyle::alignedRect(
                label->layoutDirection(), label->alignment(), picture.size(), label->contentsRect());
            return onPage(label, opaque.translated(placed.topLeft()).intersected(label->rect()));
        };
        const QRect medal = drawn(overlay->awardLabel());
        const QRect cord = drawn(overlay->effectLabel(QStringLiteral("rope")));
        auto* name = card->findChild<QLabel*>(QStringLiteral("label_nickname"));
        auto* strip = card->findChild<QWidget*>(QStringLiteral("widget_data"));
        auto* alert = card->findChild<QLabel*>(QStringLiteral("labelAlertMsg"));
        QVERIFY(name && strip && alert);
        QCOMPARE(alert->text(), QStringLiteral("小伙伴正在赶来..."));
        // The room the text itself takes, placed by the label's alignment. The whole label may be
        // larger than its text, and covering an empty part of it does no harm.
        const QRect textRect = onPage(alert,
            QStyle::alignedRect(alert->layoutDirection(), alert->alignment(),
                alert->fontMetrics().boundingRect(alert->text()).size(), alert->contentsRect()));
        const auto show = [](const QRect& r) {
            return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        // The medal must keep clear of the strip and the name; the cord is tested against the
        // tile's text only.
        QVERIFY2(
            !medal.intersects(onPage(strip, strip->rect())) && !medal.intersects(onPage(name, name->rect())),
            qPrintable(QStringLiteral("medal %1, name strip %2")
                           .arg(show(medal), show(onPage(strip, strip->rect())))));
        QVERIFY2(!cord.intersects(textRect) && !medal.intersects(textRect),
            qPrintable(
                QStringLiteral("cord %1, medal %2, text %3").arg(show(cord), show(medal), show(textRect))));
        // The medal lies on its card.
        QVERIFY(onPage(card, card->rect()).contains(medal));
    }

    void theLightTurnsOnlyWhileShown()
    {
        PrizemodelwidgetStu page;
        page.resize(1026, 694);
        QVERIFY(!page.isLightTurning());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Showing the page is enough to start the light; the mode has not been entered here.
        QVERIFY(page.isLightTurning());
        const int before = page.getLightAngle();
        // The light turns with time, so the test waits for a new angle instead of expecting a
        // certain one.
        QTRY_VERIFY_WITH_TIMEOUT(page.getLightAngle() != before, kWait);
        page.hide();
        QVERIFY(!page.isLightTurning());
    }

    void membersLeavingAndComingBack()
    {
        PrizemodelwidgetStu page;
        page.enterMode(nullptr, nullptr);
        WidgetVideoItem* other = page.getVideoList()->getWidgetByUid(kOtherUid);
        page.slot_onChannelUserLeaved(kOtherUid);
        // The text is the nickname from member() followed by the translated words, here beginning
        // with Name10002.
        QCOMPARE(alertOf(other),
            QStringLiteral("Name") + kOtherUid
                + Translatelanguage::instance()->getText("alreadyleftclassroom"));
        QVERIFY(!other->getIsInChannel());
        page.slot_onChannelUserJoined(kOtherUid);
        // Coming back clears the text and does not bring back the one for a student still on the
        // way.
        QCOMPARE(alertOf(other), QString());
        QVERIFY(other->getIsInChannel());
        // A camera turned off in the lesson.
        UserList::instance()->setIsInChannel(kOtherUid, true);
        // The page is not called here: the change in the member list alone must reach the tile.
        // The student is marked present first, as the camera text is for a member who is in the
        // lesson.
        UserList::instance()->setIsMuteVideo(kOtherUid, true);
        QCOMPARE(alertOf(other), Translatelanguage::instance()->getText("cameraNotOpen"));
    }
};

// Widgets need a QApplication, and the page tests wait for a window to be exposed, so a platform
// that shows windows is needed.
QTEST_MAIN(TestPrizeMode)
#include "test_prizemode.moc"
