// The student lobby's loads against the stand-in operator API, without the window: the first
// summary selects today and loads its lessons, the loading overlay after refusals of silent and
// visible loads, the session-refused box shown once, a short summary, the day's failure, banners,
// web pages with a fresh token, the supervision check and the day's course media.
#include "biz/httpapi/studentapis.h"
#include "mgr/singleton.h"
#include "standin-server/standinapi.h"
#include "support/logcollector.h"
#include "support/standinclient.h"
#include "support/urlcatcher.h"
#include "utility/pathutil.h"
#include "utility/widget/loadingwidget.h"
#include "widget/student/studentlobby.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// Both paths are written without the "/new/NV1" prefix that the served routes carry: the call and
// failure helpers take the short form, while adding or removing a route on the server needs the
// prefix in front.
const QString kSummary = QStringLiteral("/PcStudents/getBookedClassListNew");
const QString kDay = QStringLiteral("/PcStudents/getBookedClass");
// An upper bound only: the waiting macros go on as soon as their condition holds, so a passing run
// does not spend this time.
constexpr int kWaitMs = 10000;

// Takes the first argument of each recorded emission in order, repeats included, so a single
// comparison checks which loading states came, how often and in what sequence.
QList<int> states(const QSignalSpy& spy)
{
    QList<int> list;
    for (const QList<QVariant>& args : spy)
        list.append(args.at(0).toInt());
    return list;
}

} // namespace

class TestStudentLobby : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstSummarySelectsTodayThenLoadsItsLessons();
    void summaryFailures_data();
    void summaryFailures();
    void sessionRefusedBoxOnceUntilClosed();
    void shortSummaryLoadsNoDayBeyondIt();
    void dayFailureClearsPanelAndShowsFailure();
    void weekNavigationReloadsVisibly();
    void bannersAndTheirFailure();
    void webPagesOpenWithFreshToken();
    void supervisionCheck();
    void dayMediaGoToTheResourceDownloader();

private:
    // Created once in initTestCase() and used by all the tests; failures set on it stay until
    // init() clears them.
    std::unique_ptr<StandInApi> m_api;
};

void TestStudentLobby::initTestCase()
{
    LogCollector::install();
    m_api = std::make_unique<StandInApi>();
    // A failed check here makes Qt Test skip all the test functions, so none of them runs against
    // a server that did not start.
    QVERIFY(StandInClient::start(*m_api, StandInApi::demoStudent()));
}

// Qt Test runs this before each test function and before each data row. Failures and recorded
// calls must go because the tests compare exact call counts. The summary route must go because
// shortSummaryLoadsNoDayBeyondIt() installs a three-day answer that would otherwise serve the
// later tests too.
void TestStudentLobby::init()
{
    m_api->clearFailures();
    m_api->clearCalls();
    m_api->server()->removeRoute("/new/NV1" + kSummary);
}

void TestStudentLobby::firstSummarySelectsTodayThenLoadsItsLessons()
{
    // The spies are attached before the first load, so the counts below cover the lobby's
    // emissions from the start.
    StudentLobby lobby;
    QSignalSpy select(&lobby, &StudentLobby::signal_selectColumn);
    QSignalSpy loading(&lobby, &StudentLobby::signal_loadingState);
    QSignalSpy day(&lobby, &StudentLobby::signal_dayLessons);
    QSignalSpy timetable(&lobby, &StudentLobby::signal_timetableChanged);
    // The window makes the asked-for cell current, which reports back.
    connect(&lobby, &StudentLobby::signal_selectColumn, &lobby, &StudentLobby::selectColumn);

    // One call sets off a chain: the first summary asks for a column, the connection above feeds
    // that back into selectColumn(), this loads the summary again, and only then is the day
    // requested. Waiting for the day signal therefore waits for the whole chain.
    lobby.loadClassList(true);
    QTRY_COMPARE_WITH_TIMEOUT(day.size(), 1, kWaitMs);
    const QDate today = QDate::currentDate();
    // Exactly one request for a column: if the second summary asked again, the connection above
    // would turn the answer into a loop of loads.
    QCOMPARE(select.size(), 1);
    // Qt counts Monday as 1 and Sunday as 7, while columns start at 0, so a Wednesday gives 3 - 1
    // = column 2.
    QCOMPARE(select.at(0).at(0).toInt(), today.dayOfWeek() - 1);
    QCOMPARE(lobby.currentColumn(), today.dayOfWeek() - 1);
    QVERIFY(timetable.size() >= 2);
    // Two visible summary loads (the first one and the one of the selection), then the day.
    QCOMPARE(states(loading),
        QList<int>({LoadingWidget::StateLoading, LoadingWidget::StateContentLoaded,
            LoadingWidget::StateLoading, LoadingWidget::StateContentLoaded, LoadingWidget::StateLoading,
            LoadingWidget::StateContentLoaded}));
    QCOMPARE(m_api->callsTo(kSummary).size(), 2);

    // The day request names the server's stamp of today's slot.
    const StandInApi::Call dayCall = m_api->lastCallTo(kDay);
    // The date in the request must be the stamp the server sent for that slot, not one worked out
    // from the local clock.
    QCOMPARE(dayCall.request.queryValue("date").toLongLong(), lobby.week().dayStamp(lobby.currentColumn()));
    QStringList expected;
    for (const StandInApi::Lesson& lesson : m_api->lessons()) {
        if (QDateTime::fromSecsSinceEpoch(lesson.beginTime).date() == today)
            expected << lesson.id;
    }
    QStringList shown;
    for (const BookedCourseDetail& lesson : lobby.dayLessons())
        shown << lesson.id;
    QCOMPARE(shown, expected);
    // The count comes from the summary and the lessons from the day reply; the two must agree for
    // the same column.
    QCOMPARE(lobby.week().classCount(lobby.currentColumn()), expected.size());

    // A later (silent) summary keeps the selected day and loads it again without the loading state.
    loading.clear();
    // Only the loading spy was cleared, so the day spy counts on to 2. The two loaded states are
    // one for the summary and one for the day, with no loading state before either, and the column
    // is not asked for again.
    lobby.loadClassList(false);
    QTRY_COMPARE_WITH_TIMEOUT(day.size(), 2, kWaitMs);
    QCOMPARE(select.size(), 1);
    QCOMPARE(
        states(loading), QList<int>({LoadingWidget::StateContentLoaded, LoadingWidget::StateContentLoaded}));
}

// Each row gives the injected failure, whether the load is visible, the exact loading states
// expected and whether signal_serverError is due. Visible rows go from loading to failed. Silent
// rows differ: a 404 still reports the failed state, a 401 raises only the box, and a reply that
// is not JSON gives neither.
void TestStudentLobby::summaryFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<bool>("box");

    // Enum values travel as plain int because the columns are declared as int; the test casts the
    // kind back to StandInApi::Failure.
    const int refuse = int(StandInApi::Failure::Refuse);
    const int loading = LoadingWidget::StateLoading;
    const int failed = LoadingWidget::StateFailed;
    QTest::newRow("404-visible") << refuse << 404 << true << QList<int>({loading, failed}) << false;
    QTest::newRow("404-silent") << refuse << 404 << false << QList<int>({failed}) << false;
    QTest::newRow("401-visible") << refuse << 401 << true << QList<int>({loading, failed}) << true;
    QTest::newRow("401-silent") << refuse << 401 << false << QList<int>() << true;
    QTest::newRow("500-status-visible")
        << int(StandInApi::Failure::HttpStatus) << 500 << true << QList<int>({loading, failed}) << false;
    QTest::newRow("not-json-silent") << int(StandInApi::Failure::NotJson) << 0 << false << QList<int>()
                                     << false;
}

void TestStudentLobby::summaryFailures()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(bool, visible);
    QFETCH(QList<int>, expected);
    QFETCH(bool, box);

    m_api->setFailure(kSummary, StandInApi::Failure(kind), code, "refused");
    StudentLobby lobby;
    QSignalSpy loading(&lobby, &StudentLobby::signal_loadingState);
    QSignalSpy serverError(&lobby, &StudentLobby::signal_serverError);
    QSignalSpy timetable(&lobby, &StudentLobby::signal_timetableChanged);
    // Without this the wait below could be met by the failure line an earlier row left in the log.
    LogCollector::clear();

    lobby.loadClassList(visible);
    // The log line is the one event that all rows have in common: the silent row without valid
    // JSON emits neither a loading state nor the box, so no signal could be waited for.
    QTRY_VERIFY_WITH_TIMEOUT(LogCollector::contains("actionName:getBookedClassList_failure"), kWaitMs);
    // Gives late or surplus emissions time to arrive before the exact comparisons.
    QTest::qWait(50);
    QCOMPARE(states(loading), expected);
    QCOMPARE(serverError.size(), box ? 1 : 0);
    // A failed summary must not announce a changed timetable.
    QCOMPARE(timetable.size(), 0);
    QVERIFY2(!states(loading).endsWith(LoadingWidget::StateLoading), "a failed load never stays loading");
}

void TestStudentLobby::sessionRefusedBoxOnceUntilClosed()
{
    m_api->setFailure(kSummary, StandInApi::Failure::Refuse, 401, "session expired");
    StudentLobby lobby;
    QSignalSpy serverError(&lobby, &StudentLobby::signal_serverError);
    QSignalSpy loading(&lobby, &StudentLobby::signal_loadingState);
    // A silent 401 emits no loading state, so the two states awaited after the visible load below
    // are both its own: loading, then failed.
    lobby.loadClassList(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_api->callsTo(kSummary).size(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(serverError.size(), 1, kWaitMs);
    lobby.loadClassList(true);
    QTRY_COMPARE_WITH_TIMEOUT(loading.size(), 2, kWaitMs);
    // The second refusal comes while the box still counts as open, so it must not raise another
    // one.
    QCOMPARE(serverError.size(), 1);
    // Reporting the box closed arms it again; the next refusal, though silent, brings the count to
    // 2.
    lobby.serverErrorBoxClosed();
    lobby.loadClassList(false);
    QTRY_COMPARE_WITH_TIMEOUT(serverError.size(), 2, kWaitMs);
}

void TestStudentLobby::shortSummaryLoadsNoDayBeyondIt()
{
    // Three days only: the first three slots, two weeks back; this week is not covered.
    QJsonArray days;
    // The stamps lie one day of 86400 seconds apart: 1700000000, 1700086400 and 1700172800, each
    // with one class.
    for (int k = 0; k < 3; ++k)
        days.append(QJsonObject {{"date_time", 1700000000 + k * 86400}, {"class_num", 1}});
    const QByteArray body = QJsonDocument(
        QJsonObject {{"errorCode", 200}, {"errorMsg", "ok"},
            {"data", days}}).toJson(QJsonDocument::Compact);
    // The handler keeps its own copy of the body because the route outlives this function; it
    // stays on the server until init() removes it.
    m_api->server()->route("GET", "/new/NV1" + kSummary,
        [body](const RecordedRequest&) { return ScriptedResponse::json(body); });

    StudentLobby lobby;
    QSignalSpy day(&lobby, &StudentLobby::signal_dayLessons);
    QSignalSpy loading(&lobby, &StudentLobby::signal_loadingState);
    connect(&lobby, &StudentLobby::signal_selectColumn, &lobby, &StudentLobby::selectColumn);
    lobby.loadClassList(true);
    QTRY_COMPARE_WITH_TIMEOUT(day.size(), 1, kWaitMs);
    // A column beyond the summary still ends in a day signal and the loaded state, but with an
    // empty list and no day request, since there is no server stamp to ask with.
    QVERIFY(lobby.dayLessons().isEmpty());
    QCOMPARE(loading.last().at(0).toInt(), int(LoadingWidget::StateContentLoaded));
    QCOMPARE(m_api->callsTo(kDay).size(), 0);
    for (int column = 0; column < LobbyWeek::kDays; ++column)
        QCOMPARE(lobby.week().classCount(column), 0);

    // Two weeks back the three days are there and the first one loads.
    QVERIFY(lobby.showPreviousWeek());
    QVERIFY(lobby.showPreviousWeek());
    QVERIFY(!lobby.showPreviousWeek());
    QTRY_COMPARE_WITH_TIMEOUT(m_api->callsTo(kDay).size(), 1, kWaitMs);
    QCOMPARE(m_api->lastCallTo(kDay).request.queryValue("date"), QStringLiteral("1700000000"));
    // Column 2 holds the third and last day of the short summary.
    QCOMPARE(lobby.week().classCount(2), 1);
}

void TestStudentLobby::dayFailureClearsPanelAndShowsFailure()
{
    // Only the day request is refused; the summary still succeeds, so the failure comes after a
    // column has been selected.
    m_api->setFailure(kDay, StandInApi::Failure::Refuse, 500, "day failed");
    StudentLobby lobby;
    QSignalSpy cleared(&lobby, &StudentLobby::signal_dayCleared);
    QSignalSpy loading(&lobby, &StudentLobby::signal_loadingState);
    connect(&lobby, &StudentLobby::signal_selectColumn, &lobby, &StudentLobby::selectColumn);
    lobby.loadClassList(true);
    QTRY_COMPARE_WITH_TIMEOUT(cleared.size(), 1, kWaitMs);
    QCOMPARE(loading.last().at(0).toInt(), int(LoadingWidget::StateFailed));

    // A silent reload whose day fails clears the panel and leaves the overlay as it was.
    loading.clear();
    lobby.loadClassList(false);
    QTRY_COMPARE_WITH_TIMEOUT(cleared.size(), 2, kWaitMs);
    // The one state left is the summary's. The failed day adds none, unlike after the visible load
    // above, where the failed state came last.
    QCOMPARE(states(loading), QList<int>({LoadingWidget::StateContentLoaded}));
}

void TestStudentLobby::weekNavigationReloadsVisibly()
{
    // The column signal is only recorded here, not connected to selectColumn(), so what the
    // navigation itself asks for can be checked alone.
    StudentLobby lobby;
    QSignalSpy select(&lobby, &StudentLobby::signal_selectColumn);
    QSignalSpy timetable(&lobby, &StudentLobby::signal_timetableChanged);
    QVERIFY(lobby.showNextWeek());
    // The coming week does not contain today, so its first column is asked for; the way back to
    // this week asks for today's column again.
    QCOMPARE(select.last().at(0).toInt(), 0);
    QCOMPARE(timetable.size(), 1);
    QVERIFY(lobby.isVisibleLoad());
    // One week ahead is the limit. A refused step must also emit nothing, which the unchanged
    // count of 1 shows.
    QVERIFY(!lobby.showNextWeek());
    QCOMPARE(select.size(), 1);
    QVERIFY(lobby.showPreviousWeek());
    QCOMPARE(select.last().at(0).toInt(), QDate::currentDate().dayOfWeek() - 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_api->callsTo(kSummary).size() >= 1, kWaitMs);
}

void TestStudentLobby::bannersAndTheirFailure()
{
    StudentLobby lobby;
    QSignalSpy changed(&lobby, &StudentLobby::signal_bannersChanged);
    QSignalSpy current(&lobby, &StudentLobby::signal_currentBannerChanged);
    lobby.loadBanners();
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, kWaitMs);
    QCOMPARE(lobby.banners().count(), 2);
    QCOMPARE(lobby.banners().current(), 0);
    QVERIFY(lobby.banners().currentBanner().src.startsWith(m_api->origin() + "/files/banner/"));
    // Without a dot name the selection moves on from banner 0 to banner 1. Naming the dot that is
    // already current returns false and emits nothing, so together with the step back to dot 0
    // there are two signals.
    QVERIFY(lobby.selectBanner(QString()));
    QCOMPARE(current.last().at(0).toInt(), 1);
    QVERIFY(!lobby.selectBanner("slideDot1"));
    QVERIFY(lobby.selectBanner("slideDot0"));
    QCOMPARE(current.size(), 2);

    // Has to exist before the link is opened so that the URL lands in its list.
    UrlCatcher catcher;
    QVERIFY(lobby.openCurrentBannerLink());
    QCOMPARE(catcher.urls.value(0).toString(), m_api->origin() + "/web/banner/1");

    m_api->setFailure("/Public/bannerList", StandInApi::Failure::Refuse, 500, "no banners");
    // A second lobby is needed because the first one already holds two banners, and the failure
    // has to be seen with none loaded.
    StudentLobby failing;
    QSignalSpy hidden(&failing, &StudentLobby::signal_bannersHidden);
    failing.loadBanners();
    QTRY_COMPARE_WITH_TIMEOUT(hidden.size(), 1, kWaitMs);
    QCOMPARE(failing.banners().count(), 0);
    QVERIFY(!failing.openCurrentBannerLink());
}

void TestStudentLobby::webPagesOpenWithFreshToken()
{
    UrlCatcher catcher;
    StudentLobby lobby;
    // Limits the token search further down to lines logged by this test's own calls.
    LogCollector::clear();
    lobby.openCustomerService();
    QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 1, kWaitMs);
    const QUrl service = catcher.urls.at(0);
    QCOMPARE(service.path(), QStringLiteral("/Index/forPlatform"));
    const QString token = QUrlQuery(service).queryItemValue("token");
    QVERIFY(!token.isEmpty());

    lobby.openOrderClass();
    QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 2, kWaitMs);
    const QUrl order = catcher.urls.at(1);
    QCOMPARE(order.path(), QStringLiteral("/Web/Index/fast_login"));
    // The target address is percent-encoded inside the query, so it has to be fully decoded before
    // it can be compared.
    QCOMPARE(
        QUrlQuery(order).queryItemValue("url", QUrl::FullyDecoded), m_api->origin() + "/BookClass/index/");
    const QString orderToken = QUrlQuery(order).queryItemValue("token");
    QVERIFY2(orderToken != token, "every page asks for a token of its own");
    QCOMPARE(m_api->callsTo("/PcStudents/fastLandToken").size(), 2);

    lobby.openHelpCentre();
    // Checked without waiting: the help centre needs no token request, so its page opens within
    // the call itself.
    QCOMPARE(catcher.urls.size(), 3);
    QCOMPARE(catcher.urls.at(2).toString(), m_api->origin() + "/Web/PlatformInfo/index");

    // The tokens travel in the opened URLs but must not reach the log, so each collected line is
    // searched for both.
    for (const QString& line : LogCollector::lines()) {
        QVERIFY2(!line.contains(token) && !line.contains(orderToken), qPrintable(line));
    }

    // A failed token request opens nothing.
    m_api->setFailure("/PcStudents/fastLandToken", StandInApi::Failure::Refuse, 500, "no token");
    lobby.openOrderClass();
    // That nothing opens cannot be waited for as an event. The test waits for the third token
    // request to reach the server, then a little longer, and finds the count still at 3.
    QTRY_COMPARE_WITH_TIMEOUT(m_api->callsTo("/PcStudents/fastLandToken").size(), 3, kWaitMs);
    QTest::qWait(100);
    QCOMPARE(catcher.urls.size(), 3);
}

void TestStudentLobby::supervisionCheck()
{
    StudentLobby lobby;
    QSignalSpy join(&lobby, &StudentLobby::signal_joinClass);
    QSignalSpy refused(&lobby, &StudentLobby::signal_supervisionRefused);
    lobby.checkSupervision(StandInApi::supervisionToken(), "9001");
    QTRY_COMPARE_WITH_TIMEOUT(join.size(), 1, kWaitMs);
    QCOMPARE(join.at(0).at(0).toString(), QStringLiteral("9001"));
    QCOMPARE(m_api->lastCallTo("/Supervise/hasPermissionSupervise").request.queryValue("cid"),
        QStringLiteral("9001"));

    lobby.checkSupervision("wrong-token", "9001");
    QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, kWaitMs);
    QCOMPARE(join.size(), 1);
}

void TestStudentLobby::dayMediaGoToTheResourceDownloader()
{
    // Each video gives at most one picture file and one sound file. Video 1 has both sizes and
    // yields v1_sm.mp4, not v1.mp4; video 2 has no small copy and falls back to v2.mp4; video 3
    // has sound only. The lesson without material adds nothing, and the order of lessons and
    // videos is kept.
    BookedCourseDetail first;
    first.materials.videos.append(
        VideoMaterial {"1", "http://h/v1.mp4", "http://h/v1_sm.mp4", "", "", "http://h/a1.mp3"});
    first.materials.videos.append(VideoMaterial {"2", "http://h/v2.mp4", "", "", "", ""});
    BookedCourseDetail second;
    second.materials.videos.append(VideoMaterial {"3", "", "", "", "", "http://h/a3.mp3"});
    const QVector<DownloadFileInfo> files
        = StudentLobby::resourceFiles({first, BookedCourseDetail(), second}, "/d");
    QCOMPARE(files,
        QVector<DownloadFileInfo>({{"http://h/v1_sm.mp4", "/d"}, {"http://h/a1.mp3", "/d"},
            {"http://h/v2.mp4", "/d"}, {"http://h/a3.mp3", "/d"}}));

    // The first day reply hands the day's media over under "today's_resource".
    StudentLobby lobby;
    connect(&lobby, &StudentLobby::signal_selectColumn, &lobby, &StudentLobby::selectColumn);
    LogCollector::clear();
    lobby.loadClassList(true);
    // The handover shows only in the log, which is why the log was cleared before the load.
    QTRY_VERIFY_WITH_TIMEOUT(LogCollector::contains("setIsResourceReady value:1"), kWaitMs);
    QVERIFY(LogCollector::contains("resourceId:today's_resource"));
    QCOMPARE(StudentLobby::kResourceId, QStringLiteral("today's_resource"));
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included after it, or the meta object is missing at link time.
QTEST_MAIN(TestStudentLobby)
#include "test_studentlobby.moc"
