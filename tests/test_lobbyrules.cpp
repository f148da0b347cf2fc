// The student lobby's rules without its windows: the week strip's offsets, buttons, today's column
// and the summary's day slots; the lesson card's buttons by type, state and time and its join checks;
// unit names; the day panel's split; the banner strip; the web addresses that carry a sign-in token.
#include "biz/httpapi/baseapis.h"
#include "biz/httpapi/webpageopener.h"
#include "session/student/bannerrotation.h"
#include "session/student/daylessons.h"
#include "session/student/lessoncardrules.h"
#include "session/student/lobbywebpages.h"
#include "session/student/lobbyweek.h"
#include "support/urlcatcher.h"
#include "utility/startupconfig.h"

#include <QUrlQuery>
#include <QtTest>

namespace {

// The configuration keys whose environment overrides clearEnvironment removes. A key that a test
// sets through setEnv has to stand in this list, or its value outlives the test and changes the
// addresses that later tests see.
const char* const kOriginKeys[] = {"server/main_api_origin", "server/main_web_origin", "server/us_origin",
    "server/eu_origin", "server/sg_origin", "server/default_origin", "server/user_site_origin",
    "server/lan_test_origin", "server/record_site_origin", "server/environment"};

// Takes the configuration key, not the variable's name; StartupConfig::environmentName maps one to
// the other. BaseApis works with the new value only after BaseApis::reloadConfiguration, so a test
// sets its keys first and reloads once.
void setEnv(const char* key, const QString& value)
{
    qputenv(StartupConfig::environmentName(QLatin1String(key)).toLatin1().constData(), value.toUtf8());
}

// Unsets the variables instead of setting them to empty text, so that the built-in origins apply
// again. It does not reload BaseApis; the caller does that once the environment is as it wants it.
void clearEnvironment()
{
    for (const char* key : kOriginKeys)
        qunsetenv(StartupConfig::environmentName(QLatin1String(key)).toLatin1().constData());
}

// Builds a lesson from the fields the card rules look at, with fixed id and names. The default
// tool "11" is the one that passes the platform check in joinChecks, so a test that is not about
// platforms can leave it out.
BookedCourseDetail lessonAt(const QDateTime& begin, const QString& classType, const QString& status,
    const QString& freeTry, const QString& useTool = QStringLiteral("11"))
{
    BookedCourseDetail lesson;
    lesson.id = QStringLiteral("9001");
    // The start travels as decimal text of Unix seconds. The time given is local, and the card
    // text is expected in local time too, so the tests hold in any time zone.
    lesson.begin_time = QString::number(begin.toSecsSinceEpoch());
    lesson.class_type = classType;
    lesson.status = status;
    lesson.free_try = freeTry;
    lesson.use_tool = useTool;
    lesson.materials.tname = QStringLiteral("Kids English 2");
    lesson.materials.mname = QStringLiteral("Unit 3");
    return lesson;
}

// Makes a reply whose entries can be told apart: entry k has the stamp 1000000 + k * 86400 and k %
// 3 classes. Counts repeat after three entries, so only the stamp proves which entry a slot was
// filled from.
QList<BriefBookedClassEntity> summary(int days)
{
    QList<BriefBookedClassEntity> list;
    for (int k = 0; k < days; ++k)
        list.append(BriefBookedClassEntity {1000000 + k * 86400, k % 3});
    return list;
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the test of the
// same name. The tests share process-wide state, namely the environment, the BaseApis
// configuration and the LessonCardRules clock, so whatever a test changes there must be undone in
// cleanup.
class TestLobbyRules : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void weekOffsetsStayWithinTwoBackOneAhead();
    void columnAfterMoveIsTodayOnlyOnThisWeek();
    void todayColumn_data();
    void todayColumn();
    void weekSlotsAndMondays();
    void shortOrLongSummaryReadsOnlyItsEntries();

    void cardButtons_data();
    void cardButtons();
    void cardPlatformAndTime();
    void joinChecks_data();
    void joinChecks();
    void unitNames_data();
    void unitNames();

    void daySplitKeepsReplyOrder();

    void bannerDotsAndSelection();
    void bannerLinksAreWebPagesOnly_data();
    void bannerLinksAreWebPagesOnly();

    void tokenAddressesUseConfiguredOriginAndScheme();
    void tokenNeverOverPlainHttpUnlessConfigured();
};

void TestLobbyRules::cleanup()
{
    // Qt Test runs cleanup after each test function and each data row, even after a failure. The
    // variables go before the reload, because a reload done first would read the old overrides
    // again.
    clearEnvironment();
    BaseApis::reloadConfiguration();
    LessonCardRules::setClock({});
}

void TestLobbyRules::weekOffsetsStayWithinTwoBackOneAhead()
{
    // The offset counts weeks from the present one and stays within -2 to 1. The walk below goes
    // 0, -1, -2, is refused, then -1, 0, 1, is refused again and ends at 0.
    LobbyWeek week;
    QCOMPARE(week.weekOffset(), 0);
    QVERIFY(week.canGoBack() && week.canGoForward());

    QVERIFY(week.goBack());
    QVERIFY(week.canGoBack());
    QVERIFY(week.goBack());
    QCOMPARE(week.weekOffset(), -2);
    QVERIFY2(!week.canGoBack(), "the back button is disabled two weeks back");
    QVERIFY(week.canGoForward());
    // A refused move returns false and leaves the offset alone, so repeated clicks at the limit do
    // not pile up steps that later have to be undone.
    QVERIFY(!week.goBack());
    QCOMPARE(week.weekOffset(), -2);

    QVERIFY(week.goForward());
    QVERIFY2(week.canGoBack(), "moving forward enables the back button again");
    QVERIFY(week.goForward());
    QVERIFY(week.goForward());
    QCOMPARE(week.weekOffset(), 1);
    QVERIFY2(!week.canGoForward(), "the forward button is disabled one week ahead");
    QVERIFY(!week.goForward());
    QCOMPARE(week.weekOffset(), 1);
    QVERIFY(week.goBack());
    QVERIFY(week.canGoForward());
}

void TestLobbyRules::columnAfterMoveIsTodayOnlyOnThisWeek()
{
    // Columns count from Monday as 0, so this Thursday is column 3. That answer is due only while
    // the offset is 0; on another week the selection falls back to column 0.
    const QDate thursday(2024, 3, 14);
    LobbyWeek week;
    QCOMPARE(week.columnAfterMove(thursday), 3);
    week.goBack();
    QCOMPARE(week.columnAfterMove(thursday), 0);
    // From one week back, the first step returns to the present week and the second goes one
    // ahead, so both neighbours of the present week are covered.
    week.goForward();
    week.goForward();
    QCOMPARE(week.columnAfterMove(thursday), 0);
    week.goBack();
    QCOMPARE(week.columnAfterMove(thursday), 3);
}

void TestLobbyRules::todayColumn_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("column");
    // The column is the ISO weekday less one: Monday gives 0 and Sunday 6, so Sunday closes a week
    // and does not open the next.
    QTest::newRow("monday") << QDate(2024, 3, 11) << 0;
    QTest::newRow("wednesday") << QDate(2024, 3, 13) << 2;
    QTest::newRow("sunday") << QDate(2024, 3, 17) << 6;
    // This Sunday belongs to the last ISO week of 2022. A column or date worked out from the year
    // and week number could go wrong here; counting days from Monday 26 December 2022 gives 1
    // January 2023.
    QTest::newRow("new-year-sunday") << QDate(2023, 1, 1) << 6;
}

void TestLobbyRules::todayColumn()
{
    QFETCH(QDate, today);
    QFETCH(int, column);
    QCOMPARE(LobbyWeek::todayColumn(today), column);
    // A new LobbyWeek has offset 0, so dateOf must undo todayColumn: the date in today's column is
    // today.
    LobbyWeek week;
    QCOMPARE(week.dateOf(today, column), today);
}

void TestLobbyRules::weekSlotsAndMondays()
{
    // A Sunday is the hardest day for finding the Monday: it must lead back six days to the 11th,
    // not on to the 18th.
    const QDate sunday(2024, 3, 17);
    LobbyWeek week;
    QCOMPARE(week.mondayOnShow(sunday), QDate(2024, 3, 11));
    // The slot is (offset + 2) * 7 + column. This week's Monday is 2 * 7 + 0 = 14, and the slots
    // run from 0, the Monday two weeks back, to 27, the Sunday one week ahead. A column outside 0
    // to 6 gives -1.
    QCOMPARE(week.slotOf(0), 14);
    QCOMPARE(week.slotOf(7), -1);
    QCOMPARE(week.slotOf(-1), -1);
    week.goBack();
    week.goBack();
    // Two weeks before 11 March 2024 is 26 February, because February has 29 days that year.
    QCOMPARE(week.mondayOnShow(sunday), QDate(2024, 2, 26));
    QCOMPARE(week.slotOf(0), 0);
    week.goForward();
    week.goForward();
    week.goForward();
    QCOMPARE(week.mondayOnShow(sunday), QDate(2024, 3, 18));
    QCOMPARE(week.slotOf(6), 27);

    // Entry k of the reply belongs to slot k.
    week.fill(summary(28));
    // Column 6 one week ahead is slot 27, so its stamp is 1000000 + 27 * 86400 = 3332800. The
    // count of entry 27 is 0, the same as for a day without an entry, so it is the stamp that
    // shows the slot was filled.
    QCOMPARE(week.dayStamp(6), qint64(1000000 + 27 * 86400));
    QCOMPARE(week.classCount(6), 27 % 3);
}

void TestLobbyRules::shortOrLongSummaryReadsOnlyItsEntries()
{
    LobbyWeek week;
    // Three days: only the first three slots, two weeks back, have days.
    QCOMPARE(week.fill(summary(3)), 3);
    // At offset 0 the columns are slots 14 to 20, far beyond the three entries. Such a day reports
    // no entry, no classes and stamp 0, and nothing past the end of the reply is read.
    for (int column = 0; column < LobbyWeek::kDays; ++column) {
        QVERIFY(!week.hasDay(column));
        QCOMPARE(week.classCount(column), 0);
        QCOMPARE(week.dayStamp(column), qint64(0));
    }
    week.goBack();
    week.goBack();
    // Two weeks back, column and slot are the same number. Column 2 is the last of the three
    // entries, with 2 % 3 = 2 classes, and column 3 is the first without one.
    QVERIFY(week.hasDay(2));
    QCOMPARE(week.classCount(2), 2);
    QVERIFY(!week.hasDay(3));

    // A reply of 30 entries fills the 28 slots and no more; a later short reply empties the rest.
    QCOMPARE(week.fill(summary(30)), 28);
    // The week is still two back, so this is slot 6, which was empty after the reply of three
    // entries.
    QVERIFY(week.hasDay(6));
    // An empty reply must clear what the longer one left: column 2 had 2 classes a moment ago and
    // now has to report 0.
    QCOMPARE(week.fill({}), 0);
    QVERIFY(!week.hasDay(0));
    QCOMPARE(week.classCount(2), 0);
}

void TestLobbyRules::cardButtons_data()
{
    QTest::addColumn<QString>("classType");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("freeTry");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("joinVisible");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<int>("left");

    // The rows place the present time relative to this start. cardButtons builds its lesson with
    // the same date and time, so the two must be changed together.
    const QDateTime begin(QDate(2024, 3, 12), QTime(18, 0));
    // The enum values travel as int, so the column needs no meta type for LeftButton; cardButtons
    // casts the result the same way before comparing.
    const int prepare = int(LessonCardRules::LeftButton::Prepare);
    const int hidden = int(LessonCardRules::LeftButton::Hidden);
    const int review = int(LessonCardRules::LeftButton::Review);
    const QDateTime nextDay(QDate(2024, 3, 13), QTime(10, 0, 0));

    QTest::newRow("booked-before-start") << "1"
                                         << "1"
                                         << "2" << begin.addSecs(-3600) << true << false << prepare;
    QTest::newRow("booked-status-2") << "1"
                                     << "2"
                                     << "2" << begin.addSecs(-60) << true << false << prepare;
    // The start itself already counts as running: the left button is gone at second 0, while a
    // minute earlier it still says prepare.
    QTest::newRow("at-start-hides-left") << "1"
                                         << "1"
                                         << "2" << begin << true << false << hidden;
    QTest::newRow("running-1200s-hides-left") << "1"
                                              << "1"
                                              << "2" << begin.addSecs(1200) << true << false << hidden;
    // With free_try "2" the left button is still hidden at 1500 seconds and is back as review by
    // 1600.
    QTest::newRow("full-lesson-1500s-still-hidden") << "1"
                                                    << "1"
                                                    << "2" << begin.addSecs(1500) << true << false << hidden;
    QTest::newRow("ended-1600s-review") << "1"
                                        << "1"
                                        << "2" << begin.addSecs(1600) << true << false << review;
    // With free_try "1" the limit is inclusive: at 1020 seconds the left button is hidden, and one
    // second later it is review.
    QTest::newRow("trial-1020s-hidden") << "1"
                                        << "1"
                                        << "1" << begin.addSecs(1020) << true << false << hidden;
    QTest::newRow("trial-1021s-review") << "1"
                                        << "1"
                                        << "1" << begin.addSecs(1021) << true << false << review;
    // At 1100 seconds free_try "0" already gives review, while a "2" lesson is still hidden at
    // 1200, so "0" does not get the longer limit.
    QTest::newRow("free-try-0-1100s-review") << "1"
                                             << "1"
                                             << "0" << begin.addSecs(1100) << true << false << review;
    QTest::newRow("finished-hides-join") << "1"
                                         << "3"
                                         << "2" << begin.addSecs(3600) << false << false << review;
    // The two buttons are decided apart. An empty status hides the join button, yet the left one
    // follows the time and still says prepare.
    QTest::newRow("empty-status-hides-join") << "1"
                                             << ""
                                             << "2" << begin.addSecs(-60) << false << false << prepare;
    // Class type "0" overrides both rules: an hour after the start of a finished lesson, the join
    // button is still there and the left button is still prepare.
    QTest::newRow("any-time-after-end") << "0"
                                        << "3"
                                        << "2" << begin.addSecs(3600) << true << false << prepare;
    QTest::newRow("next-day-0959-no-recording") << "1"
                                                << "3"
                                                << "2" << nextDay.addSecs(-60) << false << false << review;
    QTest::newRow("next-day-1000-no-recording") << "1"
                                                << "3"
                                                << "2" << nextDay << false << false << review;
    // The recording starts strictly after ten o'clock on the day after the lesson. At 09:59 and at
    // 10:00:00 there is none; at 10:00:01 the join button of a finished lesson comes back as the
    // recording button.
    QTest::newRow("next-day-100001-recording") << "1"
                                               << "3"
                                               << "2" << nextDay.addSecs(1) << true << true << review;
    QTest::newRow("any-time-recording-keeps-prepare")
        << "0"
        << "1"
        << "2" << nextDay.addSecs(3600) << true << true << prepare;
}

void TestLobbyRules::cardButtons()
{
    QFETCH(QString, classType);
    QFETCH(QString, status);
    QFETCH(QString, freeTry);
    QFETCH(QDateTime, now);
    QFETCH(bool, joinVisible);
    QFETCH(bool, recording);
    QFETCH(int, left);

    const BookedCourseDetail lesson
        = lessonAt(QDateTime(QDate(2024, 3, 12), QTime(18, 0)), classType, status, freeTry);
    // decide takes the time as an argument, so the rows do not depend on the replaceable clock.
    const LessonCardRules::View view = LessonCardRules::decide(lesson, now);
    QCOMPARE(view.joinVisible, joinVisible);
    QCOMPARE(view.joinIsRecording, recording);
    QCOMPARE(int(view.left), left);

    // The cards read the replaceable clock.
    LessonCardRules::setClock([now] { return now; });
    QCOMPARE(LessonCardRules::now(), now);
}

void TestLobbyRules::cardPlatformAndTime()
{
    const QDateTime begin(QDate(2024, 3, 12), QTime(7, 5));
    BookedCourseDetail lesson = lessonAt(begin, "1", "1", "2", "11");
    LessonCardRules::View view = LessonCardRules::decide(lesson, begin);
    // Hours and minutes have two digits each, so five past seven needs its leading zero.
    QCOMPARE(view.timeText, QStringLiteral("07:05"));
    QCOMPARE(view.platformText, QStringLiteral("Norvale platform"));
    lesson.use_tool = "9";
    view = LessonCardRules::decide(lesson, begin);
    // For "9" the result is a key and not a text; the lesson card looks it up in the UI text
    // table. The tools "11", "1" and "2" give their text directly.
    QCOMPARE(view.platformKey, QStringLiteral("oldPlatform"));
    lesson.use_tool = "1";
    QCOMPARE(LessonCardRules::decide(lesson, begin).platformText, QStringLiteral("SKYPE"));
    lesson.use_tool = "2";
    QCOMPARE(LessonCardRules::decide(lesson, begin).platformText, QStringLiteral("QQ"));
    lesson.use_tool = "7";
    view = LessonCardRules::decide(lesson, begin);
    // A tool that no rule knows leaves both fields empty and is not reported as some other
    // platform.
    QVERIFY(view.platformText.isEmpty() && view.platformKey.isEmpty());
    // The tool tip keeps the unit's name as received; only the label's text, from unitText, is
    // padded or cut.
    QCOMPARE(view.unitToolTip, QStringLiteral("Unit 3"));
}

// The rows also fix the order of the checks. The date is checked before the platform: a lesson of
// tomorrow on the other platform gives NotTodayBox, and a recording from before 26 May 2018 gives
// NoRecordingBox. A recording is never asked to be of today.
void TestLobbyRules::joinChecks_data()
{
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QString>("useTool");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<int>("outcome");

    using O = LessonCardRules::JoinOutcome;
    const QDate today(2024, 3, 12);
    QTest::newRow("recording-2018-05-25")
        << QDateTime(QDate(2018, 5, 25), QTime(20, 0)) << "11" << true << int(O::NoRecordingBox);
    // Midnight is the first moment of the first day with recordings, so the limit is a date; the
    // evening before still falls on the other side.
    QTest::newRow("recording-2018-05-26-other-platform")
        << QDateTime(QDate(2018, 5, 26), QTime(0, 0)) << "9" << true << int(O::RecordingOtherPlatformBox);
    QTest::newRow("recording-2018-05-26-own-platform")
        << QDateTime(QDate(2018, 5, 26), QTime(0, 0)) << "11" << true << int(O::RecordingPage);
    // Days are compared by calendar and not by hours: one minute before today and the first minute
    // after it are both another day.
    QTest::newRow("yesterday") << QDateTime(today.addDays(-1), QTime(23, 59)) << "11" << false
                               << int(O::NotTodayBox);
    QTest::newRow("tomorrow-other-platform")
        << QDateTime(today.addDays(1), QTime(0, 0)) << "9" << false << int(O::NotTodayBox);
    QTest::newRow("today-other-platform")
        << QDateTime(today, QTime(9, 0)) << "9" << false << int(O::ChangePlatformBox);
    QTest::newRow("today-own-platform") << QDateTime(today, QTime(0, 0)) << "11" << false << int(O::Join);
}

void TestLobbyRules::joinChecks()
{
    QFETCH(QDateTime, begin);
    QFETCH(QString, useTool);
    QFETCH(bool, recording);
    QFETCH(int, outcome);
    // The date passed below is the same 12 March 2024 as today in the data function, and the rows
    // rely on that. Status and class type stay fixed, since only the start, the tool and the
    // recording flag vary.
    const BookedCourseDetail lesson = lessonAt(begin, "1", "1", "2", useTool);
    QCOMPARE(int(LessonCardRules::joinOutcome(lesson, recording, QDate(2024, 3, 12))), outcome);
}

void TestLobbyRules::unitNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    // The rows pin the lengths on both sides of 40: shorter names are padded to 40, 40 stays as it
    // is, 41 characters show the first 39 and 42 show the first 40.
    const QString ascii41 = QString(41, 'a');
    const QString ascii42 = QString(40, 'b') + "cd";
    const QString cjk = QStringLiteral("动物园");
    // Each of these characters is one UTF-16 unit but three UTF-8 bytes, so 41 of them are 123
    // bytes. Padding or cutting by bytes would give a different result here than for the ASCII
    // names.
    QString cjk41;
    QString cjk42;
    for (int i = 0; i < 41; ++i)
        cjk41 += cjk.at(i % 3);
    cjk42 = cjk41 + cjk.at(0);
    // 41 code points outside the basic plane: each is two UTF-16 units and four UTF-8 bytes.
    QString emoji41;
    for (int i = 0; i < 41; ++i)
        emoji41 += QString::fromUcs4(U"\U0001F981", 1);

    QTest::newRow("3-chars-padded-to-40") << "abc"
                                          << "abc" + QString(37, ' ');
    QTest::newRow("40-chars-unchanged") << QString(40, 'x') << QString(40, 'x');
    QTest::newRow("41-chars-first-39") << ascii41 << ascii41.left(39);
    QTest::newRow("42-chars-first-40") << ascii42 << ascii42.left(40);
    QTest::newRow("41-cjk-first-39") << cjk41 << cjk41.left(39);
    QTest::newRow("42-cjk-first-40") << cjk42 << cjk42.left(40);
    QTest::newRow("3-cjk-padded") << cjk << cjk + QString(37, ' ');
    // The first 39 characters are 39 * 2 = 78 units. A cut after 39 units would keep 19 characters
    // and half of the twentieth.
    QTest::newRow("41-astral-first-39") << emoji41 << emoji41.left(78);
    // An empty name gives the placeholder text as it is, without padding to 40.
    QTest::newRow("empty") << "" << QStringLiteral("未选教材");
}

void TestLobbyRules::unitNames()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString text = LessonCardRules::unitText(name);
    QCOMPARE(text, shown);
    // Never half a character: the text survives a round trip through UTF-8 unchanged.
    QCOMPARE(QString::fromUtf8(text.toUtf8()), text);
}

void TestLobbyRules::daySplitKeepsReplyOrder()
{
    QList<BookedCourseDetail> lessons;
    // Statuses "1" and "2" count as booked; "3", "0" and the empty status go to finished.
    for (const char* status : {"3", "1", "", "2", "0", "1"}) {
        BookedCourseDetail lesson;
        lesson.status = QString::fromLatin1(status);
        // The id is the lesson's position in the reply, as size is read before the append. The two
        // id lists below therefore show both where a lesson went and that the order was kept.
        lesson.id = QString::number(lessons.size());
        lessons.append(lesson);
    }
    const DayLessons day = DayLessons::split(lessons);
    QStringList booked;
    QStringList finished;
    for (const auto& lesson : day.booked)
        booked << lesson.id;
    for (const auto& lesson : day.finished)
        finished << lesson.id;
    QCOMPARE(booked, QStringList({"1", "3", "5"}));
    QCOMPARE(finished, QStringList({"0", "2", "4"}));
    QVERIFY(DayLessons::split({}).booked.isEmpty());
}

void TestLobbyRules::bannerDotsAndSelection()
{
    BannerRotation rotation;
    // Without banners there is no current one, and a timer tick asks for -1, not for index 0 of an
    // empty list.
    QCOMPARE(rotation.current(), -1);
    QCOMPARE(rotation.requestedIndex(QString()), -1);

    QList<BannerEntity> three;
    for (int i = 0; i < 3; ++i)
        three.append(BannerEntity {QStringLiteral("src%1").arg(i), QString(), QString()});
    rotation.setBanners(three);
    QCOMPARE(rotation.current(), 0);
    QVERIFY(rotation.dotsShown());
    // The row of dots is centred: (560 - 54) / 2 = 253. The dots are 19 apart, so the third is at
    // 253 + 2 * 19 = 291.
    QCOMPARE(BannerRotation::dotsWidth(3), 54);
    QCOMPARE(BannerRotation::dotPosition(0, 3, 560, 105), QPoint(253, 86));
    QCOMPARE(BannerRotation::dotPosition(2, 3, 560, 105), QPoint(291, 86));

    // The timer steps round the list; a dot names its banner; the banner on show changes nothing.
    QCOMPARE(rotation.requestedIndex(QString()), 1);
    // requestedIndex only works out the target, and select makes the move. An empty name means the
    // timer and asks for the next banner, wrapping round: from 0 to 1, and from 2 back to 0.
    QVERIFY(rotation.select(rotation.requestedIndex(BannerRotation::dotName(2))));
    QCOMPARE(rotation.current(), 2);
    QCOMPARE(rotation.requestedIndex(QString()), 0);
    QVERIFY(!rotation.select(rotation.requestedIndex(QStringLiteral("slideDot2"))));
    // With three banners the dots are 0 to 2. An index past the end, a name without a number and a
    // name with another prefix all give -1, which select refuses without moving.
    QCOMPARE(rotation.requestedIndex(QStringLiteral("slideDot3")), -1);
    QCOMPARE(rotation.requestedIndex(QStringLiteral("slideDotx")), -1);
    QCOMPARE(rotation.requestedIndex(QStringLiteral("otherName")), -1);
    QVERIFY(!rotation.select(-1));
    QCOMPARE(rotation.current(), 2);

    // One banner: no dots, and the timer's tick keeps it.
    rotation.setBanners(three.mid(0, 1));
    QVERIFY(!rotation.dotsShown());
    // With a single banner the next index is again 0. That is the banner on show, so select
    // reports no change.
    QVERIFY(!rotation.select(rotation.requestedIndex(QString())));
    // The current banner was 2 before the shorter list came. setBanners starts again at 0,
    // otherwise the index would lie outside the new list.
    QCOMPARE(rotation.current(), 0);
    rotation.setBanners({});
    QVERIFY(!rotation.dotsShown());
    QCOMPARE(rotation.current(), -1);
}

void TestLobbyRules::bannerLinksAreWebPagesOnly_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    // A link opens only with an http or https scheme and a host. The port, path and query play no
    // part.
    QTest::newRow("https") << "https://www.example.org/summer?x=1" << true;
    QTest::newRow("http") << "http://127.0.0.1:8080/web/banner/1" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // This one has the right scheme but an empty host, so checking the scheme alone would let it
    // through.
    QTest::newRow("no-host") << "http:///x" << false;
    QTest::newRow("relative") << "/web/banner/1" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLobbyRules::bannerLinksAreWebPagesOnly()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    QCOMPARE(BannerRotation::isOpenableLink(link), opens);
}

void TestLobbyRules::tokenAddressesUseConfiguredOriginAndScheme()
{
    clearEnvironment();
    // Each site gets its own host, so an address built from the wrong origin fails the comparison,
    // and the unusual port shows that the port is kept.
    setEnv("server/main_web_origin", "https://web.test.example:8443");
    setEnv("server/user_site_origin", "https://user.test.example");
    setEnv("server/record_site_origin", "https://record.test.example");
    BaseApis::reloadConfiguration();
    BaseApis::setNetLinkType(NETLINK_MAIN);

    // The token contains the characters that separate query items. Put in without encoding it
    // would be read back as the token "t" and a second item k, so the comparison below shows that
    // it was encoded.
    const QString token = QStringLiteral("t&k=1");
    const QUrl service(LobbyWebPages::customerService(token));
    QCOMPARE(service.scheme(), QStringLiteral("https"));
    QCOMPARE(service.host(), QStringLiteral("web.test.example"));
    QCOMPARE(service.port(), 8443);
    QCOMPARE(service.path(), QStringLiteral("/Index/forPlatform"));
    QCOMPARE(QUrlQuery(service).queryItemValue("token", QUrl::FullyDecoded), token);
    QCOMPARE(QUrlQuery(service).queryItemValue("windows"), QStringLiteral("1"));

    const QUrl order(LobbyWebPages::orderClass(token));
    QCOMPARE(order.toString(QUrl::RemoveQuery),
        QStringLiteral("https://web.test.example:8443/Web/Index/fast_login"));
    // The address leads to the sign-in page of the main web site, and the page to show afterwards
    // travels in the url item. That target lies on the user site, a different origin from the
    // sign-in page.
    QCOMPARE(QUrlQuery(order).queryItemValue("url", QUrl::FullyDecoded),
        QStringLiteral("https://user.test.example/BookClass/index/"));

    // The flag picks the page: true leads to the preparation page, false to the memo page, each
    // ending in the lesson's id.
    const QUrl prepare(LobbyWebPages::lessonPage(token, true, "9001"));
    QCOMPARE(QUrlQuery(prepare).queryItemValue("url", QUrl::FullyDecoded),
        QStringLiteral("https://web.test.example:8443/MemberCenter/MySchedule/prepare/id/9001"));
    const QUrl memo(LobbyWebPages::lessonPage(token, false, "9001"));
    QCOMPARE(QUrlQuery(memo).queryItemValue("url", QUrl::FullyDecoded),
        QStringLiteral("https://web.test.example:8443/MemberCenter/MySchedule/getMemo/id/9001"));

    // For a recording, the sign-in page and the target page both lie on the recording site, not on
    // the main web site.
    const QUrl recording(LobbyWebPages::recording(token, "9001"));
    QCOMPARE(recording.toString(QUrl::RemoveQuery),
        QStringLiteral("https://record.test.example/Web/Index/fast_login"));
    QCOMPARE(QUrlQuery(recording).queryItemValue("token", QUrl::FullyDecoded), token);
    QCOMPARE(QUrlQuery(recording).queryItemValue("url", QUrl::FullyDecoded),
        QStringLiteral("https://record.test.example/Web/Index/play/class_id/9001"));

    QCOMPARE(
        LobbyWebPages::helpCentre(), QStringLiteral("https://web.test.example:8443/Web/PlatformInfo/index"));
}

void TestLobbyRules::tokenNeverOverPlainHttpUnlessConfigured()
{
    // Collects the addresses that WebPageOpener opens. It has to exist before the first
    // openSignedIn, since the counts below are what shows which addresses went out.
    UrlCatcher catcher;
    // Built-in origins: the web site's placeholder is plain http, the recording site's https.
    clearEnvironment();
    BaseApis::reloadConfiguration();
    QVERIFY(LobbyWebPages::customerService("tok").startsWith("http://"));
    QVERIFY(!BaseApis::maySendToken(LobbyWebPages::customerService("tok")));
    QVERIFY(!WebPageOpener::openSignedIn(LobbyWebPages::orderClass("tok"), "order class"));
    QVERIFY(LobbyWebPages::recording("tok", "1").startsWith("https://record.norvale.example/"));
    QVERIFY(WebPageOpener::openSignedIn(LobbyWebPages::recording("tok", "1"), "recording"));
    // Only the recording has arrived: the order page refused above returned false and also left
    // nothing in the catcher.
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first().scheme(), QStringLiteral("https"));

    // A plain-http origin that the configuration names is used as configured.
    setEnv("server/main_web_origin", "http://127.0.0.1:18002");
    BaseApis::reloadConfiguration();
    // The leave to carry a token belongs to the configured origin as a whole: scheme, host and
    // port must all match. On port 18002 it passes, on 18003 it does not, and neither does ftp on
    // the right host and port.
    QVERIFY(BaseApis::maySendToken(LobbyWebPages::customerService("tok")));
    QVERIFY(WebPageOpener::openSignedIn(LobbyWebPages::lessonPage("tok", true, "5"), "prepare"));
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls.last().port(), 18002);
    // ... but not another plain-http host, nor the same host on another port.
    QVERIFY(!BaseApis::maySendToken("http://127.0.0.1:18003/Web/Index/fast_login?token=tok"));
    QVERIFY(!BaseApis::maySendToken("http://evil.example/?token=tok"));
    QVERIFY(!BaseApis::maySendToken("ftp://127.0.0.1:18002/"));
    // https needs no entry in the configuration; this host is named by no key and still passes.
    QVERIFY(BaseApis::maySendToken("https://any.example/?token=tok"));
    // A configured origin that is not an http(s) origin falls back to its default and earns nothing.
    setEnv("server/user_site_origin", "http://u.example/path");
    // The value set above has a path after the host, so it is not a plain origin. The reload has
    // to come first, or the check below would still go by the previous configuration.
    BaseApis::reloadConfiguration();
    QVERIFY(!BaseApis::maySendToken("http://u.example/"));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output is
// included at the end, after the class definition.
QTEST_MAIN(TestLobbyRules)
#include "test_lobbyrules.moc"
