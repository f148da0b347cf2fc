/*
 * Feeds literal JSON replies to fromJson and compares the filled entities field by field, without
 * any network. Each _data slot supplies rows to the test slot of the same name, and a row usually
 * builds a fresh HttpEntity, puts marker values such as "keep", -7 or 9 into it, parses, then
 * compares. The markers show whether a key left a member alone or reset it. A message handler
 * installed once gathers critical log lines in g_messages, which init() empties before each test
 * and row, so counts of lines refer to the current one.
 */
#include "biz/httpapi/entity/classinfoentity.h"
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/lobbyentity.h"
#include "biz/httpapi/entity/loginentity.h"
#include "biz/httpapi/entity/teacherlobbyentity.h"
#include "biz/httpapi/entity/webentity.h"

#include <QtTest>

namespace {
// Collects critical log lines so a test can check what a failed parse wrote.
QStringList g_messages;
// Set once in initTestCase; collect passes each message on to it, so gathering lines does not take
// them away from the normal test output.
QtMessageHandler g_previousHandler = nullptr;
// Only critical messages are stored, since those are what the failed-parse checks count; a warning
// or debug line in between does not disturb a size of 1.
void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg)
        g_messages.append(message);
    // The handler is null until initTestCase has stored one, and calling a null function pointer
    // would crash.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

class TestApiEntities : public QObject
{
    Q_OBJECT
private slots:
    // qInstallMessageHandler returns the handler it replaces, and that return value is what
    // collect forwards to. Installing a second time would store collect itself and make it call
    // itself without end.
    void initTestCase() { g_previousHandler = qInstallMessageHandler(collect); }
    // Qt Test calls this before every test function and again before every data row.
    void init() { g_messages.clear(); }

    // The envelope: errorCode as a number or as text, a broken body, an array root.
    void envelope_data()
    {
        // Column order is the contract for the rows below: each << value fills the next column,
        // and its type has to match. A plain literal is accepted for a QString column.
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("errorMsg");
        // A body that parses gives true whatever errorCode says; the 404 row below also expects
        // true, so callers have to look at errorCode separately.
        QTest::newRow("number") << R"({"errorCode":200,"errorMsg":"ok","data":{}})" << true << 200 << "ok";
        QTest::newRow("code-as-text") << R"({"errorCode":"200","errorMsg":"ok"})" << true << 200 << "ok";
        // A key that is present but unusable resets the number to 0 instead of leaving -7, while
        // the absent errorMsg keeps its marker.
        QTest::newRow("code-not-a-number") << R"({"errorCode":"abc"})" << true << 0 << "keep";
        // A fraction is not cut down to 200; it counts as no valid integer and gives 0.
        QTest::newRow("code-fraction") << R"({"errorCode":200.5})" << true << 0 << "keep";
        // The same integer rule shows in a text member: 12.5 becomes "0" and not "12.5", while a
        // whole number would become its digits.
        QTest::newRow("msg-as-number") << R"({"errorCode":404,"errorMsg":12.5})" << true << 404 << "0";
        // An array is valid JSON, so the parse succeeds, but it has no keys to read and both
        // members stay as they were.
        QTest::newRow("array-root") << R"([1,2,3])" << true << -7 << "keep";
        // A failed parse returns false and leaves the entity untouched, here -7 and "keep".
        QTest::newRow("not-json") << "<html>oops</html>" << false << -7 << "keep";
    }
    void envelope()
    {
        QFETCH(QString, body);
        QFETCH(bool, parsed);
        QFETCH(int, errorCode);
        QFETCH(QString, errorMsg);
        HttpEntity<chatPicUrlInfo> entity;
        // Neither marker is a value that a reset would produce, so "left alone" and "set to 0 or
        // empty" can be told apart.
        entity.errorCode = -7;
        entity.errorMsg = "keep";
        QCOMPARE(fromJson(body, entity), parsed);
        QCOMPARE(entity.errorCode, errorCode);
        QCOMPARE(entity.errorMsg, errorMsg);
    }

    // A reply that carries credentials never lands in the parse-error line; others do.
    void parseErrorHidesCredentialReplies()
    {
        // The closing braces are missing, so parsing fails, yet the secret is already in the text.
        // A log line quoting the body would therefore show it.
        const QString broken = R"({"errorCode":200,"data":{"agorainfo":{"sig_key":"SECRET-SIG")";
        HttpEntity<ClassInfoEntity> classInfo;
        QVERIFY(!fromJson(broken, classInfo));
        // One failed parse writes exactly one critical line.
        QCOMPARE(g_messages.size(), 1);
        QVERIFY2(!g_messages.first().contains("SECRET"), qPrintable(g_messages.first()));
        QVERIFY(g_messages.first().contains("parse json error:"));
        // The type name still appears in the line, so a maintainer can tell which reply failed
        // even though its body is held back.
        QVERIFY(g_messages.first().contains("ClassInfoEntity"));

        // The same rule is tried on the other reply types that carry credentials, including a list
        // of records: both logins, the AgoraInfo renewal, the token reply and the booked courses.
        const QString brokenLogin = R"({"data":{"id":"1","tencentinfo":{"tx_sig":"SECRET-TX")";
        HttpEntity<StudentLoginDataEntity> login;
        QVERIFY(!fromJson(brokenLogin, login));
        HttpEntity<TeacherLoginDataEntity> teacherLogin;
        QVERIFY(!fromJson(brokenLogin, teacherLogin));
        HttpEntity<AgoraInfo> renewal;
        QVERIFY(!fromJson(broken, renewal));
        HttpEntity<WebUrlEntity> token;
        const QString brokenToken = R"({"data":{"url":"SECRET-TOKEN")";
        QVERIFY(!fromJson(brokenToken, token));
        HttpEntity<QList<BookedCourseDetail>> booked;
        QVERIFY(!fromJson(broken, booked));
        // The list was not cleared since the first parse, so this loop covers the lines of all the
        // failures above, whichever type caused them.
        for (const QString& line : qAsConst(g_messages))
            QVERIFY2(!line.contains("SECRET"), qPrintable(line));

        // Without this the size check below would also count the credential failures.
        g_messages.clear();
        HttpEntity<QList<BannerEntity>> banners;
        // A banner list is not a credential reply, so its broken body is quoted in the log;
        // "plain-text" has to be found there.
        const QString brokenBanners = R"({"data":[{"title":"plain-text")";
        QVERIFY(!fromJson(brokenBanners, banners));
        QCOMPARE(g_messages.size(), 1);
        QVERIFY(g_messages.first().contains("plain-text"));
    }

    // Each row is a bare data object that loginRecord wraps in an envelope and reads as a student
    // and as a teacher login, so both types have to convert alike.
    void loginRecord_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("sdkType");
        QTest::newRow("texts") << R"({"id":"77","sdk_type":2})"
                               << "77" << 2;
        // Conversion works in both directions: the number 123 becomes the text "123", and the text
        // "2" becomes the number 2.
        QTest::newRow("number-id") << R"({"id":123,"sdk_type":"2"})"
                                   << "123" << 2;
        // null is not the same as an absent key: it empties the text and sets the number to 0,
        // where an absent key keeps "keep" and 9.
        QTest::newRow("null-id") << R"({"id":null,"sdk_type":null})"
                                 << "" << 0;
        QTest::newRow("absent") << R"({})"
                                << "keep" << 9;
        // A bool does not turn into "true" or "1", and an object does not turn into a number; both
        // end as the empty value.
        QTest::newRow("bool-and-object") << R"({"id":true,"sdk_type":{}})"
                                         << "" << 0;
    }
    void loginRecord()
    {
        QFETCH(QString, data);
        QFETCH(QString, id);
        QFETCH(int, sdkType);
        HttpEntity<StudentLoginDataEntity> student;
        // These two markers are what the "absent" row expects back unchanged.
        student.data.id = "keep";
        student.data.sdk_type = 9;
        // The row text replaces %1, so {"id":"77","sdk_type":2} ends up as the value of data
        // inside a successful envelope.
        const QString body1 = QString(R"({"errorCode":200,"data":%1})").arg(data);
        QVERIFY(fromJson(body1, student));
        QCOMPARE(student.data.id, id);
        QCOMPARE(student.data.sdk_type, sdkType);
        HttpEntity<TeacherLoginDataEntity> teacher;
        teacher.data.id = "keep";
        teacher.data.sdk_type = 9;
        const QString body2 = QString(R"({"errorCode":200,"data":%1})").arg(data);
        QVERIFY(fromJson(body2, teacher));
        QCOMPARE(teacher.data.id, id);
        QCOMPARE(teacher.data.sdk_type, sdkType);
    }

    void tencentInfoInsideLoginData()
    {
        const QJsonObject data = QJsonDocument::fromJson(
            R"({"id":"5","tencentinfo":{"account_type":1,"identifier":"u5","tx_sig":"s"}})")
                                     .object();
        // readJson is called directly on the inner object here, so the member rules are checked
        // without the envelope or fromJson.
        TencentInfo info;
        // The JSON has no such key, so the value has to survive the read.
        info.appid_at_3rd = "keep";
        info.readJson(data.value("tencentinfo").toObject());
        QCOMPARE(info.account_type, QString("1"));
        QCOMPARE(info.identifier, QString("u5"));
        QCOMPARE(info.tx_sig, QString("s"));
        QCOMPARE(info.appid_at_3rd, QString("keep"));
    }

    // The class information reply, read whole.
    void classInfoWhole()
    {
        // Numbers and texts are mixed against the member types, lists hold elements of the wrong
        // kind, and "unknown" has no counterpart. None of this may fail the parse or stop the
        // members after it from being read.
        const QString body = R"({"errorCode":"200","errorMsg":"","data":{
            "class_id":9001,"room_id":"r1","begin_time":"1700000000","class_time":"25","free_try":0,
            "class_type":"1","status":2,"tch_plan_url":"http://x/plan","is_commented":"1",
            "material":{"mid":"m1","pdf":"http://f/a.pdf","voice":["a.mp3",5,null],"voice_name":"not-a-list",
                "videos":[{"id":1,"video":"http://v/big.mp4","video_sm":"http://v/sm.mp4?r=http://x",
                           "pic":"http://v/p.png","voice":"http://v/a.mp3"},
                          {"id":2,"video":"http://v/only.mp4"}]},
            "teacher":{"tid":"t1","nickname":"Ms T","pic":"p","txid":1001},
            "students":[{"id":"s1","like_num":"3","lastAwardsInfo":{"sid":"s1","award_id":4,"award_time":"77"}},
                        {"id":"s2"}, 5],
            "agorainfo":{"sig_key":"k1","media_key":"k2","record_key":"k3","expired_time":"3600"},
            "cs_ts":{"client_local_ts":1700000000123,"server_local_ts":"1700000000999","server_delay":12.5},
            "unknown":{"x":1}}})";
        HttpEntity<ClassInfoEntity> entity;
        // The body gives a text where this list is expected. The old entry has to disappear,
        // because a key with a value that is not a list empties the list.
        entity.data.material.voice_name = QStringList {"stale"};
        QVERIFY(fromJson(body, entity));
        const ClassInfoEntity& info = entity.data;
        QCOMPARE(entity.errorCode, 200);
        QCOMPARE(info.class_id, QString("9001"));
        QCOMPARE(info.class_time, 25);
        QCOMPARE(info.free_try, QString("0"));
        QCOMPARE(info.status, QString("2"));
        QCOMPARE(info.is_commented, 1);
        // List elements are converted one by one and none is dropped: 5 becomes "5" and null
        // becomes an empty text, so positions still match the reply.
        QCOMPARE(info.material.voice, (QStringList {"a.mp3", "5", ""}));
        QVERIFY(info.material.voice_name.isEmpty());
        QCOMPARE(info.material.videos.size(), 2);
        const VideoMaterial& first = info.material.videos.at(0);
        QCOMPARE(first.id, QString("1"));
        QCOMPARE(first.video, QString("http://v/big.mp4"));
        QCOMPARE(first.video_sm, QString("https://v/sm.mp4?r=https://x"));
        QCOMPARE(first.voice, QString("https://v/a.mp3"));
        QCOMPARE(first.pic, QString("http://v/p.png"));
        // getVideoUrl prefers video_sm when there is one. The second video has only video, so the
        // check below gets that address, still with http.
        QCOMPARE(first.getVideoUrl(), first.video_sm);
        QCOMPARE(info.material.videos.at(1).getVideoUrl(), QString("http://v/only.mp4"));
        QCOMPARE(info.teacher.txid, QString("1001"));
        // The bare 5 in the array counts as a record too, which gives 3 and not 2.
        QCOMPARE(info.students.size(), 3);
        QCOMPARE(info.students.at(0).like_num, QString("3"));
        QCOMPARE(info.students.at(0).lastAwardsInfo.award_id, QString("4"));
        QCOMPARE(info.students.at(1).like_num, QString()); // not the first student's
        QCOMPARE(info.students.at(1).lastAwardsInfo.sid, QString());
        QCOMPARE(info.students.at(2).id, QString()); // a non-object element is an empty record
        QCOMPARE(info.agorainfo.media_key, QString("k2"));
        QCOMPARE(info.agorainfo.expired_time, 3600);
        // A millisecond stamp of this size does not fit a 32-bit int, and a double holds it
        // exactly.
        QCOMPARE(info.cs_ts.client_local_ts, 1700000000123.0);
        QCOMPARE(info.cs_ts.server_local_ts, 0.0); // floating members take numbers only
        QCOMPARE(info.cs_ts.server_delay, 12.5);
        // The text is built from the converted members, so the https addresses appear in it. name
        // was never sent and leaves nothing between its colon and the comma.
        QCOMPARE(first.toString(),
            QString("VideoMaterial:id:1, video:http://v/big.mp4, "
                    "video_sm:https://v/sm.mp4?r=https://x, pic:http://v/p.png, name:, "
                    "voice:https://v/a.mp3"));
    }

    // Lists and records: null empties a list, an absent key keeps it, a non-object keeps a record.
    void listAndRecordRules_data()
    {
        // Every row starts from one student and a teacher named "before", which listAndRecordRules
        // sets up; a result of 1 or "before" therefore means left alone.
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("students");
        QTest::addColumn<QString>("teacherName");
        QTest::newRow("absent") << R"({})" << 1 << "before";
        QTest::newRow("null") << R"({"students":null,"teacher":null})" << 0 << "before";
        // Lists and records treat a wrong type differently: the object in place of the list
        // empties it, the text in place of the record changes nothing.
        QTest::newRow("object-not-list") << R"({"students":{"id":"x"},"teacher":"text"})" << 0 << "before";
        QTest::newRow("empty-list") << R"({"students":[],"teacher":{"nickname":"after"}})" << 0 << "after";
        // The two new elements replace the old student, so the size is 2 and not 3. The empty
        // teacher object is read, but without a nickname key the old name stays.
        QTest::newRow("two") << R"({"students":[{},{}],"teacher":{}})" << 2 << "before";
    }
    void listAndRecordRules()
    {
        QFETCH(QString, data);
        QFETCH(int, students);
        QFETCH(QString, teacherName);
        HttpEntity<ClassInfoEntity> entity;
        // One element is enough to tell a kept list (1) from an emptied one (0) and from an
        // appended one (3 in the last row).
        entity.data.students.append(ClassStudentInfo {});
        entity.data.teacher.nickname = "before";
        const QString body3 = QString(R"({"data":%1})").arg(data);
        QVERIFY(fromJson(body3, entity));
        QCOMPARE(entity.data.students.size(), students);
        QCOMPARE(entity.data.teacher.nickname, teacherName);
    }

    void smallReplies()
    {
        HttpEntity<WebUrlEntity> token;
        const QString body4 = R"({"errorCode":200,"data":{"url":"tok","fastland_id":"fid"}})";
        QVERIFY(fromJson(body4, token));
        QCOMPARE(token.data.url, QString("tok"));
        QCOMPARE(token.data.fastland_id, QString("fid"));
        HttpEntity<chatPicUrlInfo> pic;
        // There is no errorCode in this body; data is read regardless of it.
        const QString body5 = R"({"data":{"key":7,"url":"http://p/1.png"}})";
        QVERIFY(fromJson(body5, pic));
        QCOMPARE(pic.data.key, QString("7"));
        QCOMPARE(pic.data.url, QString("http://p/1.png"));
        HttpEntity<ReveiveAwardInfo> award;
        const QString body6 = R"({"data":{"time":1700000000}})";
        QVERIFY(fromJson(body6, award));
        QCOMPARE(award.data.time, QString("1700000000"));
        HttpEntity<memoUrlInfo> memo;
        const QString body7 = R"({"data":{"url":"http://m"}})";
        QVERIFY(fromJson(body7, memo));
        QCOMPARE(memo.data.url, QString("http://m"));
        // The braces fill type, key and value in that order. QJsonObject keeps its keys sorted, so
        // the compact text starts with key.
        const LogEventEntity event {"win/student/1.8.1.9/event", "class/join", "42"};
        QCOMPARE(QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact),
            QByteArray(R"({"key":"class/join","type":"win/student/1.8.1.9/event","value":"42"})"));
    }

    void studentLobby()
    {
        // When data is an array, HttpEntity takes a QList and each element is read into a record
        // of its own.
        HttpEntity<QList<BriefBookedClassEntity>> summary;
        QVERIFY(
            fromJson(R"({"errorCode":200,"data":[{"date_time":"1700000000","class_num":2},{"date_time":1}]})",
                summary));
        QCOMPARE(summary.data.size(), 2);
        QCOMPARE(summary.data.at(0).date_time, 1700000000);
        QCOMPARE(summary.data.at(0).class_num, 2);
        // A key missing from the second element gives 0, not the 2 of the element before it.
        QCOMPARE(summary.data.at(1).class_num, 0);

        HttpEntity<QList<BookedCourseDetail>> details;
        const QString body8 = R"({"data":[
            {"id":55,"begin_time":1700000000,"materials":{"tname":"T","voices":[{"id":1,"voice":"http://a"}],
             "videos":[{"video_sm":"http://s"}]},"teacher":{"nickname":"Ms T"},
             "students":[{"sid":"1"},{"sid":"2"}],"agorainfo":{"class_key":"c","media_key":"m","expired_time":"60"}},
            {"id":"56"}]})";
        QVERIFY(fromJson(body8, details));
        QCOMPARE(details.data.size(), 2);
        const BookedCourseDetail& lesson = details.data.at(0);
        QCOMPARE(lesson.id, QString("55"));
        QCOMPARE(lesson.begin_time, QString("1700000000"));
        // The address in voices keeps its http, in contrast to video_sm in the next check, which
        // is rewritten as in the class information reply.
        QCOMPARE(lesson.materials.voices.at(0).voice, QString("http://a"));
        QCOMPARE(lesson.materials.videos.at(0).video_sm, QString("https://s"));
        QCOMPARE(lesson.students.size(), 2);
        QCOMPARE(lesson.agorainfo.expired_time, 60);
        // The second lesson sends only an id; its nested record must come out empty and hold
        // nothing of the first lesson's materials.
        QVERIFY(details.data.at(1).materials.videos.isEmpty());
        QCOMPARE(details.data.at(1).materials.tname, QString());

        HttpEntity<QList<BannerEntity>> banners;
        const QString body9 = R"({"data":[{"link":"http://l","title":"t"}]})";
        QVERIFY(fromJson(body9, banners));
        QCOMPARE(banners.data.at(0).src, QString());
        QCOMPARE(banners.data.at(0).link, QString("http://l"));

        HttpEntity<QList<NoticeEntity>> notices;
        QVERIFY(
            fromJson(R"({"data":[{"id":3,"status":1,"begin_time":"1700000000","title":"hi"}]})", notices));
        QCOMPARE(notices.data.at(0).id, QString("3"));
        QCOMPARE(notices.data.at(0).status, QString("1"));
    }

    void studentRowTexts_data()
    {
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("grade");
        // getGender gives "Boy" for 2, as text or number, and "Girl" in the other rows. getGrade
        // joins level and sub_level without a separator, so "L3" and "b" give "L3b".
        QTest::newRow("gender-text-2") << R"({"gender":"2","level":"L3","sub_level":"b"})"
                                       << "Boy"
                                       << "L3b";
        // The parts are joined as texts, so 4 and 1 give "41" and not the sum 5.
        QTest::newRow("gender-number-2") << R"({"gender":2,"level":4,"sub_level":1})"
                                         << "Boy"
                                         << "41";
        QTest::newRow("gender-1") << R"({"gender":"1"})"
                                  << "Girl"
                                  << "";
        QTest::newRow("gender-absent") << R"({"level":"A"})"
                                       << "Girl"
                                       << "A";
        // "2x" is rejected as a whole; its leading 2 is not picked out, otherwise this row would
        // give "Boy".
        QTest::newRow("gender-not-a-number") << R"({"gender":"2x"})"
                                             << "Girl"
                                             << "";
    }
    void studentRowTexts()
    {
        QFETCH(QString, student);
        QFETCH(QString, gender);
        QFETCH(QString, grade);
        HttpEntity<TeacherClassDetailsEntity> entity;
        // The row's object becomes the only element of students, since the two getters belong to
        // the student record inside the details.
        QVERIFY(
            fromJson(QString(R"({"data":{"id":1,"begin_time":"17","students":[%1]}})").arg(student), entity));
        QCOMPARE(entity.data.begin_time, 17);
        QCOMPARE(entity.data.students.size(), 1);
        const StudentsInfoItemIf& row = entity.data.students.at(0);
        QCOMPARE(row.getGender(), gender);
        QCOMPARE(row.getGrade(), grade);
    }

    void teacherLobby()
    {
        HttpEntity<QList<TeacherClassListEntity>> day;
        const QString body10 = R"({"data":[{"id":8,"begin_time":"1700000000","today":1,"status":"2",
            "students":[{"id":"s","like_num":3,"txid":9}],"attendance_status":1},{"id":"9"}]})";
        QVERIFY(fromJson(body10, day));
        QCOMPARE(day.data.size(), 2);
        QCOMPARE(day.data.at(0).id, QString("8"));
        QCOMPARE(day.data.at(0).begin_time, 1700000000);
        QCOMPARE(day.data.at(0).status, 2);
        QCOMPARE(day.data.at(0).students.at(0).like_num, QString("3"));
        // The second class sends only its id, so its status is 0 and its list empty, unaffected by
        // the first class's 2 and its student.
        QCOMPARE(day.data.at(1).status, 0);
        QVERIFY(day.data.at(1).students.isEmpty());

        HttpEntity<TeacherClassDetailsEntity> details;
        const QString body11
            = R"({"data":{"materials":{"name":"Unit 1","pdf_tch":"http://t.pdf","count_pdf":"1",
            "voice":["http://a.mp3"]},"teacher":{"tx_identifier":"tx"},
            "resource":[{"mid":"3","type":2,"path":"http://r","md5":"abc"}]}})";
        QVERIFY(fromJson(body11, details));
        QCOMPARE(details.data.materials.name, QString("Unit 1"));
        QCOMPARE(details.data.materials.count_pdf, 1);
        QCOMPARE(details.data.materials.voice, QStringList {"http://a.mp3"});
        QCOMPARE(details.data.teacher.tx_identifier, QString("tx"));
        // mid is an integer in this record and arrives as the text "3", whereas most ids checked
        // above are texts that arrive as numbers.
        QCOMPARE(details.data.resource.at(0).mid, 3);
        QCOMPARE(details.data.resource.at(0).type, 2);
    }
};

// Only a QCoreApplication is created, so these tests run without a display. The moc output has to
// be included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestApiEntities)
#include "test_apientities.moc"
