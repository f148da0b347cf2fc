// The API calls of the student build against the stand-in operator API over loopback: every
// endpoint once with the request the stand-in recorded, the login body, the booked-week window,
// the classroom enter/leave report, chat pictures, time-outs, refusals, the canned responses and
// the reading of every reply into its record.
#include "biz/httpapi/entity/classinfoentity.h"
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/lobbyentity.h"
#include "biz/httpapi/entity/loginentity.h"
#include "biz/httpapi/entity/teacherlobbyentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/mockhttpresponsemgr.h"
#include "mgr/http/networkreplyholder.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "standin-server/standinapi.h"
#include "support/logcollector.h"
#include "support/replyrecorder.h"
#include "support/standinclient.h"
#include "utility/hashutil.h"
#include "utility/settingsutil.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// One shared object for all tests, so a clock set by one of them stays in force until init() puts
// the default back.
StudentApis* apis()
{
    return Singleton<StudentApis>::instance();
}

// The parameter names of a recorded request in the order they arrived: query items, form items
// or multipart part names.
QStringList paramNames(const RecordedRequest& request)
{
    // A file part gets the suffix "(file)", which keeps it apart from a plain part of the same
    // name. The chat picture upload, for example, gives "chatPic(file)", "chatPic" and
    // "file_name". Order matters, because the tests compare the list as a whole.
    QStringList names;
    for (const auto& item : request.queryItems)
        names.append(item.first);
    for (const auto& item : request.formItems)
        names.append(item.first);
    for (const RecordedPart& part : request.parts)
        names.append(part.fileName.isEmpty() ? part.name : part.name + "(file)");
    return names;
}

QString value(const RecordedRequest& request, const QString& key)
{
    // Looks in the query, then in the form, then in the multipart fields, and takes the first
    // value that is not empty. A parameter that was sent empty therefore cannot be told from one
    // that was not sent.
    const QString fromQuery = request.queryValue(key);
    if (!fromQuery.isEmpty())
        return fromQuery;
    const QString fromForm = request.formValue(key);
    if (!fromForm.isEmpty())
        return fromForm;
    // Parts with a file name are passed over, so an upload's content is not taken for the value of
    // a field with the same name.
    for (const RecordedPart& part : request.parts) {
        if (part.name == key && part.fileName.isEmpty())
            return QString::fromUtf8(part.body);
    }
    return QString();
}

// Succeeds only when the body parses and its errorCode is 200. On failure data keeps what it held,
// so callers must look at the result before they use it.
template <typename T> bool read(const QString& body, T& data)
{
    HttpEntity<T> entity;
    if (!fromJson(body, entity) || entity.errorCode != 200)
        return false;
    data = entity.data;
    return true;
}

// The minutes are fixed at 30, so hour 10 means 10:30. The fixed offset of 8 * 3600 = 28800
// seconds makes the tests independent of the time zone of the machine.
QDateTime utc8(int year, int month, int day, int hour)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 30), QTimeZone(8 * 3600));
}

// Midnight at UTC+8 lies at 16:00 UTC on the day before: 2024-05-15 gives 1715702400.
qint64 utc8Midnight(const QDate& date)
{
    return QDateTime(date, QTime(0, 0), QTimeZone(8 * 3600)).toSecsSinceEpoch();
}

} // namespace

class TestStudentApis : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed before the first sign-in, so the log lines of that login are collected as
        // well.
        LogCollector::install();
        HttpMgr::instance()->init(); // the content types of uploads, as at start-up
        QVERIFY(StandInClient::start(m_api, StandInApi::demoStudent()));
        QVERIFY(m_files.isValid());
    }
    void init()
    {
        // Failures left over from one row would refuse the next one's requests, and left-over
        // calls would break the checks that expect exactly one call or none.
        m_api.clearFailures();
        m_api.clearCalls();
        // A default-constructed clock replaces the fixed time that bookedWeekWindowIsSent sets.
        apis()->setClock(StudentApis::Clock());
        StandInClient::setMockHttp(false);
    }

    void everyEndpoint_data();
    void everyEndpoint();
    void awardRecordGoesThroughItsOwnHandle();
    void everyStandInEndpointHasARow();
    void loginBody_data();
    void loginBody();
    void bookedWeekWindow_data();
    void bookedWeekWindow();
    void bookedWeekWindowIsSent();
    void classIo_data();
    void classIo();
    void chatPictureParts();
    void translationIsTheErrorMsg();
    void refusalsAndBrokenReplies_data();
    void refusalsAndBrokenReplies();
    void timeoutsPerRow_data();
    void timeoutsPerRow();
    void timeoutReachesTheTransport();
    void logEventDeletesItself();
    void mockSwitchSkipsTheNetwork();
    void secretsStayOutOfTheLog();

private:
    // One call of the every-endpoint table: how to send it, the request the stand-in must see and
    // what the reply and the stand-in's state must show afterwards.
    struct EndpointRow
    {
        // Becomes the name of the data row, so it has to be unique to be useful in the test
        // output.
        const char* name;
        // The request is sent only when this is called. The table can therefore be built just to
        // read names or endpoints without any traffic.
        std::function<EntityNetworkReplyHolder*()> send;
        QByteArray method;
        QString endpoint;
        QStringList params; // in the order they must arrive
        std::function<bool(const QString& body)> replyCheck; // null: any successful reply
        QList<QPair<QString, QString>> values; // request values the rows above do not show
        std::function<bool(const RecordedRequest& request)> effect; // null: nothing more to see
    };
    QList<EndpointRow> endpointRows();

    // Sends one request and waits until it has ended; the recorder keeps what it reported.
    std::unique_ptr<ReplyRecorder> run(EntityNetworkReplyHolder* holder, int timeoutMs = 5000);
    // Returns the full path in the temporary directory, or an empty string when the file could not
    // be written completely.
    QString writeFile(const QString& name, const QByteArray& content);

    StandInApi m_api;
    QObject m_receiver;
    // Removed with its files when the test object is destroyed; initTestCase checks that it could
    // be created.
    QTemporaryDir m_files;
};

// Returns in every case, also after a time-out. Callers must therefore check the recorded events
// and not take a returned recorder for a finished request.
std::unique_ptr<ReplyRecorder> TestStudentApis::run(EntityNetworkReplyHolder* holder, int timeoutMs)
{
    auto recorder = std::make_unique<ReplyRecorder>(holder);
    QElapsedTimer timer;
    timer.start();
    // Replies arrive through the event loop, so it is run here in slices of at most 20 ms, with
    // the time limit checked between them.
    while (!recorder->ended() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return recorder;
}

QString TestStudentApis::writeFile(const QString& name, const QByteArray& content)
{
    const QString path = m_files.filePath(name);
    QFile file(path);
    // A short write counts as a failure too, since a truncated file would make an upload test
    // compare the wrong bytes. An existing file of that name is overwritten.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

QList<TestStudentApis::EndpointRow> TestStudentApis::endpointRows()
{
    // Only paths are formed here. everyEndpoint writes both files before it sends anything.
    const QString picture = m_files.filePath("smile.v2.png");
    const QString zip = m_files.filePath("norvale_logs.zip");
    const QDateTime lessonStart = QDateTime::fromSecsSinceEpoch(m_api.lessons().first().beginTime);
    // Local midnight of the lesson's date, since this request asks for a day and not for a moment
    // within it.
    const int lessonDay = static_cast<int>(QDateTime(lessonStart.date(), QTime(0, 0)).toSecsSinceEpoch());
    // The lambdas below are kept in the table and run after this function has returned, so they
    // capture these pointers by value. What they point to are members, which outlive the rows.
    StandInApi* api = &m_api;
    QObject* receiver = &m_receiver;

    return {
        {"login", [=] { return apis()->login(receiver, "13800000001", "norvale-demo"); }, "POST",
            "/PcStudents/login", {"os", "password", "sdk_type", "source", "username", "version"},
            [](const QString& body) {
                // The account is checked by its id, so a successful reply for somebody else would
                // fail this row.
                StudentLoginDataEntity data;
                return read(body, data) && data.id == "10001" && data.sdk_type == 2 && !data.mobile.isEmpty();
            },
            {}, nullptr},
        {"booked-class-list", [=] { return apis()->getBookedClassList(receiver); }, "GET",
            "/PcStudents/getBookedClassListNew", {"begin_time", "end_time", "gmt_offset"},
            [](const QString& body) {
                QList<BriefBookedClassEntity> days;
                int lessons = 0;
                // A reply that cannot be read counts as an empty list, which then fails on the
                // number of days.
                for (const auto& day : (read(body, days) ? days : QList<BriefBookedClassEntity>()))
                    lessons += day.class_num;
                // The window spans four full weeks, so 28 days are expected, with days without
                // lessons included.
                return days.size() == 28 && lessons >= 3;
            },
            {}, nullptr},
        {"booked-course-details", [=] { return apis()->getBookedCourseDetails(receiver, lessonDay); }, "GET",
            "/PcStudents/getBookedClass", {"date", "gmt_offset"},
            [](const QString& body) {
                // The first lesson must be 9001 with its one video, which shows that the nested
                // materials are read as well as the flat members.
                QList<BookedCourseDetail> lessons;
                return read(body, lessons) && !lessons.isEmpty() && lessons.first().id == "9001"
                    && lessons.first().use_tool == "11" && lessons.first().materials.videos.size() == 1;
            },
            {}, nullptr},
        {"class-info", [=] { return apis()->getClassInfo(receiver, "9001"); }, "GET", "/PcClass/classInfo",
            {"cid", "client_local_ts"},
            [](const QString& body) {
                ClassInfoEntity info;
                return read(body, info) && info.class_id == "9001" && info.students.size() == 2
                    && !info.agorainfo.sig_key.isEmpty() && info.material.pdf.endsWith("/9001.pdf")
                    && info.cs_ts.server_local_ts > 0;
            },
            {},
            [](const RecordedRequest& request) {
                // The timestamp comes from the running clock, so it can only be checked for being
                // present and positive.
                return request.queryValue("client_local_ts").toLongLong() > 0;
            }},
        {"class-io", [=] { return apis()->postClassIo(receiver, "9001", 0, false); }, "POST",
            "/PcClass/classIo", {"cid", "io_type", "is_change", "source"}, nullptr, {{"source", "15"}},
            nullptr},
        {"update-sdk-sig", [=] { return apis()->updateSdkSig(receiver, "10001", "9001"); }, "POST",
            "/PcClass/updateSdkSig", {"class_id", "sid", "source"},
            [](const QString& body) {
                // The credential differs between members and lessons, so its form is checked and
                // not its value. The anchors make the pattern cover the whole text, so a longer or
                // shorter key fails.
                AgoraInfo keys;
                // The member's own media credential for the lesson (an HMAC in hexadecimal).
                static const QRegularExpression credential(QStringLiteral("^[0-9a-f]{64}$"));
                return read(body, keys) && credential.match(keys.media_key).hasMatch()
                    && keys.expired_time == 3600;
            },
            {{"source", "15"}}, nullptr},
        {"fast-land-token", [=] { return apis()->getFastLandToken(receiver); }, "GET",
            "/PcStudents/fastLandToken", {},
            [](const QString& body) {
                WebUrlEntity token;
                // The reply carries the token in two members, which must agree.
                return read(body, token) && !token.url.isEmpty() && token.url == token.fastland_id;
            },
            {}, nullptr},
        {"banner-list", [=] { return apis()->getBannerList(receiver); }, "GET", "/Public/bannerList", {},
            [](const QString& body) {
                QList<BannerEntity> banners;
                return read(body, banners) && banners.size() == 2 && banners.first().src.endsWith("/1.png");
            },
            {}, nullptr},
        {"student-notice", [=] { return apis()->getStuMsg(receiver); }, "GET", "/Public/norvaleNotice", {},
            [](const QString& body) {
                QList<NoticeEntity> notices;
                return read(body, notices) && notices.size() == 1 && notices.first().status == "0";
            },
            {}, nullptr},
        {"all-notice", [=] { return apis()->getAllNotice(receiver); }, "GET", "/Public/allNotice", {},
            [](const QString& body) {
                QList<NoticeEntity> notices;
                return read(body, notices) && notices.size() == 2;
            },
            {}, nullptr},
        {"read-notice", [=] { return apis()->readNotice(receiver, "501"); }, "POST", "/Public/readNotice",
            {"id"}, nullptr, {}, nullptr},
        {"supervise",
            [=] { return apis()->hasPermissionSupervise(StandInApi::supervisionToken(), "9001", receiver); },
            "GET", "/Supervise/hasPermissionSupervise", {"cid", "token"}, nullptr, {}, nullptr},
        {"encourage", [=] { return apis()->postEncourage(receiver, "9001", "20001"); }, "POST",
            "/ClassRecords/clickLike", {"class_id", "tid"}, nullptr, {}, nullptr},
        {"save-chat",
            [=] {
                return apis()->saveChatContents(receiver, ChatContent {"hello", "9001", "1", "10001", "2"});
            },
            "POST", "/Public/saveChatContents", {"class_id", "content", "msg_type", "user_id", "user_type"},
            nullptr, {},
            [api](const RecordedRequest&) {
                return !api->savedChats().isEmpty()
                    && api->savedChats().last().value("content").toString() == "hello";
            }},
        {"chat-picture", [=] { return apis()->uploadChatPic(receiver, picture); }, "POST", "/Public/chatPic",
            {"chatPic(file)", "chatPic", "file_name"},
            [](const QString& body) {
                // The stored address keeps the extension of the uploaded file, here .png from a
                // name with two dots.
                chatPicUrlInfo stored;
                return read(body, stored) && stored.url.endsWith(".png") && !stored.key.isEmpty();
            },
            {}, nullptr},
        {"translate", [=] { return apis()->translate(receiver, "hello"); }, "GET", "/Message/translate",
            {"q", "to"}, nullptr, {}, nullptr},
        {"log-event",
            [=] {
                // Uses logEventImpl and not logEvent, whose handle deletes itself when it is done,
                // as logEventDeletesItself shows. This row needs a handle that the recorder can
                // follow.
                return apis()->logEventImpl(
                    receiver, {LogEventEntity {"win/student/1.8.1.9/event", "user/login", "1"}});
            },
            "POST", "/Public/kv", {"json_str"}, nullptr,
            {{"json_str", R"([{"key":"user/login","type":"win/student/1.8.1.9/event","value":"1"}])"}},
            [api](const RecordedRequest&) {
                // Qt compares JSON objects by content, so the different order of members here does
                // not matter. The sent text in the row's values is compared literally and has the
                // members in Qt's sorted order: key, type, value.
                return !api->loggedEvents().isEmpty()
                    && api->loggedEvents().last()
                    == QJsonArray({QJsonObject {
                        {"type", "win/student/1.8.1.9/event"}, {"key", "user/login"}, {"value", "1"}}});
            }},
        {"upload-log", [=] { return apis()->uploadLog(receiver, zip); }, "POST", "/Public/pcLogUpload",
            {"appLog(file)", "sid", "source", "time"}, nullptr, {{"sid", "10001"}},
            [api](const RecordedRequest&) {
                // Compares the received bytes with what everyEndpoint wrote into the file, so an
                // upload that sends only the name would fail.
                return !api->uploadedLogs().isEmpty() && api->uploadedLogs().last().second == "PK-zip-bytes";
            }},
        {"check-upgrade", [=] { return apis()->checkUpgrade(receiver); }, "GET", "/Public/norvaleVersion",
            {"type", "version"}, nullptr, {{"type", "15"}, {"version", "1.8.1.9"}}, nullptr},
        {"line-test", [=] { return apis()->networkingTest(receiver, NETLINK_MAIN, 2000); }, "GET",
            "/Public/test", {}, nullptr, {},
            [](const RecordedRequest& request) { return request.path == "/new/Public/test"; }},
        {"check-change-class", [=] { return apis()->checkChangeClass(receiver, "9001"); }, "GET",
            "/PcTeacher/checkChangeClass", {"cid"}, nullptr, {}, nullptr},
        {"teacher-class-info", [=] { return apis()->getTeacherClassInfo(receiver, 9001); }, "GET",
            "/PcTeacher/getClassInfo", {"cid"},
            [](const QString& body) {
                // Lesson 9001 must arrive with both students, the gender as readable text, and all
                // four resources.
                TeacherClassDetailsEntity details;
                return read(body, details) && details.id == "9001" && details.students.size() == 2
                    && details.students.first().getGender() == "Boy" && details.resource.size() == 4;
            },
            {}, nullptr},
        {"schedule-by-day",
            [=] {
                // The lesson's start itself is passed, so the server has to find the day that
                // contains it.
                return apis()->getScheduleByDay(
                    receiver, static_cast<unsigned>(lessonStart.toSecsSinceEpoch()));
            },
            "GET", "/PcTeacher/getScheduleByDay", {"date"},
            [](const QString& body) {
                QList<TeacherClassListEntity> rows;
                return read(body, rows) && !rows.isEmpty() && rows.first().id == "9001";
            },
            {}, nullptr},
        {"web-url", [=] { return apis()->getWebUrl(receiver, "9001", "3"); }, "GET", "/Public/webUrl",
            {"class_id", "source", "type"},
            [](const QString& body) {
                // Checks that the lesson number was built into the returned address and not merely
                // that some address came back.
                memoUrlInfo memo;
                return read(body, memo) && memo.url.contains("class_id=9001");
            },
            {{"source", "16"}}, nullptr},
    };
}

void TestStudentApis::everyEndpoint_data()
{
    // The rows hold functions, which are no test data type, so only the position is passed on.
    // everyEndpoint builds the table again and finds the same row there, because the order is
    // fixed.
    QTest::addColumn<int>("index");
    const QList<EndpointRow> rows = endpointRows();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows.at(i).name) << i;
}

// Each endpoint on its own row, so one that fails does not hide the others.
void TestStudentApis::everyEndpoint()
{
    QFETCH(int, index);
    // The length is given explicitly: 8 signature bytes and 14 of text make 22. The files are
    // written before the request is sent, since both upload rows read them from disk.
    QVERIFY(!writeFile("smile.v2.png", QByteArray("\x89PNG\r\n\x1a\n-picture-bytes", 22)).isEmpty());
    QVERIFY(!writeFile("norvale_logs.zip", "PK-zip-bytes").isEmpty());
    // The upload-log row expects the sid 10001, although its call is given none, so the current
    // user is set to the demo student first.
    StudentLoginDataEntity me;
    me.id = StandInApi::demoStudent().id;
    Singleton<StudentCurrentUser>::instance()->setLoginData(me);
    const EndpointRow row = endpointRows().at(index);

    const auto recorder = run(row.send());
    QVERIFY2(recorder->events.contains("success"), qPrintable(recorder->joined()));
    const QList<StandInApi::Call> calls = m_api.callsTo(row.endpoint);
    // Exactly one call must have arrived. A repeated request would have the same content and pass
    // the other checks.
    QCOMPARE(calls.size(), 1);
    const RecordedRequest& request = calls.last().request;
    QCOMPARE(calls.last().base, QString("/new"));
    QCOMPARE(request.method, row.method);
    // The names are compared as an ordered list, so an additional, missing or moved parameter
    // fails.
    QCOMPARE(paramNames(request), row.params);
    // An empty function would throw when called, so both optional checks are tested first. For
    // rows without them the success event and the request's form are sufficient.
    if (row.replyCheck)
        QVERIFY2(row.replyCheck(recorder->bodies.last()), qPrintable(recorder->bodies.last()));
    for (const auto& expected : row.values)
        QCOMPARE(value(request, expected.first), expected.second);
    if (row.effect)
        QVERIFY2(row.effect(request), "the stand-in did not see what the call should have done");
}

// The award record goes through the transport handle itself.
void TestStudentApis::awardRecordGoesThroughItsOwnHandle()
{
    // Awards are the lesson teacher's: this call runs in the teacher's session.
    QVERIFY(StandInClient::signIn(StandInApi::demoTeacher()));
    // post returns a transport handle and not an entity handle, so run() cannot take it. The
    // recorder is attached directly and the test deletes the handle itself.
    NetWorkReplyHolder* award = AwardRecord::post({"12", "34"}, "20001", "3", "9001");
    QVERIFY(award);
    ReplyRecorder awardRecorder(award);
    QTRY_VERIFY_WITH_TIMEOUT(awardRecorder.ended(), 5000);
    QVERIFY2(awardRecorder.events.contains("success"), qPrintable(awardRecorder.joined()));
    const RecordedRequest awardRequest = m_api.lastCallTo("/PKV1/Awards/saveAwardRecord").request;
    QCOMPARE(awardRequest.method, QByteArray("POST"));
    QCOMPARE(paramNames(awardRequest), (QStringList {"award_id", "class_id", "sid", "tid"}));
    // Each student id is followed by a bar, also the last one: 12 and 34 become "12|34|".
    QCOMPARE(awardRequest.formValue("sid"), QString("12|34|"));
    ReveiveAwardInfo awardReply;
    QVERIFY(read(awardRecorder.bodies.last(), awardReply));
    QVERIFY(!awardReply.time.isEmpty());
    delete award;
    // Without any student there is nothing to award: the result is null.
    QCOMPARE(AwardRecord::post({}, "20001", "3", "9001"), nullptr);
    // Signs the demo student back in for the tests after this one, because init() does not do it.
    QVERIFY(StandInClient::signIn(StandInApi::demoStudent()));
}

// Every endpoint of the stand-in (but the teacher build's own two) has a row above, or the award test.
void TestStudentApis::everyStandInEndpointHasARow()
{
    // A set, since only the presence of an endpoint counts and not how many rows use it.
    QSet<QString> asked;
    for (const EndpointRow& row : endpointRows())
        asked.insert(row.endpoint);
    asked.insert("/PKV1/Awards/saveAwardRecord");
    for (const auto& endpoint : m_api.endpoints()) {
        if (endpoint.second != "/PcTeacher/login" && endpoint.second != "/PcTeacher/fastLandToken")
            QVERIFY2(asked.contains(endpoint.second), qPrintable(endpoint.second));
    }
}

void TestStudentApis::loginBody_data()
{
    // The last row mixes a two-byte UTF-8 letter, a space and a plus sign. It shows that the
    // digest is taken over UTF-8 bytes; in Latin-1 the letter would be a single byte and the
    // digest another.
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("demo") << StandInApi::demoStudent().password << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("plus-and-umlaut") << QString::fromUtf8("p\xc3\xa4ss w+rd") << false;
}

void TestStudentApis::loginBody()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    // Remembered before the request, so that the checks at the end can tell whether this login led
    // to a new session.
    const QString sessionBefore = m_api.lastSessionId();
    const auto recorder = run(apis()->login(&m_receiver, StandInApi::demoStudent().username, password));
    QVERIFY(recorder->ended());
    QCOMPARE(recorder->events.contains("success"), accepted);

    const RecordedRequest request = m_api.lastCallTo("/PcStudents/login").request;
    QCOMPARE(
        paramNames(request), (QStringList {"os", "password", "sdk_type", "source", "username", "version"}));
    // The field must hold 32 lower-case hexadecimal digits, which rules out the plain password.
    // The next check then computes the expected digest without the client's code.
    const QString sent = request.formValue("password");
    QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(sent).hasMatch(), qPrintable(sent));
    QCOMPARE(sent,
        QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex()));
    QCOMPARE(request.formValue("username"), StandInApi::demoStudent().username);
    QCOMPARE(request.formValue("source"), QString("15"));
    QCOMPARE(request.formValue("version"), QString("1.8.1.9"));
    QCOMPARE(request.formValue("sdk_type"), QString("2"));
    const QString os = request.formValue("os");
    QCOMPARE(os, SettingsUtil::getSystemInfo());
    // Requires the four labelled parts in this order, and a processor architecture that is not
    // empty. The other parts may be empty, as they depend on the system.
    QVERIFY2(QRegularExpression("^version:.*, production name:.*, kernel version:.*, cpu architecture:.+$")
                 .match(os)
                 .hasMatch(),
        qPrintable(os));
    if (accepted) {
        QVERIFY(m_api.lastSessionId() != sessionBefore);
        // The client must use precisely the session the server issued last, or its next requests
        // would be refused.
        QCOMPARE(HttpMgr::instance()->getPhpSessionId(), m_api.lastSessionId());
    } else {
        QVERIFY(recorder->joined().contains(QString("failure:%1").arg(StandInApi::kWrongPassword)));
        QCOMPARE(m_api.lastSessionId(), sessionBefore); // no new session for a refused login
    }
}

void TestStudentApis::bookedWeekWindow_data()
{
    // The window starts on the Monday two weeks before the current week and ends on the Sunday of
    // the week after it. For the week of Monday 2024-05-13 that is 14 days back to 04-29 and 13
    // days on to 05-26.
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QDate>("lastDay");
    // 2024-05-15 is a Wednesday: from the Monday 16 days earlier to the Sunday 11 days later.
    QTest::newRow("wednesday") << utc8(2024, 5, 15, 10) << QDate(2024, 4, 29) << QDate(2024, 5, 26);
    // 2024-05-19 is a Sunday: 20 days earlier to 7 days later.
    QTest::newRow("sunday") << utc8(2024, 5, 19, 23) << QDate(2024, 4, 29) << QDate(2024, 5, 26);
    // 00:30 at UTC+8 is still Sunday 16:30 in UTC. A calculation in UTC would take the week before
    // and begin seven days too early.
    QTest::newRow("monday-early") << utc8(2024, 5, 13, 0) << QDate(2024, 4, 29) << QDate(2024, 5, 26);
    // The week of 2025-01-01 starts on Monday 2024-12-30, so the window begins in one year and
    // ends in the next.
    QTest::newRow("year-end") << utc8(2025, 1, 1, 9) << QDate(2024, 12, 16) << QDate(2025, 1, 12);
}

void TestStudentApis::bookedWeekWindow()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, firstDay);
    QFETCH(QDate, lastDay);
    const BookedClassWindow window = StudentApis::bookedClassWindow(now);
    // 8 hours * 3600 seconds. The offset comes from the time passed in, not from the machine.
    QCOMPARE(window.gmtOffset, 28800);
    QCOMPARE(window.beginTime, utc8Midnight(firstDay));
    // The end is the midnight at which the last day begins, not the one at which it is over.
    QCOMPARE(window.endTime, utc8Midnight(lastDay));
    // These two check the table and not the client: a mistyped date in a row would otherwise look
    // like an error in the calculation.
    QCOMPARE(firstDay.dayOfWeek(), 1);
    QCOMPARE(lastDay.dayOfWeek(), 7);
}

void TestStudentApis::bookedWeekWindowIsSent()
{
    // Fixes the time for the whole request, so the expected seconds can be computed from dates.
    // The next init() removes the clock again.
    apis()->setClock([] { return utc8(2024, 5, 15, 10); });
    const auto recorder = run(apis()->getBookedClassList(&m_receiver));
    QVERIFY2(recorder->events.contains("success"), qPrintable(recorder->joined()));
    const RecordedRequest request = m_api.lastCallTo("/PcStudents/getBookedClassListNew").request;
    QCOMPARE(request.queryValue("gmt_offset"), QString("28800"));
    QCOMPARE(request.queryValue("begin_time"), QString::number(utc8Midnight(QDate(2024, 4, 29))));
    QCOMPARE(request.queryValue("end_time"), QString::number(utc8Midnight(QDate(2024, 5, 26))));
    QVERIFY(LogCollector::contains("gmt offset is: 28800"));

    // Only the request that was sent is of interest here, so the recorder is dropped. The day,
    // 2024-05-15 at UTC+8, must go out unchanged, with the same offset as in the list request.
    run(apis()->getBookedCourseDetails(&m_receiver, 1715702400));
    const RecordedRequest details = m_api.lastCallTo("/PcStudents/getBookedClass").request;
    QCOMPARE(details.queryValue("date"), QString("1715702400"));
    QCOMPARE(details.queryValue("gmt_offset"), QString("28800"));
}

void TestStudentApis::classIo_data()
{
    // All four combinations of the two inputs: 0 enters and 1 leaves, and the flag tells whether
    // this is part of a switch between lessons.
    QTest::addColumn<int>("ioType");
    QTest::addColumn<bool>("isChange");
    QTest::addColumn<QString>("sentIo");
    QTest::addColumn<QString>("sentChange");
    QTest::newRow("enter") << 0 << false << "0"
                           << "0";
    QTest::newRow("enter-after-switch") << 0 << true << "0"
                                        << "1";
    QTest::newRow("leave") << 1 << false << "1"
                           << "0";
    QTest::newRow("leave-to-switch") << 1 << true << "1"
                                     << "1";
}

void TestStudentApis::classIo()
{
    QFETCH(int, ioType);
    QFETCH(bool, isChange);
    QFETCH(QString, sentIo);
    QFETCH(QString, sentChange);
    const auto recorder = run(apis()->postClassIo(&m_receiver, "9001", ioType, isChange));
    QVERIFY2(recorder->events.contains("success"), qPrintable(recorder->joined()));
    const RecordedRequest request = m_api.lastCallTo("/PcClass/classIo").request;
    // The flag travels as the digit "0" or "1", not as a word, and independently of the direction.
    QCOMPARE(request.formValue("io_type"), sentIo);
    QCOMPARE(request.formValue("is_change"), sentChange);
    QCOMPARE(request.formValue("cid"), QString("9001"));
}

void TestStudentApis::chatPictureParts()
{
    // The length is given explicitly: 3 bytes of JPEG start and 11 of text make 14. The bytes
    // above 0x7f show whether the body is sent as binary data.
    const QByteArray bytes("\xff\xd8\xff-jpeg-bytes", 14);
    // The name has several dots and an extension in capitals. The content type must still be
    // image/jpeg, the file name must arrive whole, and the file_name part takes only the text
    // before the first dot, "holiday".
    const QString path = writeFile("holiday.photo.final.JPG", bytes);
    const auto recorder = run(apis()->uploadChatPic(&m_receiver, path));
    QVERIFY2(recorder->events.contains("success"), qPrintable(recorder->joined()));
    const RecordedRequest request = m_api.lastCallTo("/Public/chatPic").request;
    // The position of the parts is checked as well, because two of them share the name chatPic and
    // differ only in having a file name.
    QCOMPARE(request.parts.size(), 3);
    const RecordedPart& file = request.parts.at(0);
    QCOMPARE(file.name, QString("chatPic"));
    QCOMPARE(file.fileName, QString("holiday.photo.final.JPG"));
    QCOMPARE(file.contentType, QByteArray("image/jpeg"));
    QCOMPARE(file.body, bytes);
    QCOMPARE(request.parts.at(1).name, QString("chatPic"));
    // A single byte with the value 1, not the character "1".
    QCOMPARE(request.parts.at(1).body, QByteArray("\x01"));
    QCOMPARE(request.parts.at(2).name, QString("file_name"));
    QCOMPARE(request.parts.at(2).body, QByteArray("holiday"));

    chatPicUrlInfo stored;
    QVERIFY(read(recorder->bodies.last(), stored));
    QCOMPARE(m_api.fileAt(QUrl(stored.url).path()), bytes);
}

void TestStudentApis::translationIsTheErrorMsg()
{
    const auto recorder = run(apis()->translate(&m_receiver, "good morning"));
    QVERIFY2(recorder->events.contains("success"), qPrintable(recorder->joined()));
    // The base record is sufficient, because the translated text arrives in errorMsg even when the
    // request succeeds. A caller must therefore look at the outcome before it reads that text as a
    // translation.
    BaseEntity reply;
    QVERIFY(fromJson(recorder->bodies.last(), reply));
    QCOMPARE(reply.errorMsg, QString("(auto) good morning"));
    QCOMPARE(m_api.lastCallTo("/Message/translate").request.queryValue("to"), QString("auto"));

    // The same member now carries the reason for the refusal. The code and the text must both
    // reach the failure event, and no success may be reported with them.
    m_api.setFailure("/Message/translate", StandInApi::Failure::Refuse, 30001, "no translation");
    const auto refused = run(apis()->translate(&m_receiver, "good morning"));
    QVERIFY(!refused->events.contains("success"));
    QVERIFY2(refused->events.contains("failure:30001:no translation"), qPrintable(refused->joined()));
}

void TestStudentApis::refusalsAndBrokenReplies_data()
{
    // The enumeration is carried as an int and cast back in the test, so it needs no registration
    // as a test data type.
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused-by-errorCode")
        << int(StandInApi::Failure::Refuse) << 20004 << "failure:20004:refused";
    QTest::newRow("http-500") << int(StandInApi::Failure::HttpStatus) << 500 << "failure:-401:failed";
    // Only the start of the event is fixed here, so the row demands a failure and leaves the code
    // open.
    QTest::newRow("not-json") << int(StandInApi::Failure::NotJson) << 0 << "failure:";
}

void TestStudentApis::refusalsAndBrokenReplies()
{
    QFETCH(int, failure);
    QFETCH(int, code);
    QFETCH(QString, expected);
    // The message is set for all rows, but only the refusal by errorCode is expected to pass it
    // on.
    m_api.setFailure("/PcClass/classInfo", StandInApi::Failure(failure), code, "refused");
    const auto recorder = run(apis()->getClassInfo(&m_receiver, "9001"));
    QVERIFY(!recorder->events.contains("success"));
    QVERIFY2(recorder->joined().contains(expected), qPrintable(recorder->joined()));
    // The finish event must follow a failure too, since a user of the handle may wait for it in
    // order to clean up.
    QVERIFY(recorder->events.contains("finish"));

    // An unknown lesson is the stand-in's own refusal.
    m_api.clearFailures();
    const auto unknown = run(apis()->getClassInfo(&m_receiver, "404404"));
    QVERIFY2(unknown->joined().contains(QString("failure:%1").arg(StandInApi::kUnknownClass)),
        qPrintable(unknown->joined()));
}

void TestStudentApis::timeoutsPerRow_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("expectedMs");
    // Takes method, path and time-out from the client's endpoint table, so only the expected time
    // is repeated by hand. An expected time of 0 marks a request without a time-out.
    const auto row = [](const char* name, const ApiEndpoint& endpoint, int expected) {
        QTest::newRow(name) << int(endpoint.method) << QString(endpoint.path) << endpoint.timeoutMs
                            << expected;
    };
    using namespace ApiEndpoints;
    // The expected times are written out as numbers, so a change in the client's table must be
    // confirmed here. A login gets 15 seconds, other limited requests mostly 10.
    row("student-login", kStudentLogin, 15000);
    row("teacher-login", kTeacherLogin, 15000);
    row("booked-class-list", kBookedClassList, 0);
    row("booked-course-details", kBookedCourseDetails, 0);
    row("class-info", kClassInfo, 10000);
    row("class-io", kClassIo, 0);
    row("update-sdk-sig", kUpdateSdkSig, 0);
    row("student-fast-land", kStudentFastLandToken, 10000);
    row("teacher-fast-land", kTeacherFastLandToken, 15000);
    row("banner-list", kBannerList, 0);
    row("student-notice", kStudentNotice, 0);
    row("all-notice", kAllNotice, 0);
    row("read-notice", kReadNotice, 0);
    row("supervise", kHasPermissionSupervise, 0);
    row("click-like", kClickLike, 0);
    row("save-chat", kSaveChatContents, 0);
    row("chat-pic", kChatPic, 0);
    row("translate", kTranslate, 10000);
    row("log-event", kLogEvent, 0);
    row("log-upload", kLogUpload, 0);
    row("check-upgrade", kCheckUpgrade, 0);
    row("check-change-class", kCheckChangeClass, 10000);
    row("teacher-class-info", kTeacherClassInfo, 0);
    row("schedule-by-day", kScheduleByDay, 0);
    row("web-url", kWebUrl, 0);
    row("award-record", kSaveAwardRecord, 0);
}

void TestStudentApis::timeoutsPerRow()
{
    QFETCH(int, method);
    QFETCH(QString, path);
    QFETCH(int, timeoutMs);
    QFETCH(int, expectedMs);
    QCOMPARE(timeoutMs, expectedMs);
    // Every row the stand-in serves with the same method.
    bool served = false;
    for (const auto& endpoint : m_api.endpoints()) {
        if (endpoint.second == path) {
            served = true;
            QCOMPARE(endpoint.first, QByteArray(ApiMethod(method) == ApiMethod::Get ? "GET" : "POST"));
        }
    }
    QVERIFY2(served, qPrintable(path));
}

void TestStudentApis::timeoutReachesTheTransport()
{
    // Three requests to endpoints that never answer: the 10 s class information and translation
    // requests end with the time-out failure; the banner request, which has none, is still waiting.
    for (const char* endpoint : {"/PcClass/classInfo", "/Message/translate", "/Public/bannerList"})
        m_api.setFailure(endpoint, StandInApi::Failure::NeverAnswer);
    // All three requests are under way before the wait begins, so their time-outs run side by side
    // and the test takes about 10 seconds and not 20.
    ReplyRecorder classInfo(apis()->getClassInfo(&m_receiver, "9001"));
    ReplyRecorder translate(apis()->translate(&m_receiver, "hi"));
    EntityNetworkReplyHolder* bannerHolder = apis()->getBannerList(&m_receiver);
    ReplyRecorder banner(bannerHolder);
    // The limit leaves 4 seconds beyond the expected 10. It must stay below the 15 seconds of a
    // login, so that a wrong time-out of that length is noticed.
    QTRY_VERIFY_WITH_TIMEOUT(classInfo.ended() && translate.ended(), 14000);
    // The whole sequence is compared: a time-out ends with abort and, unlike the failures tested
    // above, reports no finish.
    QCOMPARE(classInfo.joined(), QString("start,failure:-4:failed,abort"));
    QCOMPARE(translate.joined(), QString("start,failure:-4:failed,abort"));
    QCOMPARE(banner.joined(), QString("start"));
    // Ended by hand, since this request would otherwise stay open while the next tests run. The
    // handle was kept in a variable for this purpose.
    bannerHolder->abort();
    QTRY_VERIFY_WITH_TIMEOUT(banner.ended(), 2000);
}

void TestStudentApis::logEventDeletesItself()
{
    // QPointer turns null when its object is destroyed, so the deletion can be observed without
    // touching freed memory. No recorder is attached, because the handle goes away by itself.
    QPointer<EntityNetworkReplyHolder> holder = apis()->logEvent(&m_receiver,
        {LogEventEntity {"t", "class/join", "9001"}, LogEventEntity {"t", "class/exit", "9001"}});
    QVERIFY(holder);
    QTRY_VERIFY_WITH_TIMEOUT(holder.isNull(), 5000);
    // Two events must travel in one request and keep their order.
    QCOMPARE(m_api.loggedEvents().last().size(), 2);
    QCOMPARE(m_api.loggedEvents().last().at(1).toObject().value("key").toString(), QString("class/exit"));
    QVERIFY(LogCollector::contains("logEvent json:[{\"key\":\"class/join\""));
}

void TestStudentApis::mockSwitchSkipsTheNetwork()
{
    // The switch is global for the client; the next init() turns it off again.
    StandInClient::setMockHttp(true);
    MockHttpResponseMgr::instance()->init();
    ReplyRecorder classInfo(apis()->getClassInfo(&m_receiver, "9001"));
    ReplyRecorder details(apis()->getTeacherClassInfo(&m_receiver, 9001));
    ReplyRecorder schedule(apis()->getScheduleByDay(&m_receiver, 1715702400u));
    // Waits for the bodies and not for the end of the requests, because a canned response reports
    // just "success", without the start and finish of a real exchange.
    QTRY_VERIFY_WITH_TIMEOUT(
        !classInfo.bodies.isEmpty() && !details.bodies.isEmpty() && !schedule.bodies.isEmpty(), 3000);
    QCOMPARE(classInfo.joined(), QString("success"));
    QCOMPARE(
        classInfo.bodies.first(), MockHttpResponseMgr::instance()->getResponse("teacher.classinfo").body);
    // The two class information calls have separate canned responses with similar names, so each
    // body is compared with its own.
    QCOMPARE(
        details.bodies.first(), MockHttpResponseMgr::instance()->getResponse("teacher.getclassinfo").body);
    QCOMPARE(schedule.bodies.first(), MockHttpResponseMgr::instance()->getResponse("teacher.schedule").body);
    ClassInfoEntity canned;
    // The canned text must also be readable as the record the client expects, or it would be of no
    // use in place of a server.
    QVERIFY(read(classInfo.bodies.first(), canned));
    QVERIFY(!canned.class_id.isEmpty());
    // init() emptied the list before this test, so any entry would be a request that went out in
    // spite of the switch.
    QVERIFY(m_api.calls().isEmpty());

    // Endpoints without a canned response still go to the server.
    const auto banner = run(apis()->getBannerList(&m_receiver));
    QVERIFY(banner->events.contains("success"));
    // Exactly one call in total: the banner request arrived, and none of the three before it was
    // sent late.
    QCOMPARE(m_api.calls().size(), 1);
}

void TestStudentApis::secretsStayOutOfTheLog()
{
    // Produces the log lines to be searched: each of these calls either sends or receives
    // something that must not be logged.
    run(apis()->login(&m_receiver, StandInApi::demoStudent().username, StandInApi::demoStudent().password));
    const auto classInfo = run(apis()->getClassInfo(&m_receiver, "9001"));
    const auto token = run(apis()->getFastLandToken(&m_receiver));
    const auto keys = run(apis()->updateSdkSig(&m_receiver, "10001", "9001"));
    const auto booked = run(apis()->getBookedCourseDetails(&m_receiver, 0));
    ClassInfoEntity info;
    QVERIFY(read(classInfo->bodies.last(), info));
    WebUrlEntity web;
    QVERIFY(read(token->bodies.last(), web));
    AgoraInfo renewed;
    QVERIFY(read(keys->bodies.last(), renewed));
    // Holds the password in plain and in digest form, the session, and the keys and token just
    // received. The renewed key is listed besides the first one, since the two come from different
    // replies.
    const QStringList secrets {HashUtil::md5Hex(StandInApi::demoStudent().password),
        StandInApi::demoStudent().password, m_api.lastSessionId(), "dummy-tx-sig-10001",
        info.agorainfo.sig_key, info.agorainfo.media_key, renewed.sig_key, web.url};
    const QStringList leaks = LogCollector::linesWithSecrets(secrets);
    // On failure the offending lines are printed, which shows where the value was logged.
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
}

// Makes a core application without a user interface: the tests need an event loop for the network,
// but no display.
QTEST_GUILESS_MAIN(TestStudentApis)
#include "test_studentapis.moc"
