// The student lobby window offscreen against the stand-in operator API: the first load shows today's
// lessons under today's selected cell, the week buttons stop at their limits, banners with their
// dots, a card's join click enters the lesson through the lobby base, the session-refused box once,
// the supervision start, the title bar's double click, the day's media after a lesson closes, and the
// notice pop-up and panel.
#include "mgr/languageinternationalization.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/upgrademgr.h"
#include "mgr/zodevicemgr.h"
#include "standin-server/standinapi.h"
#include "support/logcollector.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "utility/translatelanguage.h"
#include "utility/widget/dialogframe.h"
#include "utility/widget/loadingwidget.h"
#include "widget/student/coursedetailsitem.h"
#include "widget/student/coursemainwidget.h"
#include "widget/student/darkeneffect.h"
#include "widget/student/onedayclasswidget.h"
#include "widget/student/studentlobby.h"
#include "widget/student/studentmsgwidget.h"
#include "widget/student/supervisionclass.h"
#include "widget/student/timetableitem.h"
#include "widget/student/widgetnotice.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// An upper limit, not a delay: the waiting macros poll and go on as soon as their condition holds.
constexpr int kWaitMs = 10000;
// The request behind the lobby's lesson load; tests make it fail or count its calls by this path.
const QString kSummary = QStringLiteral("/PcStudents/getBookedClassListNew");

// The lobby with its lesson entry recorded instead of entering.
class RecordingLobby : public CourseMainWidget
{
public:
    RecordingLobby()
        : CourseMainWidget(nullptr) // never leaves for a classroom or a login window
    {
    }
    // Ids in call order, repeats included, so comparing with a one-element list also proves that
    // the lesson was entered once.
    QStringList joined;
    void joinClass(const QString& classId) override { joined.append(classId); }
};

// Picks lessons by the local date of their begin time and keeps the API's order, which matters
// because the tests compare this list with shownLessons() element by element.
QStringList todaysLessons(const StandInApi& api)
{
    QStringList ids;
    for (const StandInApi::Lesson& lesson : api.lessons()) {
        if (QDateTime::fromSecsSinceEpoch(lesson.beginTime).date() == QDate::currentDate())
            ids << lesson.id;
    }
    return ids;
}

// Lists the booked cards first, then the finished ones. Without a day panel the result is empty,
// so a caller that expects lessons can poll this while the panel is still being made.
QStringList shownLessons(CourseMainWidget& lobby)
{
    QStringList ids;
    if (OneDayClassWidget* panel = lobby.dayPanel()) {
        for (CourseDetailsItem* card : panel->bookedCards() + panel->finishedCards())
            ids << card->lesson().id;
    }
    return ids;
}

// Finds message boxes at any depth below the lobby, so a box must have the lobby as an ancestor to
// be counted. Hidden ones are left out because a dismissed box may still exist as a child.
QList<QMessageBox*> boxes(QWidget& lobby)
{
    QList<QMessageBox*> visible;
    for (QMessageBox* box : lobby.findChildren<QMessageBox*>()) {
        if (box->isVisible())
            visible << box;
    }
    return visible;
}

} // namespace

class TestCourseMainWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test runs these slots in the order declared, with init() before and cleanup() after each
    // one.
    void showsTodaysLessonsUnderTodaysCell();
    void weekButtonsStopAtTheirLimits();
    void bannersWithDots();
    void joinClickEntersTheLesson();
    void sessionRefusedBoxOnce();
    void supervisionStartChecksAndEnters();
    void supervisionRefusedClosesTheLobby();
    void titleBarDoubleClickIsSwallowed();
    void dayMediaDownloadAgainAfterALesson();
    void noticePopsUpOnceAndThePanelToggles();

private:
    // Started once and shared by all tests. Declared before m_lobby, it is destroyed after it, so
    // a lobby left open does not outlive the API it talks to.
    std::unique_ptr<StandInApi> m_api;
    std::unique_ptr<RecordingLobby> m_lobby;

    RecordingLobby& openLobby();
};

// Runs once, before any lobby exists: the texts, the device setting, the API and the logged-in
// student must be in place first, as a lobby uses them when it opens.
void TestCourseMainWidget::initTestCase()
{
    LogCollector::install();
    LanguageInternationalization::instance()->init(); // the student program's Chinese texts
    QVERIFY(TestSupport::resetUserFolders());
    // The first-run device test has a test of its own; here each lobby opens at once.
    ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("hasDeviceChecked"), QStringLiteral("1"));
    m_api = std::make_unique<StandInApi>();
    QVERIFY(StandInClient::start(*m_api, StandInApi::demoStudent()));
    StudentLoginDataEntity me;
    me.id = StandInApi::demoStudent().id;
    // The same nickname is expected in the lobby's labelUserName later.
    me.nickname = StandInApi::demoStudent().nickname;
    Singleton<StudentCurrentUser>::instance()->setLoginData(me);
}

void TestCourseMainWidget::init()
{
    // The API outlives each test, so a refusal set by one would hit the next one's load, and tests
    // that expect exactly 0 or 1 calls need the record to start empty.
    m_api->clearFailures();
    m_api->clearCalls();
    SupervisionClass::setSupervisionClassFlag(false);
}

void TestCourseMainWidget::cleanup()
{
    // Destroying the lobby here also ends its reload timer, so it cannot send requests into the
    // next test's call record.
    m_lobby.reset();
    SupervisionClass::setSupervisionClassFlag(false);
}

// The fixture keeps ownership; the returned reference is valid until cleanup() or another
// openLobby(). Loading goes on after the return, so callers must wait for what they need.
RecordingLobby& TestCourseMainWidget::openLobby()
{
    m_lobby = std::make_unique<RecordingLobby>();
    m_lobby->show();
    return *m_lobby;
}

void TestCourseMainWidget::showsTodaysLessonsUnderTodaysCell()
{
    RecordingLobby& lobby = openLobby();
    QCOMPARE(lobby.findChild<QLabel*>("labelUserName")->text(), StandInApi::demoStudent().nickname);
    // The day panel is null until the first load has built it; the checks on lessons below depend
    // on this wait.
    QTRY_VERIFY_WITH_TIMEOUT(lobby.dayPanel() != nullptr, kWaitMs);
    QCOMPARE(shownLessons(lobby), todaysLessons(*m_api));
    QCOMPARE(lobby.loadingWidget()->getState(), int(LoadingWidget::StateContentLoaded));

    // dayOfWeek() runs from 1 for Monday to 7 for Sunday while rows start at 0: a Wednesday is 3
    // and gives row 2.
    const int today = QDate::currentDate().dayOfWeek() - 1;
    QCOMPARE(lobby.findChild<QListWidget*>("listWidgetTimetable")->currentRow(), today);
    QCOMPARE(lobby.timetableCell(today)->dayText(),
        QDate::currentDate().toString("MM-dd ") + QStringLiteral("今天"));
    QCOMPARE(lobby.timetableCell(today)->classNumText(),
        QStringLiteral("%1节课").arg(todaysLessons(*m_api).size()));
    QVERIFY(lobby.reloadTimer()->isActive());
    // In milliseconds, so the lobby reloads every two minutes.
    QCOMPARE(lobby.reloadTimer()->interval(), 120000);
    QCOMPARE(lobby.heightForWidth(1024), 690);
    // The height keeps the 1024 to 690 ratio with the fraction dropped: 1000 * 690 / 1024 is
    // 673.8, which gives 673, not 674.
    QCOMPARE(lobby.heightForWidth(1000), 673);
}

void TestCourseMainWidget::weekButtonsStopAtTheirLimits()
{
    RecordingLobby& lobby = openLobby();
    QTRY_VERIFY_WITH_TIMEOUT(lobby.dayPanel() != nullptr, kWaitMs);
    auto* before = lobby.findChild<QPushButton*>("btnBefore");
    auto* after = lobby.findChild<QPushButton*>("btnAfter");
    auto* list = lobby.findChild<QListWidget*>("listWidgetTimetable");
    QVERIFY(before->isEnabled() && after->isEnabled());

    // Going back selects the first row, not today's. The second click reaches offset -2, the lower
    // limit, where the button is disabled.
    QTest::mouseClick(before, Qt::LeftButton);
    QCOMPARE(list->currentRow(), 0);
    QTest::mouseClick(before, Qt::LeftButton);
    QCOMPARE(lobby.lobby()->week().weekOffset(), -2);
    QVERIFY(!before->isEnabled());
    QVERIFY(after->isEnabled());
    // Monday of the current week: on a Thursday, day 4, this adds 1 - 4 = -3 days. Two weeks back
    // is then 14 days before it.
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    QCOMPARE(lobby.timetableCell(0)->dayText().left(5), monday.addDays(-14).toString("MM-dd"));

    // Three steps lead from offset -2 through -1 and 0 to 1, the upper limit.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(after, Qt::LeftButton);
    QCOMPARE(lobby.lobby()->week().weekOffset(), 1);
    QVERIFY(!after->isEnabled());
    QVERIFY(before->isEnabled());
    // From offset 1 this returns to the current week, where today's row is selected instead of row
    // 0. The day's lessons load again, hence the wait below.
    QTest::mouseClick(before, Qt::LeftButton);
    QCOMPARE(list->currentRow(), QDate::currentDate().dayOfWeek() - 1);
    QTRY_COMPARE_WITH_TIMEOUT(shownLessons(lobby), todaysLessons(*m_api), kWaitMs);
}

void TestCourseMainWidget::bannersWithDots()
{
    RecordingLobby& lobby = openLobby();
    auto* banner = lobby.findChild<QLabel*>("bannerLabel");
    // The dots are looked up only after the banner shows, since they may not exist before the
    // banners have loaded.
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), kWaitMs);
    auto* first = banner->findChild<QPushButton*>("slideDot0");
    auto* second = banner->findChild<QPushButton*>("slideDot1");
    QVERIFY(first && second);
    QVERIFY(first->isVisible() && second->isVisible());
    QVERIFY(first->styleSheet().contains("point-on.png"));
    QTest::mouseClick(second, Qt::LeftButton);
    // The index counts from 0, so the second dot is 1. Both dots are checked afterwards because
    // the old one must go off as the new one comes on.
    QCOMPARE(lobby.lobby()->banners().current(), 1);
    QVERIFY(second->styleSheet().contains("point-on.png"));
    QVERIFY(first->styleSheet().contains("point-off.png"));
    // The banner picture arrives and becomes the label's picture.
    QTRY_VERIFY_WITH_TIMEOUT(banner->styleSheet().contains("border-image"), kWaitMs);
}

void TestCourseMainWidget::joinClickEntersTheLesson()
{
    RecordingLobby& lobby = openLobby();
    QTRY_VERIFY_WITH_TIMEOUT(lobby.dayPanel() != nullptr, kWaitMs);
    // Finished lessons are kept apart from booked ones, so what is left here depends on the time
    // of day; with none left the test is skipped rather than failed.
    const QList<CourseDetailsItem*> cards = lobby.dayPanel()->bookedCards();
    if (cards.isEmpty())
        QSKIP("no booked lesson today at this hour");
    CourseDetailsItem* card = cards.first();
    QTest::mouseClick(card->findChild<QPushButton*>("pushButtonJoinClass"), Qt::LeftButton);
    const QString id = card->lesson().id;
    QTRY_COMPARE(lobby.joined, QStringList({id}));
}

void TestCourseMainWidget::sessionRefusedBoxOnce()
{
    RecordingLobby& lobby = openLobby();
    QTRY_VERIFY_WITH_TIMEOUT(lobby.dayPanel() != nullptr, kWaitMs);
    // Set only after the first load has succeeded, so that the refusal meets the reload started by
    // the button and not the opening of the lobby.
    m_api->setFailure(kSummary, StandInApi::Failure::Refuse, 401, "session expired");
    QTest::mouseClick(lobby.findChild<QPushButton*>("pushButtonNorvale"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes(lobby).size(), 1, kWaitMs);
    // The program's box, in the interface language (Chinese in this program).
    QCOMPARE(boxes(lobby).first()->windowTitle(), Translatelanguage::instance()->getText("mirelo"));
    QCOMPARE(boxes(lobby).first()->text(), QStringLiteral("服务器错误,请退出上课平台重新登录！"));
    QVERIFY(DialogFrame::of(boxes(lobby).first()));
    QVERIFY2(lobby.loadingWidget()->getState() == LoadingWidget::StateFailed,
        "a failed visible load shows failure");

    // A second refusal while the box is up adds none.
    const int calls = m_api->callsTo(kSummary).size();
    // QTimer's timeout is a private signal that cannot be emitted from here, so it is invoked by
    // name. This runs the periodic reload without waiting two minutes.
    QMetaObject::invokeMethod(lobby.reloadTimer(), "timeout");
    QTRY_COMPARE_WITH_TIMEOUT(m_api->callsTo(kSummary).size(), calls + 1, kWaitMs);
    // The call count rises when the request reaches the API, before the lobby has handled the
    // answer. The pause gives a second box time to appear if one were going to.
    QTest::qWait(100);
    QCOMPARE(boxes(lobby).size(), 1);
    boxes(lobby).first()->accept();
    QTRY_COMPARE(boxes(lobby).size(), 0);
    // The failure is still set, so this load is refused as well. A new box must come: the limit is
    // one box at a time, not one per lobby.
    QTest::mouseClick(lobby.findChild<QPushButton*>("pushButtonNorvale"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes(lobby).size(), 1, kWaitMs);
}

void TestCourseMainWidget::supervisionStartChecksAndEnters()
{
    // The supervision values are static and must be set before the lobby is opened, because the
    // check starts with it and no later click triggers it.
    SupervisionClass::setSupervisionClassFlag(true);
    SupervisionClass::setSupervisionToken(StandInApi::supervisionToken());
    SupervisionClass::setSupervisionClassId("9001");
    RecordingLobby& lobby = openLobby();
    QTRY_COMPARE_WITH_TIMEOUT(lobby.joined, QStringList({"9001"}), kWaitMs);
    // A supervision start leaves out the usual lesson load: no periodic reload, no summary
    // request, just one permission check before the lesson is entered.
    QVERIFY(!lobby.reloadTimer()->isActive());
    QCOMPARE(m_api->callsTo(kSummary).size(), 0);
    QCOMPARE(m_api->callsTo("/Supervise/hasPermissionSupervise").size(), 1);
}

void TestCourseMainWidget::supervisionRefusedClosesTheLobby()
{
    SupervisionClass::setSupervisionClassFlag(true);
    SupervisionClass::setSupervisionToken("not-the-token");
    SupervisionClass::setSupervisionClassId("9001");
    RecordingLobby& lobby = openLobby();
    QTRY_COMPARE_WITH_TIMEOUT(boxes(lobby).size(), 1, kWaitMs);
    QCOMPARE(boxes(lobby).first()->windowTitle(), QStringLiteral("监课"));
    QVERIFY(DialogFrame::of(boxes(lobby).first()));
    // The refusal must stop the entry itself, not just show a message. The lobby leaves once the
    // box is accepted.
    QVERIFY(lobby.joined.isEmpty());
    boxes(lobby).first()->accept();
    // The lobby leaves as its minimising close does: without a tray (as here) to the task bar.
    QTRY_VERIFY(lobby.isMinimized());
}

void TestCourseMainWidget::titleBarDoubleClickIsSwallowed()
{
    RecordingLobby& lobby = openLobby();
    QWidget* titleBar = lobby.findChild<QWidget*>("widgetTitleBar");
    QMouseEvent doubleClick(
        QEvent::MouseButtonDblClick, QPointF(100, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The filter is called directly, so its return value can be read: true means the event is
    // swallowed before the title bar sees it. The press below must give false, as it has to pass
    // through.
    QVERIFY(lobby.eventFilter(titleBar, &doubleClick));
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(100, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!lobby.eventFilter(titleBar, &press));
    QVERIFY(!lobby.isMaximized());

    // The avatar opens the personal menu: member centre, then log-out.
    QMenu* menu = lobby.personalMenu();
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("个人中心"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("退出登录"));
    // This returns only if the menu opens without blocking; a menu run modally would hold the test
    // here until it was closed.
    QTest::mouseClick(lobby.findChild<QLabel*>("labelUserHead"), Qt::LeftButton);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

void TestCourseMainWidget::dayMediaDownloadAgainAfterALesson()
{
    RecordingLobby& lobby = openLobby();
    QTRY_VERIFY_WITH_TIMEOUT(lobby.dayPanel() != nullptr, kWaitMs);
    // Drops what the first load logged, so that the entries found below come from the lesson
    // closing.
    LogCollector::clear();
    // The log is checked right after this without waiting, so the slots must have run by the time
    // the emit returns.
    emit Singleton<SignalQueueMgr>::instance()->signal_class_widget_closed();
    QVERIFY(LogCollector::contains("class_widget_closed"));
    QVERIFY(LogCollector::contains("resourceId:today's_resource"));
}

// After the version check the pop-up is made once and shown over the darkened lobby; dismissed, the
// lobby wears its shadow again. The notice button opens the panel at the lobby's right edge with
// every notice and closes it again.
void TestCourseMainWidget::noticePopsUpOnceAndThePanelToggles()
{
    RecordingLobby& lobby = openLobby();
    // The null test comes first because the pop-up does not exist until the version check is over;
    // polling would otherwise call isVisible() on null.
    QTRY_VERIFY_WITH_TIMEOUT(lobby.noticePopup() && lobby.noticePopup()->isVisible(), kWaitMs);
    StudentMsgWidget* popup = lobby.noticePopup();
    // A widget holds one graphics effect, and setting another deletes the old one. The effect is
    // therefore fetched afresh for each check instead of being kept in a variable.
    QVERIFY(qobject_cast<DarkenEffect*>(lobby.graphicsEffect()));
    // Repeats the result of the version check; the same pointer afterwards shows that no second
    // pop-up was made.
    emit UpgradeMgr::instance()->signal_on_no_new_version();
    QCOMPARE(lobby.noticePopup(), popup);
    QTest::mouseClick(popup->findChild<QPushButton*>("btnIgnore"), Qt::LeftButton);
    QVERIFY(!popup->isVisible());
    QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(lobby.graphicsEffect()));
    // Ignoring the pop-up must not report the notice as read.
    QVERIFY(m_api->callsTo("/Public/readNotice").isEmpty());

    auto* button = lobby.findChild<QPushButton*>("btnMsg");
    QVERIFY(button->isVisible());
    WidgetNotice* panel = lobby.noticePanel();
    QVERIFY(!panel->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    // Below the title bar, down to the window's bottom edge.
    QCOMPARE(panel->geometry().topRight(), QPoint(lobby.width() - 1, 40));
    QCOMPARE(panel->geometry().bottom(), lobby.height() - 1);
    // The panel opens at once but its list fills when the API answers, so the count is polled.
    QTRY_COMPARE_WITH_TIMEOUT(panel->listWidget()->count(), m_api->notices().size(), kWaitMs);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    // Its own close button hides it too; the bell opens it again.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QVERIFY(lobby.findChild<QPushButton*>("btnSetting")->isVisible());
}

QTEST_MAIN(TestCourseMainWidget)
#include "test_coursemainwidget.moc"
