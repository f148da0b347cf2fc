// The teacher lobby without its window and its row widgets: the row state table, the row selected
// after a reload, the platform rule of the start button, Beijing and local times, the student card
// (student values shown as text, never as markup), and the day list and lesson details against the
// stand-in operator API with their failures (no lesson, the session refused once, not stacked).
#include "biz/httpapi/entity/studentsinfoitemif.h"
#include "biz/httpapi/entity/teacherlobbyentity.h"
#include "mgr/downloadresourcemgr.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/zodevicemgr.h"
#include "session/teacher/teacherlobbyrules.h"
#include "standin-server/standinapi.h"
#include "support/classroomfixture.h"
#include "support/logcollector.h"
#include "support/messagecapture.h"
#include "support/standinclient.h"
#include "support/testsupport.h"
#include "support/urlcatcher.h"
#include "utility/widget/loadingwidget.h"
#include "widget/classentrycontroller.h"
#include "widget/teacher/classlistitem.h"
#include "widget/teacher/studentsinfoitem.h"
#include "widget/teacher/teachercoursemainwidget.h"
#include "widget/teacher/teacherlobby.h"
#include "widget/widgetclassroom.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// Upper limit for each wait in milliseconds. The QTRY macros return as soon as their condition
// holds, so only a failing wait takes the full ten seconds.
constexpr int kWaitMs = 10000;
// The complete route, needed to script a reply on the server itself. setFailure() and callsTo()
// are given the shorter "/PcTeacher/getScheduleByDay" instead, so the two forms are not
// interchangeable here.
const QString kSchedulePath = QStringLiteral("/new/NV1/PcTeacher/getScheduleByDay");

// Sets only the three fields that the row and selection rules are tested on; everything else keeps
// the entity's defaults. beginTime is in seconds since the epoch where it is shown as a time, and
// just a key to compare where a test passes values such as 100 or 200.
TeacherClassListEntity lesson(const QString& id, int beginTime, int status)
{
    TeacherClassListEntity entity;
    entity.id = id;
    entity.begin_time = beginTime;
    entity.status = status;
    return entity;
}

// A student record with every value under the test's control.
struct FakeStudent : StudentsInfoItemIf
{
    // All values start empty, so a default FakeStudent stands for a student without accounts and
    // without an intention. The card test relies on that to check that lines are hidden.
    QString name, age, grade, uid, gender, head, skype, qq, intention;
    QString getName() const override { return name; }
    QString getAge() const override { return age; }
    QString getGrade() const override { return grade; }
    QString getUid() const override { return uid; }
    QString getGender() const override { return gender; }
    QString getHeadUrl() const override { return head; }
    QString getSkype() const override { return skype; }
    QString getQQ() const override { return qq; }
    QString getIntention() const override { return intention; }
};

// What a rich-text label shows to the eye.
QString shownText(const QLabel* label)
{
    // A plain-text label shows its string as it is. Any other format goes through an HTML parse:
    // an escaped "&lt;b&gt;" comes back as "<b>", while a real tag disappears from the result, so
    // comparing with the raw value fails when a value was not escaped.
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Turns the recorded emissions into a list in the order they came, which lets a test compare a
// whole sequence of loading states at once. It reads the first argument of each emission, so the
// spied signal needs one that converts to int.
QList<int> states(const QSignalSpy& spy)
{
    QList<int> list;
    for (const QList<QVariant>& args : spy)
        list.append(args.at(0).toInt());
    return list;
}

// The teacher lobby with classroom windows whose mode pages only record what they are asked.
class RecordingTeacherLobby : public TeacherCourseMainWidget
{
public:
    RecordingTeacherLobby()
        : TeacherCourseMainWidget(nullptr) // its classroom windows are made here
    {
    }
    // Its address goes into the services of each classroom window made below, so all windows of
    // one lobby write to the same record.
    ClassroomRecord record;
    // Replaces the factory of the base class, so entering a lesson runs the real classroom window
    // with fixture services. The window is made without a Qt parent, so no parent widget deletes
    // it.
    WidgetClassRoom* createClassRoom() override
    {
        return new WidgetClassRoom(ClassroomFixture::services(&record), nullptr);
    }
};

QByteArray detailsReply(int useTool, int status)
{
    const QJsonObject details {{"id", "9001"}, {"begin_time", 1700000000}, {"class_time", 45},
        {"status", status}, {"use_tool", useTool}, {"materials", QJsonObject {{"name", "Unit 3"}}}};
    return QJsonDocument(QJsonObject {{"errorCode", 200}, {"errorMsg", "ok"}, {"data", details}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class TestTeacherLobby : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; if a check fails here, Qt Test runs none of them. The server has
    // to exist before the client is started against it, and the signed-in teacher has to be set
    // before a lobby window is made, because the window shows that teacher's nickname.
    void initTestCase()
    {
        QVERIFY(TestSupport::resetUserFolders());
        LogCollector::install();
        m_api = std::make_unique<StandInApi>();
        QVERIFY(StandInClient::start(*m_api, StandInApi::demoTeacher()));
        // The lobby window: the demo teacher signed in, the first-run device test done.
        TeacherLoginDataEntity teacher;
        teacher.id = StandInApi::demoTeacher().id;
        teacher.nickname = StandInApi::demoTeacher().nickname;
        Singleton<TeacherCurrentUser>::instance()->setLoginData(teacher);
        ZoDeviceMgr::instance()->setDeviceConfig(QStringLiteral("hasDeviceChecked"), QStringLiteral("1"));
    }

    // Qt Test calls this before each test function and again before each data row. It drops
    // failures, recorded calls and the scripted schedule, so call counts start at zero. A scripted
    // details route is not covered: the test that sets one removes it itself.
    void init()
    {
        m_api->clearFailures();
        m_api->clearCalls();
        m_api->server()->removeRoute(kSchedulePath);
    }

    void rowStateTable_data()
    {
        // "started" tells whether the begin time has been reached, "state" is the number from
        // classState(), and the last three columns are what the row shows for it. The names must
        // match the QFETCH calls in the test.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("badge");
        const QString dark = QStringLiteral("#2f3244");
        const QString grey = QStringLiteral("#999999");
        const QString greyBadge = QStringLiteral("#bec8c8");
        // Status 0 is listed with both values of "started": once the lesson has begun, the state
        // goes from 0 to 3 and the row turns grey, while the text stays "Opened".
        QTest::newRow("open-future") << 0 << false << 0 << "Opened" << dark << "rgba(33, 181, 115, 1)";
        QTest::newRow("open-begun") << 0 << true << 3 << "Opened" << grey << greyBadge;
        // Statuses 1 and 2 both give state 1 with the dark text. The first row has begun and is
        // still shown as booked, so the begin time does not grey out a booked lesson.
        QTest::newRow("booked-1") << 1 << true << 1 << "Booked" << dark << "rgba(255, 123, 172, 1)";
        QTest::newRow("booked-2") << 2 << false << 1 << "Booked" << dark << "rgba(255, 123, 172, 1)";
        // Statuses 3, 5 and 6 share state 2. They keep the text "Booked", so only the grey colours
        // set them apart from a lesson still to come.
        QTest::newRow("done-3") << 3 << true << 2 << "Booked" << grey << greyBadge;
        QTest::newRow("done-5") << 5 << true << 2 << "Booked" << grey << greyBadge;
        QTest::newRow("done-6") << 6 << false << 2 << "Booked" << grey << greyBadge;
        // Statuses 4 and 7 and a negative one all end in state -1, shown as "Closed".
        QTest::newRow("closed-4") << 4 << true << -1 << "Closed" << grey << greyBadge;
        QTest::newRow("closed-7") << 7 << false << -1 << "Closed" << grey << greyBadge;
        QTest::newRow("closed-negative") << -1 << false << -1 << "Closed" << grey << greyBadge;
    }

    void rowStateTable()
    {
        QFETCH(int, status);
        QFETCH(bool, started);
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QFETCH(QString, badge);

        // The rule and the row widget that shows it, for a lesson that has or has not begun.
        QCOMPARE(ClassListItem::classState(status, started), state);
        const int begin = 1700000000;
        ClassListItem row;
        // The second argument is the current time in seconds. Passing exactly the begin time must
        // count as begun and one second less must not, which pins the comparison at its boundary.
        row.setClassInfo(lesson(QStringLiteral("77"), begin, status), started ? begin : begin - 1);
        QCOMPARE(row.state(), state);
        QCOMPARE(row.findChild<QLabel*>(QStringLiteral("labelClassState"))->text(), text);
        QCOMPARE(row.styleSheet(), QStringLiteral("color: %1;").arg(colour));
        QLabel* badgeLabel = row.findChild<QLabel*>(QStringLiteral("labelClassState"));
        QVERIFY2(badgeLabel->styleSheet().contains(badge), qPrintable(badgeLabel->styleSheet()));
        // The row is never shown, so isVisible() would be false for every child and prove nothing.
        // isVisibleTo() asks whether the label would appear if the row were shown.
        QVERIFY(!row.findChild<QLabel*>(QStringLiteral("labelEmtey"))->isVisibleTo(&row));
        QCOMPARE(row.getClassId(), QStringLiteral("77"));
        QCOMPARE(row.getBeginTime(), begin);
        // The start at Beijing time: 1700000000 is 22:13:20 UTC, 06:13 the next day in Beijing.
        QCOMPARE(row.findChild<QLabel*>(QStringLiteral("labelTime"))->text(), QStringLiteral("06:13"));

        // Selecting a row replaces the badge colour whatever its state, and deselecting must bring
        // back the colour of that state. The row therefore has to keep its state while it is
        // selected.
        row.setSelected(true);
        QVERIFY(badgeLabel->styleSheet().contains(QStringLiteral("rgba(198, 76, 59, 0.9)")));
        row.setSelected(false);
        QVERIFY(badgeLabel->styleSheet().contains(badge));
    }

    void rowSelectedAfterALoad_data()
    {
        // "selectedBegin" is the begin time of the lesson selected before the load, and "row" is
        // the expected index, with -1 for no selection.
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QList<int>>("begins");
        QTest::addColumn<int>("selectedBegin");
        QTest::addColumn<int>("row");
        const QList<int> begins {100, 200, 300};
        // The selected begin time 300 is found at index 2 and wins, although that lesson has
        // status 3 and the lesson at index 0 is booked. A reload thus does not move the teacher to
        // another lesson.
        QTest::newRow("same-begin-wins-over-booked") << QList<int> {1, 0, 3} << begins << 300 << 2;
        QTest::newRow("same-begin-any-state") << QList<int> {1, 1, 7} << begins << 300 << 2;
        // No lesson begins at 0, so the rule falls back to the first booked one: status 0 at index
        // 0 is passed over and status 2 at index 1 is taken, ahead of status 1 behind it.
        QTest::newRow("first-booked") << QList<int> {0, 2, 1} << begins << 0 << 1;
        QTest::newRow("selected-gone-first-booked") << QList<int> {3, 1, 1} << begins << 999 << 1;
        // Neither the begin time 999 nor a status of 1 or 2 is found, so the result is -1 even
        // though the list has three rows.
        QTest::newRow("nothing-selectable") << QList<int> {0, 3, 4} << begins << 999 << -1;
        QTest::newRow("empty") << QList<int> {} << QList<int> {} << 100 << -1;
    }

    void rowSelectedAfterALoad()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QList<int>, begins);
        QFETCH(int, selectedBegin);
        QFETCH(int, row);
        QList<TeacherClassListEntity> lessons;
        // Pairs both lists by index, so a data row needs at least as many begin times as statuses.
        // The ids are simply 1, 2, 3 and play no part in the expected row.
        for (int i = 0; i < statuses.size(); ++i)
            lessons.append(lesson(QString::number(i + 1), begins.at(i), statuses.at(i)));
        QCOMPARE(TeacherLobbyRules::rowToSelect(lessons, selectedBegin), row);
    }

    void rowOfAnEnteredLessonAndTheDayIds()
    {
        const QStringList rows {"11", "12", "13"};
        QCOMPARE(TeacherLobbyRules::rowForClassId(rows, "12"), 1);
        // An id that is not in the list gives the last row, here index 2 of three, and not -1.
        // Only the empty list below yields -1, so a caller cannot use the result to tell whether
        // the id was found.
        QCOMPARE(TeacherLobbyRules::rowForClassId(rows, "99"), 2);
        QCOMPARE(TeacherLobbyRules::rowForClassId({}, "99"), -1);
        // Only lessons with status 1 or more hand their id to the classroom window; the others keep
        // their place with an empty text.
        QCOMPARE(TeacherLobbyRules::dayClassIds({lesson("1", 0, 0), lesson("2", 0, 1), lesson("3", 0, 3)}),
            QStringList({QString(), "2", "3"}));
    }

    void startOnlyOnTheOwnPlatform_data()
    {
        // startAllowed looks at the platform code alone, while redButton depends on status and
        // platform together. They are separate columns because they can differ for the same
        // lesson.
        QTest::addColumn<int>("useTool");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("startAllowed");
        QTest::addColumn<bool>("redButton");
        QTest::newRow("skype") << 1 << 1 << "SKYPE" << false << false;
        QTest::newRow("qq") << 2 << 1 << "QQ" << false << false;
        QTest::newRow("old") << 9 << 1 << "Old platform" << false << false;
        QTest::newRow("own-booked") << 11 << 1 << "Norvale platform" << true << true;
        // Open and not booked: grey button, yet the click still starts it (only the platform counts).
        QTest::newRow("own-open") << 11 << 0 << "Norvale platform" << true << false;
        // A code outside the known ones gives an empty platform name and cannot be started, so an
        // unexpected value from the operator does not open a classroom.
        QTest::newRow("unknown") << 5 << 1 << QString() << false << false;
    }

    void startOnlyOnTheOwnPlatform()
    {
        QFETCH(int, useTool);
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(bool, startAllowed);
        QFETCH(bool, redButton);
        QCOMPARE(TeacherLobbyRules::platformText(useTool), text);
        QCOMPARE(TeacherLobbyRules::startAllowed(useTool), startAllowed);
        QCOMPARE(TeacherLobbyRules::joinButtonActive(status, useTool), redButton);
        // Comparing the search result with the flag checks both directions: the active style must
        // contain the red, and the inactive style must not.
        QCOMPARE(TeacherLobbyRules::joinButtonStyle(redButton).contains("#f06450"), redButton);
    }

    void beijingTimeFromUtc()
    {
        // 02:40:00 UTC is 10:40 in Beijing, whatever the machine's zone.
        const QDateTime utc(QDate(2024, 5, 14), QTime(2, 40), Qt::UTC);
        const qint64 begin = utc.toSecsSinceEpoch();
        QCOMPARE(TeacherLobbyRules::beijingTimeText(begin), QStringLiteral("10:40"));
        QCOMPARE(TeacherLobbyRules::beijingDateText(begin), QStringLiteral("(2024-05-14)"));
        // The expected local part is computed with the zone of the machine running the test, so
        // the comparison holds in any zone and no fixed local time is written down.
        const QString local = QDateTime::fromSecsSinceEpoch(begin, Qt::LocalTime)
                                  .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        QCOMPARE(TeacherLobbyRules::beijingAndLocalText(begin),
            QStringLiteral("(Beijing Time 2024-05-14 10:40)   (Local Time %1)").arg(local));
        // After 16:00 UTC Beijing is on the next day.
        const QDateTime late(QDate(2024, 12, 31), QTime(18, 5, 59), Qt::UTC);
        // 18:05:59 UTC plus eight hours is 02:05:59 on the first of January, so day, month and
        // year all roll over. The clock parts below take milliseconds, not seconds, keep the
        // leading zero and drop the 59 seconds.
        QCOMPARE(TeacherLobbyRules::beijingDateText(late.toSecsSinceEpoch()), QStringLiteral("(2025-01-01)"));
        QCOMPARE(TeacherLobbyRules::clockParts(late.toMSecsSinceEpoch()),
            qMakePair(QStringLiteral("02"), QStringLiteral("05")));
    }

    void studentCardShowsValuesAsText()
    {
        FakeStudent student;
        // Nearly every value carries markup. If the card put one into a rich-text label unescaped,
        // shownText() would lose the tags and the comparison below would fail; the "&" in the
        // intention checks that it is not swallowed or escaped twice.
        student.name = QStringLiteral("<b>Tom</b>");
        student.age = QStringLiteral("<b>8</b>");
        student.grade = QStringLiteral("<i>L2</i>-3");
        student.uid = QStringLiteral("<img src=x>10001");
        student.gender = QStringLiteral("Boy");
        student.qq = QStringLiteral("<b>qq</b>");
        student.skype = QStringLiteral("live:<a href='x'>tom</a>");
        student.intention = QStringLiteral("<b>Speaking</b> & more");
        StudentsInfoItem card;
        card.setStudentInfo(student);
        const auto label
            = [&card](const char* name) { return card.findChild<QLabel*>(QString::fromLatin1(name)); };

        QCOMPARE(shownText(label("labelStudentName")), student.name);
        QCOMPARE(shownText(label("labelGrdLevel")), student.grade);
        QCOMPARE(shownText(label("labelAgeNum")), QStringLiteral("Age: <b>8</b>"));
        QCOMPARE(shownText(label("labelUid")), QStringLiteral("ID: <img src=x>10001"));
        QCOMPARE(
            shownText(label("labelIm")), QStringLiteral("QQ: <b>qq</b> Skype: live:<a href='x'>tom</a>"));
        QCOMPARE(shownText(label("labelGoal")), QStringLiteral("Intention: <b>Speaking</b> & more"));
        // The accounts must stay selectable with the mouse, which is what allows a teacher to copy
        // them from the card.
        QVERIFY(label("labelIm")->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(label("labelGender")->styleSheet().contains("icon_male.png"));

        // Only a Skype account: the line starts with "Skype: "; no intention: no line.
        FakeStudent quiet;
        // Without a QQ account neither the "QQ: " prefix nor a separating space may remain in
        // front of the Skype part.
        quiet.skype = QStringLiteral("tom.s");
        quiet.gender = QStringLiteral("Girl");
        StudentsInfoItem second;
        second.setStudentInfo(quiet);
        QCOMPARE(shownText(second.findChild<QLabel*>("labelIm")), QStringLiteral("Skype: tom.s"));
        QVERIFY(!second.findChild<QLabel*>("labelGoal")->isVisibleTo(&second));
        QVERIFY(second.findChild<QLabel*>("labelGender")->styleSheet().contains("icon_female.png"));
        // With both accounts empty there is nothing to put on the line, so the label itself has to
        // be hidden, not left as a bare prefix.
        FakeStudent none;
        StudentsInfoItem third;
        third.setStudentInfo(none);
        QVERIFY(!third.findChild<QLabel*>("labelIm")->isVisibleTo(&third));
    }

    void dayListSelectsTheBookedLessonAndLoadsIt()
    {
        // The path under test runs from loadClassList() through signal_classListChanged with a row
        // to selectRow(), which requests the details and ends in signal_detailsChanged. The lobby
        // announces the row but does not select it by itself, so this test plays the window's
        // part.
        TeacherLobby lobby;
        QSignalSpy listed(&lobby, &TeacherLobby::signal_classListChanged);
        QSignalSpy details(&lobby, &TeacherLobby::signal_detailsChanged);
        QSignalSpy loading(&lobby, &TeacherLobby::signal_loadingState);
        // The window makes the announced row current, which reports it back.
        connect(&lobby, &TeacherLobby::signal_classListChanged, &lobby, [&lobby](int row) {
            // Row -1 means that no lesson can be selected. Without this check lessons().at(-1)
            // would be out of range.
            if (row >= 0)
                lobby.selectRow(lobby.lessons().at(row).id, lobby.lessons().at(row).begin_time);
        });

        lobby.loadClassList();
        // The details are requested only after the list has arrived and a row was selected, so
        // this one wait covers both answers.
        QTRY_COMPARE_WITH_TIMEOUT(details.size(), 1, kWaitMs);
        // The stand-in's day: the lessons of today, the first booked one selected.
        QStringList today;
        for (const StandInApi::Lesson& entry : m_api->lessons()) {
            if (QDateTime::fromSecsSinceEpoch(entry.beginTime).date() == QDate::currentDate())
                today << entry.id;
        }
        QStringList listedIds;
        for (const TeacherClassListEntity& entry : lobby.lessons())
            listedIds << entry.id;
        QCOMPARE(listedIds, today);
        QCOMPARE(lobby.dayClassIds(), today);
        QCOMPARE(listed.first().at(0).toInt(), 0);
        QCOMPARE(lobby.currentClassId(), today.first());
        QCOMPARE(lobby.details().students.size(), 2);
        QCOMPARE(lobby.platformCode(), TeacherLobbyRules::kOwnPlatform);
        // The lesson's audio files are ready for the advance download.
        QCOMPARE(lobby.materialFiles().size(), 2);
        QVERIFY(lobby.materialFiles().first().url.endsWith(today.first() + "_1.wav"));
        // The first loading state belongs to the list and the second to the details. Content
        // counts as loaded only after the details, so nothing but the loading state is reported
        // between the two requests.
        QCOMPARE(states(loading),
            QList<int>({LoadingWidget::StateLoading, LoadingWidget::StateLoading,
                LoadingWidget::StateContentLoaded}));
    }

    void reloadSelectsTheSameLessonByBeginTime()
    {
        TeacherLobby lobby;
        QSignalSpy listed(&lobby, &TeacherLobby::signal_classListChanged);
        QSignalSpy details(&lobby, &TeacherLobby::signal_detailsChanged);
        lobby.loadClassList();
        QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, kWaitMs);
        // Index 1 is read next and needs two lessons.
        if (lobby.lessons().size() < 2)
            QSKIP("the stand-in's second lesson of today falls on tomorrow at this hour");
        // The teacher picks the second lesson; its details load.
        const TeacherClassListEntity second = lobby.lessons().at(1);
        // No slot reacts to the announced row in this test, so this call is the only selection and
        // the lobby keeps its begin time for the reload.
        lobby.selectRow(second.id, second.begin_time);
        QTRY_COMPARE_WITH_TIMEOUT(details.size(), 1, kWaitMs);
        QCOMPARE(lobby.currentClassId(), second.id);

        // A reload (the refresh button or the timer) announces that lesson's row again, although an
        // earlier one is booked too.
        lobby.reloadNow();
        QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 2, kWaitMs);
        // Row 1 is the lesson picked above, found by its begin time. Had the lobby fallen back to
        // the first booked lesson, this would be 0.
        QCOMPARE(listed.last().at(0).toInt(), 1);
        QCOMPARE(lobby.selectedBeginTime(), second.begin_time);
        QVERIFY(lobby.reloadTimer()->isActive());
    }

    void noSelectableLessonShowsNoClass()
    {
        // A day whose lessons are all open or finished: the rows come, no row is selected and the
        // no-lesson state covers the details.
        const QJsonArray rows {QJsonObject {{"id", "501"}, {"begin_time", 1700000000}, {"status", 0}},
            QJsonObject {{"id", "502"}, {"begin_time", 1700003600}, {"status", 3}}};
        m_api->server()->setResponse(kSchedulePath,
            ScriptedResponse::json(QJsonDocument(
                QJsonObject {{"errorCode", 200}, {"errorMsg", "ok"},
                    {"data", rows}}).toJson(QJsonDocument::Compact)));
        TeacherLobby lobby;
        QSignalSpy listed(&lobby, &TeacherLobby::signal_classListChanged);
        QSignalSpy noClass(&lobby, &TeacherLobby::signal_noClass);
        lobby.loadClassList();
        QTRY_COMPARE_WITH_TIMEOUT(noClass.size(), 1, kWaitMs);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().at(0).toInt(), -1);
        QCOMPARE(lobby.lessons().size(), 2);
        // Status 0 leaves an empty place at index 0 while status 3 hands over its id, so the
        // positions still match the rows.
        QCOMPARE(lobby.dayClassIds(), QStringList({QString(), "502"}));

        // A row without a class id shows the same state when it is selected.
        lobby.selectRow(QString(), 1700000000);
        // Checked without waiting: an empty id leads to no request, and the signal comes during
        // the call itself.
        QCOMPARE(noClass.size(), 2);

        // The operator's "no lesson that day" is no failure either.
        m_api->server()->removeRoute(kSchedulePath);
        m_api->setFailure("/PcTeacher/getScheduleByDay", StandInApi::Failure::Refuse, 404, "No class");
        // A new spy records this load alone. The single loading state expected below shows that
        // code 404 is not reported as a failed load.
        QSignalSpy loading(&lobby, &TeacherLobby::signal_loadingState);
        lobby.loadClassList();
        QTRY_COMPARE_WITH_TIMEOUT(noClass.size(), 3, kWaitMs);
        QCOMPARE(states(loading), QList<int>({LoadingWidget::StateLoading}));
    }

    void sessionRefusedAsksOnceUntilTheBoxCloses()
    {
        m_api->setFailure("/PcTeacher/getScheduleByDay", StandInApi::Failure::Refuse, 401, "login again");
        TeacherLobby lobby;
        QSignalSpy relogin(&lobby, &TeacherLobby::signal_reloginRequired);
        QSignalSpy loading(&lobby, &TeacherLobby::signal_loadingState);
        // The two-minute reload keeps failing while the box is on screen: no second box.
        lobby.setReloadIntervalMs(50);
        lobby.loadClassList();
        lobby.startReloadTimer();
        QTRY_VERIFY_WITH_TIMEOUT(m_api->callsTo("/PcTeacher/getScheduleByDay").size() >= 4, kWaitMs);
        lobby.reloadTimer()->stop();
        // A call is counted when the server receives it, before the lobby has handled the answer.
        // This second wait makes sure at least three refusals were processed, otherwise a single
        // relogin signal would prove little.
        QTRY_VERIFY_WITH_TIMEOUT(states(loading).count(LoadingWidget::StateFailed) >= 3, kWaitMs);
        QCOMPARE(relogin.size(), 1);
        // No message box exists here. The lobby only remembers that one was asked for, and stays
        // quiet until reloginBoxClosed() is called.
        QVERIFY(lobby.isReloginBoxOpen());

        // Once the teacher closed it, the next refusal asks again; other failures never do.
        lobby.reloginBoxClosed();
        lobby.loadClassList();
        QTRY_COMPARE_WITH_TIMEOUT(relogin.size(), 2, kWaitMs);
        lobby.reloginBoxClosed();
        m_api->setFailure("/PcTeacher/getScheduleByDay", StandInApi::Failure::Refuse, 500, "busy");
        // Earlier refusals have already left failed states in the spy, so the wait is for one more
        // than the count taken here.
        const int failedBefore = states(loading).count(LoadingWidget::StateFailed);
        lobby.loadClassList();
        QTRY_COMPARE_WITH_TIMEOUT(
            states(loading).count(LoadingWidget::StateFailed), failedBefore + 1, kWaitMs);
        QCOMPARE(relogin.size(), 2);
    }

    void detailsFailureKeepsTheLessonShown()
    {
        TeacherLobby lobby;
        QSignalSpy details(&lobby, &TeacherLobby::signal_detailsChanged);
        QSignalSpy loading(&lobby, &TeacherLobby::signal_loadingState);
        // The details load without a day list, because selectRow() needs only the id and the begin
        // time.
        lobby.selectRow(QStringLiteral("9001"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(details.size(), 1, kWaitMs);
        m_api->setFailure("/PcTeacher/getClassInfo", StandInApi::Failure::HttpStatus, 500);
        // Drops the states of the first, successful selection, so that the sequence below belongs
        // to the failing one alone.
        loading.clear();
        lobby.selectRow(QStringLiteral("9002"), 2);
        QTRY_COMPARE_WITH_TIMEOUT(
            states(loading), QList<int>({LoadingWidget::StateLoading, LoadingWidget::StateFailed}), kWaitMs);
        QCOMPARE(details.size(), 1);
        // The current id follows the details that arrived, not the row that was clicked. After the
        // failure it still names the lesson on show, and the pages opened from the lobby keep
        // referring to that lesson.
        QCOMPARE(lobby.currentClassId(), QStringLiteral("9001"));
    }

    void webPagesOfTheLessonOnShow()
    {
        // Collects the addresses the lobby opens, so the test can read them in the order of
        // opening.
        UrlCatcher browser;
        TeacherLobby lobby;
        QSignalSpy details(&lobby, &TeacherLobby::signal_detailsChanged);
        lobby.selectRow(QStringLiteral("9001"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(details.size(), 1, kWaitMs);

        // The lesson memo through a fresh fast-login token, which stays out of the log.
        MessageCapture logs;
        // The page opens only after the token has been fetched, so the address turns up later and
        // needs a wait. The log capture is already running at this point and sees the whole
        // exchange.
        lobby.openMemoPage();
        QTRY_COMPARE_WITH_TIMEOUT(browser.urls.size(), 1, kWaitMs);
        const QUrl memo = browser.urls.at(0);
        QCOMPARE(memo.path(), QStringLiteral("/Web/Index/fast_login_tch"));
        const QUrlQuery query(memo);
        const QString token = query.queryItemValue(QStringLiteral("token"));
        // Checked first because an empty text is contained in any log, which would make the search
        // for the token below meaningless.
        QVERIFY(!token.isEmpty());
        // The target address is itself a query value with its own "?" and "=", so it must be fully
        // decoded before its end can be compared.
        QVERIFY(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded)
                    .endsWith("/teacher/tplus?cid=9001"));
        QCOMPARE(m_api->callsTo(QStringLiteral("/PcTeacher/fastLandToken")).size(), 1);
        QVERIFY(!logs.contains(token));

        // The material link of the lesson and its courseware.
        lobby.openMaterialLink();
        QTRY_COMPARE_WITH_TIMEOUT(browser.urls.size(), 2, kWaitMs);
        QCOMPARE(QUrlQuery(browser.urls.at(1)).queryItemValue(QStringLiteral("type")), QStringLiteral("3"));
        QCOMPARE(
            QUrlQuery(browser.urls.at(1)).queryItemValue(QStringLiteral("class_id")), QStringLiteral("9001"));
        lobby.openCourseware();
        // No wait is needed: the courseware address came with the lesson details, so it opens
        // within the call.
        QCOMPARE(browser.urls.size(), 3);
        QCOMPARE(browser.urls.at(2).toString(), lobby.details().materials.pdf_tch);
    }

    void windowShowsTheDayAndTheSelectedLesson()
    {
        TeacherCourseMainWidget window(nullptr); // a lobby on its own
        window.show();
        auto* list = window.findChild<QListWidget*>(QStringLiteral("teacherClassList"));
        const auto label = [&window](const char* name) {
            return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
        };
        // The window loads its list on its own and fills this label from the details, so its text
        // marks the point at which the checks below can begin.
        QTRY_COMPARE_WITH_TIMEOUT(label("classId"), QStringLiteral("9001"), kWaitMs);
        QStringList today;
        for (const StandInApi::Lesson& entry : m_api->lessons()) {
            if (QDateTime::fromSecsSinceEpoch(entry.beginTime).date() == QDate::currentDate())
                today << entry.id;
        }
        QCOMPARE(list->count(), today.size());
        QCOMPARE(list->currentRow(), 0);
        auto* first = qobject_cast<ClassListItem*>(list->itemWidget(list->item(0)));
        QCOMPARE(first->getClassId(), QStringLiteral("9001"));
        // The selected row has white text in place of the colour of its state, so this also
        // confirms that the current row was marked as selected.
        QCOMPARE(first->styleSheet(), QStringLiteral("color:rgb(255,255,255);"));

        const StandInApi::Lesson lesson = m_api->lessons().first();
        QCOMPARE(label("labelClassTime"), TeacherLobbyRules::beijingTimeText(lesson.beginTime));
        QCOMPARE(label("labelDate"), TeacherLobbyRules::beijingDateText(lesson.beginTime));
        QVERIFY(label("labelCST").startsWith(QStringLiteral("(Beijing Time ")));
        QCOMPARE(label("toolName"), QStringLiteral("Norvale platform"));
        QCOMPARE(label("classMaterial"), lesson.unitName);
        QCOMPARE(label("name"), StandInApi::demoTeacher().nickname);
        QVERIFY(window.findChild<QPushButton*>(QStringLiteral("pushButtonJoinClass"))
                    ->styleSheet()
                    .contains(QStringLiteral("#f06450")));
        // Both students of the lesson on one row of cards.
        QCOMPARE(window.findChildren<StudentsInfoItem*>().size(), 2);
        // The layout holds rows of cards, not the cards themselves: two cards in one row make a
        // count of 1.
        QCOMPARE(window.findChild<QWidget*>(QStringLiteral("studentsWidget"))->layout()->count(), 1);
        // The clock at Beijing time.
        const QPair<QString, QString> clock
            = TeacherLobbyRules::clockParts(QDateTime::currentMSecsSinceEpoch());
        // Only the hour is compared, because the minute can easily change between the window's
        // last update and this line.
        QCOMPARE(label("numClockHour"), clock.first);

        // The refresh keeps the lesson and loads it again; the old rows and cards go.
        m_api->clearCalls();
        // The call record was emptied just before, so the one details request awaited below can
        // only come from this refresh.
        QTest::mouseClick(
            window.findChild<QPushButton*>(QStringLiteral("pushButtonNorvale")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_api->callsTo(QStringLiteral("/PcTeacher/getClassInfo")).size(), 1, kWaitMs);
        // The search finds old and new cards alike. If the old ones were kept, the count would
        // settle at four and not at two.
        QTRY_COMPARE_WITH_TIMEOUT(window.findChildren<StudentsInfoItem*>().size(), 2, kWaitMs);
        QCOMPARE(window.findChildren<ClassListItem*>().size(), today.size());
        QCOMPARE(list->currentRow(), 0);
    }

    void oneReloginBoxNotStacked()
    {
        m_api->setFailure("/PcTeacher/getScheduleByDay", StandInApi::Failure::Refuse, 401, "login again");
        TeacherCourseMainWidget window(nullptr); // a lobby on its own
        // The lobby's own signal test covers the flag; here the real window shows the box, and the
        // short interval lets further refusals arrive while it is open.
        window.lobby()->setReloadIntervalMs(30);
        window.lobby()->startReloadTimer();
        // While the box is open, the reload keeps failing with 401; a watcher counts the boxes.
        int mostBoxes = 0;
        QTimer watcher;
        // Timers keep firing while a modal box runs its own event loop, so the watcher can count
        // and close boxes even when the code below is held up by one.
        connect(&watcher, &QTimer::timeout, this, [&] {
            int boxes = 0;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                    ++boxes;
            }
            mostBoxes = qMax(mostBoxes, boxes);
            // The box is left open until six schedule calls were made, so that several refusals
            // have a chance to open a second one. Closing it earlier would leave nothing to stack.
            if (m_api->callsTo("/PcTeacher/getScheduleByDay").size() >= 6) {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                        QCOMPARE(box->text(), QStringLiteral("server error, please logout and re-login!"));
                        box->accept();
                    }
                }
            }
        });
        watcher.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(m_api->callsTo("/PcTeacher/getScheduleByDay").size() >= 6, kWaitMs);
        // Accepting the box must also clear the lobby's flag, otherwise a later refusal would no
        // longer ask the teacher.
        QTRY_VERIFY_WITH_TIMEOUT(!window.lobby()->isReloginBoxOpen(), kWaitMs);
        window.lobby()->reloadTimer()->stop();
        watcher.stop();
        // The exact count fails in both directions: 2 means boxes were stacked, 0 means none was
        // ever shown.
        QCOMPARE(mostBoxes, 1);
    }

    void startOnlyForTheOwnPlatform()
    {
        const QString detailsPath = QStringLiteral("/new/NV1/PcTeacher/getClassInfo");
        // Set before the window exists, because the window loads its lesson without being asked.
        // Platform code 1 with status 1 is a booked lesson on another platform.
        m_api->server()->setResponse(detailsPath, ScriptedResponse::json(detailsReply(1, 1)));
        RecordingTeacherLobby window;
        window.show();
        auto* start = window.findChild<QPushButton*>(QStringLiteral("pushButtonJoinClass"));
        auto* tool = window.findChild<QLabel*>(QStringLiteral("toolName"));
        QTRY_COMPARE_WITH_TIMEOUT(tool->text(), QStringLiteral("SKYPE"), kWaitMs);
        QVERIFY(start->styleSheet().contains(QStringLiteral("#dcd2d2")));
        // Another platform: the click does nothing at all.
        QTest::mouseClick(start, Qt::LeftButton);
        // Checked right after the click: neither a classroom window nor an entry in progress may
        // exist, so no request was begun that could open one later.
        QVERIFY(!window.classRoom());
        QVERIFY(!window.classEntry()->isLoading());

        // The own platform, a lesson still open (grey button): the click enters it.
        m_api->server()->setResponse(detailsPath, ScriptedResponse::json(detailsReply(11, 0)));
        m_api->clearCalls();
        QTest::mouseClick(
            window.findChild<QPushButton*>(QStringLiteral("pushButtonNorvale")), Qt::LeftButton);
        // Waiting for the new platform name makes sure the click below meets the new details.
        // Clicking earlier would still act on the lesson of the other platform and do nothing.
        QTRY_COMPARE_WITH_TIMEOUT(tool->text(), QStringLiteral("Norvale platform"), kWaitMs);
        QVERIFY(start->styleSheet().contains(QStringLiteral("#dcd2d2")));
        QTest::mouseClick(start, Qt::LeftButton);
        // classRoom() is null until the entry has made the window, so the pointer is tested before
        // isStarted() is called on it.
        QTRY_VERIFY_WITH_TIMEOUT(window.classRoom() && window.classRoom()->isStarted(), kWaitMs);
        QCOMPARE(m_api->lastCallTo(QStringLiteral("/PcClass/classInfo")).request.queryValue("cid"),
            QStringLiteral("9001"));
        QCOMPARE(window.classRoom()->getClassId(), QStringLiteral("9001"));
        // The day's lessons go along for the continuous class; the row of the lesson stays current.
        QCOMPARE(window.classEntry()->dayClassIds(), window.lobby()->dayClassIds());
        QCOMPARE(window.findChild<QListWidget*>(QStringLiteral("teacherClassList"))->currentRow(), 0);
        // init() does not remove this route, so later tests would receive the scripted lesson if
        // it stayed.
        m_api->server()->removeRoute(detailsPath);

        // Entering the lesson may already have made calls to this path, so the number is taken
        // before closing and the wait looks for a further one.
        const int exits = m_api->callsTo(QStringLiteral("/PcClass/classIo")).size();
        window.classRoom()->close();
        QTRY_VERIFY_WITH_TIMEOUT(m_api->callsTo(QStringLiteral("/PcClass/classIo")).size() > exits, kWaitMs);
        // Closing ends asynchronously. The test waits until the lobby has let go of the classroom
        // window, so that the lobby is not destroyed in the middle of it.
        QTRY_VERIFY_WITH_TIMEOUT(!window.classRoom(), kWaitMs);
        // The download manager is a singleton and outlives this window, so transfers still running
        // for the lesson are stopped before the test ends.
        DownloadResourceMgr::instance()->abort();
    }

private:
    // Empty until initTestCase() fills it, then kept until the test object goes, since the client
    // is started against this very object.
    std::unique_ptr<StandInApi> m_api;
};

// Supplies main() with an application object, which the widgets need. The moc output is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestTeacherLobby)
#include "test_teacherlobby_teacher.moc"
