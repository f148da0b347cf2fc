// The student lobby's small widgets offscreen: the timetable cell's texts and colours, the day
// panel's sections, line and card layout, and the lesson card's texts, buttons, join click, boxes and
// web pages against the stand-in operator API.
#include "mgr/appcontext.h"
#include "mgr/singleton.h"
#include "standin-server/standinapi.h"
#include "support/logcollector.h"
#include "support/standinclient.h"
#include "support/urlcatcher.h"
#include "utility/translatelanguage.h"
#include "widget/student/coursedetailsitem.h"
#include "widget/student/darkeneffect.h"
#include "widget/student/onedayclasswidget.h"
#include "widget/student/timetableitem.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// The upper limit of the QTRY waits, not a fixed delay: they go on as soon as their condition
// holds.
constexpr int kWaitMs = 10000;

// Builds a lesson as the day reply would give it. The defaults, class type "1" and tool "11", make
// a card whose click on a lesson of today goes straight through to the join signal.
BookedCourseDetail lesson(const QString& id, const QString& status, const QDateTime& begin,
    const QString& useTool = QStringLiteral("11"))
{
    BookedCourseDetail detail;
    detail.id = id;
    detail.status = status;
    detail.begin_time = QString::number(begin.toSecsSinceEpoch());
    detail.use_tool = useTool;
    detail.free_try = QStringLiteral("2");
    detail.class_type = QStringLiteral("1");
    detail.materials.tname = QStringLiteral("Kids English 2");
    detail.materials.mname = QStringLiteral("Unit 3: At the Zoo");
    detail.teacher.nickname = QStringLiteral("Ms Lane");
    return detail;
}

// Looks up the same table as the widgets do, so the expected texts follow the language in use and
// are not written out here.
QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}

// Finds a button by its object name, which comes from the card's form. The callers use the result
// without a null check, so a rename in the form has to be repeated here; the same goes for label
// below.
QPushButton* button(QWidget* card, const char* name)
{
    return card->findChild<QPushButton*>(QLatin1String(name));
}

QString label(QWidget* card, const char* name)
{
    return card->findChild<QLabel*>(QLatin1String(name))->text();
}

// The section labels and lines of a day panel, top to bottom.
QStringList sections(OneDayClassWidget& panel)
{
    QStringList found;
    QLayout* column = panel.layout();
    // A panel without a layout gives an empty list, since the condition tests the pointer before
    // it asks for the count.
    for (int i = 0; column && i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        // QLabel is itself a QFrame, so labels have to be tried first; the other way round, a
        // section title would be listed by its object name like the line. The casts accept null,
        // so an item that holds a layout or a spacer falls through to its own branch.
        if (auto* label = qobject_cast<QLabel*>(item->widget()))
            found << label->text();
        else if (auto* line = qobject_cast<QFrame*>(item->widget()))
            found << line->objectName();
        else if (auto* grid = qobject_cast<QGridLayout*>(item->layout()))
            found << QStringLiteral("grid:%1").arg(grid->count());
        else if (auto* row = qobject_cast<QHBoxLayout*>(item->layout()))
            found << QStringLiteral("half:%1").arg(row->stretch(0));
        else if (item->spacerItem())
            found << QStringLiteral("stretch");
    }
    return found;
}

// Closes the next modal box and notes its title and text.
struct BoxCloser
{
    QString title;
    QString text;
    // Call this before the click that opens the box. A modal box runs its own event loop inside
    // the click, and the timer fires in that loop.
    void arm()
    {
        // Looks every 50 ms until a message box is active. The timer holds a bare pointer to this
        // object, which therefore has to outlive the box it waits for.
        QTimer::singleShot(50, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return arm();
            // Title and text are read before accept, because afterwards the box's owner may go on
            // and destroy it.
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
    }
};

} // namespace

class TestLobbyWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void timetableCellTexts();
    void timetableCellColours();

    void dayPanelSections_data();
    void dayPanelSections();
    void dayPanelPassesOnOnlyBookedJoins();

    void cardTextsByClock();
    void cardJoinTodayOwnPlatform();
    void cardJoinChecksShowBoxes_data();
    void cardJoinChecksShowBoxes();
    void cardPagesOpenWithToken();

    void darkenEffectHalvesBrightness();

private:
    // Created in initTestCase and kept until the test object goes, since cardPagesOpenWithToken
    // needs it to answer and compares addresses with its origin.
    std::unique_ptr<StandInApi> m_api;
};

void TestLobbyWidgets::initTestCase()
{
    // Installed before the client starts, so that messages written while signing in already pass
    // through the collector.
    LogCollector::install();
    // If the table were missing, a lookup could give empty text on both sides of a comparison and
    // prove nothing. A failure in initTestCase keeps Qt Test from running the other tests at all.
    QVERIFY2(!text("prepare").isEmpty(), "the UI text table lies beside the test");
    m_api = std::make_unique<StandInApi>();
    QVERIFY(StandInClient::start(*m_api, StandInApi::demoStudent()));
}

void TestLobbyWidgets::cleanup()
{
    // Runs after each test and data row. cardPagesOpenWithToken sets no clock and counts from the
    // real time, so a clock left over from an earlier test would change its buttons.
    LessonCardRules::setClock({});
}

void TestLobbyWidgets::timetableCellTexts()
{
    TimetableItem cell;
    // Before any date is set, the cell shows a fixed sample text, in a shorter weekday form than
    // setDate writes.
    QCOMPARE(cell.dayText(), QStringLiteral("01-09 周二"));
    const QDate today = QDate::currentDate();
    cell.setDate(today);
    QCOMPARE(cell.dayText(), today.toString("MM-dd ") + QStringLiteral("今天"));
    // Three days back can never be today, so the weekday's name is expected. dayOfWeek runs from 1
    // for Monday to 7 for Sunday, hence the index less one.
    const QDate other = today.addDays(-3);
    cell.setDate(other);
    const QStringList days {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
        QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
        QStringLiteral("星期日")};
    QCOMPARE(cell.dayText(), other.toString("MM-dd ") + days.at(other.dayOfWeek() - 1));
    cell.setClassNum(0);
    QCOMPARE(cell.classNumText(), QStringLiteral("0节课"));
    cell.setClassNum(12);
    QCOMPARE(cell.classNumText(), QStringLiteral("12节课"));
}

void TestLobbyWidgets::timetableCellColours()
{
    TimetableItem cell;
    cell.resize(91, 57);
    cell.setSelectedStyle();
    for (QLabel* label : cell.findChildren<QLabel*>()) {
        // The cell is never shown, and Qt applies a style sheet to a widget only when it is
        // polished. Without this call the palette could still hold the colours from before.
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor("#ea688e"));
    }
    // The same cell is switched back, so this also shows that the unselected style replaces the
    // selected one completely.
    cell.setUnselectedStyle();
    for (QLabel* label : cell.findChildren<QLabel*>()) {
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor("#818181"));
    }
}

void TestLobbyWidgets::dayPanelSections_data()
{
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("layout");
    // The expected lists are in the notation of sections(). Two or more cards of one kind make a
    // grid with their number, and a single card makes a row of its own.
    const QString booked = QStringLiteral("已预约的课程");
    const QString finished = QStringLiteral("已完结的课程");
    QTest::newRow("three-booked") << QStringList({"1", "2", "1"})
                                  << QStringList({booked, "grid:3", "stretch"});
    QTest::newRow("one-finished") << QStringList({"3"}) << QStringList({finished, "half:1", "stretch"});
    // The finished lesson comes first in the reply, yet the booked section is on top. The line
    // appears only here, where both sections are present.
    QTest::newRow("one-of-each") << QStringList({"3", "1"})
                                 << QStringList({booked, "half:1", "line", finished, "half:1", "stretch"});
    QTest::newRow("empty-status-is-finished")
        << QStringList({"", "0"}) << QStringList({finished, "grid:2", "stretch"});
    // A day without lessons says so in words.
    QTest::newRow("none") << QStringList() << QStringList({QStringLiteral("暂无课程")});
}

void TestLobbyWidgets::dayPanelSections()
{
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, layout);
    QList<BookedCourseDetail> lessons;
    for (const QString& status : statuses)
        lessons << lesson(QString::number(lessons.size()), status, QDateTime::currentDateTime());
    // Declared before the panel and so destroyed after it. In the other order the parent would
    // delete a child that lives on the stack.
    QWidget lobby;
    OneDayClassWidget panel(&lobby);
    panel.setClassInfo(lessons);
    QCOMPARE(sections(panel), layout);

    // Two or more cards go two to a row, in reply order.
    if (auto* grid = panel.findChild<QGridLayout*>()) {
        // No row produces two grids, so the grid belongs to whichever section has cards.
        const QList<CourseDetailsItem*> cards
            = panel.bookedCards().isEmpty() ? panel.finishedCards() : panel.bookedCards();
        for (int j = 0; j < cards.size(); ++j) {
            // getItemPosition leaves these values untouched when the index is not found, so a card
            // missing from the grid fails on row -1. For the third card, j = 2, the expected place
            // is row 1, column 0.
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(cards.at(j)), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(row, j / 2);
            QCOMPARE(column, j % 2);
        }
    }
}

void TestLobbyWidgets::dayPanelPassesOnOnlyBookedJoins()
{
    const QDateTime now(QDate::currentDate(), QTime(12, 0));
    LessonCardRules::setClock([now] { return now; });
    QWidget lobby;
    OneDayClassWidget panel(&lobby);
    BookedCourseDetail finishedLesson = lesson("7002", "3", now);
    // Class type "0" keeps the join button on a finished card. Without it the button would be
    // hidden and there would be nothing to click.
    finishedLesson.class_type = "0";
    panel.setClassInfo({lesson("7001", "1", now), finishedLesson});
    panel.resize(918, 477);
    QSignalSpy join(&panel, &OneDayClassWidget::signal_clickedJoinClass);

    QCOMPARE(panel.bookedCards().size(), 1);
    QCOMPARE(panel.finishedCards().size(), 1);
    // A class_type "0" lesson shows its join button even when finished; its click passes the card's
    // checks and goes nowhere.
    QPushButton* finishedJoin = button(panel.finishedCards().first(), "pushButtonJoinClass");
    // The panel is never shown, so isVisible would be false for every button. isHidden tells
    // whether the card itself hid this one.
    QVERIFY(!finishedJoin->isHidden());
    finishedJoin->click();
    // The finished card is clicked first, while the expected count is 0. The single signal after
    // the second click can therefore only come from the booked card.
    QCOMPARE(join.size(), 0);
    button(panel.bookedCards().first(), "pushButtonJoinClass")->click();
    QCOMPARE(join.size(), 1);
    QCOMPARE(join.at(0).at(0).value<BookedCourseDetail>().id, QStringLiteral("7001"));
}

void TestLobbyWidgets::cardTextsByClock()
{
    const QDateTime begin(QDate(2024, 3, 12), QTime(18, 30));
    BookedCourseDetail detail = lesson("9001", "3", begin, "9");
    // An unusual type, so that the comparison with AppContext below shows that bindData passed on
    // this lesson's class type.
    detail.class_type = "5";

    // Twenty minutes in: no left button, join hidden (finished), platform by key.
    LessonCardRules::setClock([begin] { return begin.addSecs(1200); });
    CourseDetailsItem card;
    card.bindData(detail);
    QCOMPARE(label(&card, "labelClassTime"), QStringLiteral("18:30"));
    QCOMPARE(label(&card, "labelClassLevel"), QStringLiteral("Kids English 2"));
    // The name has 18 characters, so the label gets 22 spaces to reach 40, while the tool tip
    // keeps the bare name.
    QCOMPARE(label(&card, "labelClassUnit"), QStringLiteral("Unit 3: At the Zoo").leftJustified(40, ' '));
    QCOMPARE(card.findChild<QLabel*>("labelClassUnit")->toolTip(), QStringLiteral("Unit 3: At the Zoo"));
    QCOMPARE(label(&card, "labelTeacherName"), QStringLiteral("Ms Lane"));
    QCOMPARE(label(&card, "labelPlatform"), text("oldPlatform"));
    QVERIFY(button(&card, "pushButtonBeforeClass")->isHidden());
    QVERIFY(button(&card, "pushButtonJoinClass")->isHidden());
    QCOMPARE(Singleton<AppContext>::instance()->getClassType(), QStringLiteral("5"));

    // The next day after ten: the review page and the recording.
    LessonCardRules::setClock([begin] { return QDateTime(begin.date().addDays(1), QTime(10, 0, 1)); });
    CourseDetailsItem later;
    // The unit name is removed as well, so this card also shows the placeholder text, with an
    // empty tool tip.
    detail.materials.mname.clear();
    later.bindData(detail);
    // At 10:00:01 the recording has just become available. The join button, hidden on the first
    // card because the lesson is finished, is shown again with the recording's text.
    QVERIFY(!button(&later, "pushButtonBeforeClass")->isHidden());
    QCOMPARE(button(&later, "pushButtonBeforeClass")->text(), text("review"));
    QVERIFY(!button(&later, "pushButtonJoinClass")->isHidden());
    QCOMPARE(button(&later, "pushButtonJoinClass")->text(), text("record"));
    QCOMPARE(label(&later, "labelClassUnit"), QStringLiteral("未选教材"));
    QVERIFY(later.findChild<QLabel*>("labelClassUnit")->toolTip().isEmpty());

    // Before the lesson: prepare, and the join button keeps the form's text.
    LessonCardRules::setClock([begin] { return begin.addSecs(-600); });
    CourseDetailsItem before;
    before.bindData(lesson("9002", "1", begin));
    QCOMPARE(button(&before, "pushButtonBeforeClass")->text(), text("prepare"));
    // Compared with the literal and not through text(): for a lesson still to be joined the card
    // leaves the form's own wording in place.
    QCOMPARE(button(&before, "pushButtonJoinClass")->text(), QStringLiteral("上课"));
    QVERIFY(!button(&before, "pushButtonJoinClass")->isHidden());
    QCOMPARE(label(&before, "labelPlatform"), QStringLiteral("Norvale platform"));
}

void TestLobbyWidgets::cardJoinTodayOwnPlatform()
{
    // Five minutes into a lesson of today, whatever the hour the test runs at.
    const QDateTime now(QDate::currentDate(), QTime(12, 0));
    LessonCardRules::setClock([now] { return now; });
    CourseDetailsItem card;
    // The clock stands at noon, so the start is 11:55 on the same day and cannot slip over
    // midnight into yesterday.
    card.bindData(lesson("9001", "1", now.addSecs(-300)));
    QSignalSpy join(&card, &CourseDetailsItem::signal_clickedJoinClass);
    QTest::mouseClick(button(&card, "pushButtonJoinClass"), Qt::LeftButton);
    QCOMPARE(join.size(), 1);
    QCOMPARE(join.at(0).at(0).value<BookedCourseDetail>().id, QStringLiteral("9001"));
}

void TestLobbyWidgets::cardJoinChecksShowBoxes_data()
{
    // Title and message are keys of the UI text table; the test looks them up before comparing.
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QString>("useTool");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    const QDateTime now(QDate::currentDate(), QTime(12, 0));
    QTest::newRow("another-day") << now.addDays(2) << "11"
                                 << "Norvale"
                                 << "notToday";
    QTest::newRow("today-other-platform") << now << "9"
                                          << "mirelo"
                                          << "changePlatform";
    // The data has no recording flag. A start this far back makes the card offer the recording by
    // itself, so the click goes through the recording's checks and not the one for today.
    QTest::newRow("recording-before-2018-05-26") << QDateTime(QDate(2018, 5, 25), QTime(12, 0)) << "11"
                                                 << "Norvale"
                                                 << "norecord";
    QTest::newRow("recording-other-platform") << QDateTime(QDate(2018, 5, 26), QTime(12, 0)) << "9"
                                              << "Norvale"
                                              << "norecord2";
}

void TestLobbyWidgets::cardJoinChecksShowBoxes()
{
    QFETCH(QDateTime, begin);
    QFETCH(QString, useTool);
    QFETCH(QString, title);
    QFETCH(QString, message);
    LessonCardRules::setClock([] { return QDateTime(QDate::currentDate(), QTime(12, 30)); });
    CourseDetailsItem card;
    card.bindData(lesson("9003", "1", begin, useTool));
    QSignalSpy join(&card, &CourseDetailsItem::signal_clickedJoinClass);
    BoxCloser closer;
    // Armed before the click, as the box may hold the click until it is closed; armed later, the
    // closer might never get its turn.
    closer.arm();
    button(&card, "pushButtonJoinClass")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!closer.text.isEmpty(), kWaitMs);
    QCOMPARE(closer.title, text(title.toLatin1().constData()));
    QCOMPARE(closer.text, text(message.toLatin1().constData()));
    // A click that ends in a box must not send the join signal as well, or the lobby would be told
    // to enter the lesson.
    QCOMPARE(join.size(), 0);
}

void TestLobbyWidgets::cardPagesOpenWithToken()
{
    UrlCatcher catcher;
    // Drops the lines of earlier tests, so the check at the end covers only what opening these
    // three pages has logged.
    LogCollector::clear();
    const QDateTime now = QDateTime::currentDateTime();

    CourseDetailsItem upcoming;
    upcoming.bindData(lesson("9002", "1", now.addSecs(3600)));
    button(&upcoming, "pushButtonBeforeClass")->click();
    // The address may arrive after the click has returned, so the test waits for the count and
    // does not read the list at once.
    QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 1, kWaitMs);
    const QUrl prepare = catcher.urls.at(0);
    QCOMPARE(prepare.toString(QUrl::RemoveQuery), m_api->origin() + "/Web/Index/fast_login");
    QCOMPARE(QUrlQuery(prepare).queryItemValue("url", QUrl::FullyDecoded),
        m_api->origin() + "/MemberCenter/MySchedule/prepare/id/9002");
    // Taken from the opened address, so that the search through the log at the end looks for the
    // token really in use.
    const QString token = QUrlQuery(prepare).queryItemValue("token");
    QVERIFY(!token.isEmpty());

    CourseDetailsItem finished;
    // Three days ago is past ten o'clock of the day after the lesson, so this one card offers both
    // the memo page and the recording.
    finished.bindData(lesson("8995", "3", now.addDays(-3)));
    button(&finished, "pushButtonBeforeClass")->click();
    QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 2, kWaitMs);
    QCOMPARE(QUrlQuery(catcher.urls.at(1)).queryItemValue("url", QUrl::FullyDecoded),
        m_api->origin() + "/MemberCenter/MySchedule/getMemo/id/8995");

    // The recording opens on the recording site (the stand-in's origin here, as configured).
    QCOMPARE(button(&finished, "pushButtonJoinClass")->text(), text("record"));
    button(&finished, "pushButtonJoinClass")->click();
    QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 3, kWaitMs);
    QCOMPARE(QUrlQuery(catcher.urls.at(2)).queryItemValue("url", QUrl::FullyDecoded),
        m_api->origin() + "/Web/Index/play/class_id/8995");

    QVERIFY(LogCollector::linesWithSecrets({token}).isEmpty());
}

void TestLobbyWidgets::darkenEffectHalvesBrightness()
{
    QWidget window;
    window.resize(40, 30);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 100, 40));
    window.setPalette(palette);
    // Checks the colour without the effect first; otherwise a window that never painted its
    // background could not be told from a faulty effect.
    QCOMPARE(window.grab().toImage().pixelColor(20, 15), QColor(200, 100, 40));
    // The window takes ownership of the effect and deletes it, so it has to be allocated with new.
    window.setGraphicsEffect(new DarkenEffect(&window));
    const QColor darkened = window.grab().toImage().pixelColor(20, 15);
    // Half of (200, 100, 40) is (100, 50, 20). A difference of up to 2 in each channel leaves room
    // for rounding when the picture is drawn.
    QVERIFY2(qAbs(darkened.red() - 100) <= 2 && qAbs(darkened.green() - 50) <= 2
            && qAbs(darkened.blue() - 20) <= 2,
        qPrintable(darkened.name()));
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestLobbyWidgets)
#include "test_lobbywidgets.moc"
