// The stand-in operator API as its own program: it starts, names its origin and demo accounts,
// writes the client's environment lines, answers the client, takes failure switches over HTTP, and
// serves courseware that Poppler opens.
#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/loginentity.h"
#include "biz/httpapi/entity/teacherlobbyentity.h"
#include "biz/httpapi/studentapis.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/networkreplyholder.h"
#include "mgr/singleton.h"
#include "standin-server/standinapi.h"
#include "standin-server/standinfiles.h"
#include "support/replyrecorder.h"
#include "support/standinclient.h"
#include "support/testsupport.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <poppler-qt5.h>

namespace {
using Params = QMap<QString, QString>;

// The static local is built on the first call, so the returned reference stays valid for the whole
// run and callers may keep it. Its id is 10002, the value that the tests below expect in stored
// records when Mia is the caller.
const StandInApi::Account& mia()
{
    static const StandInApi::Account account {
        "13800000003", "norvale-mia", "10002", "Mia", "mia@norvale.test", "13800000003", false};
    return account;
}

// Both members keep their defaults when no reply arrives in time. A status of 0 matches no HTTP
// status that the tests compare with, so a silent server fails the check instead of passing it.
struct Answer
{
    int status = 0;
    QJsonObject body;
};

// One request to an endpoint of the stand-in's main line, sent outside the client's cookie store:
// with the session value given as its PHPSESSID cookie, or with no cookie when it is empty.
Answer ask(const QString& origin, const QByteArray& method, const QString& endpoint, const Params& params,
    const QString& session)
{
    // Values are percent-encoded before they enter the query, because QUrlQuery leaves a plus sign
    // alone and a form decoder would read it as a space. "from Mia" goes out as "from%20Mia" and
    // "10001|" as "10001%7C".
    QUrlQuery query;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.addQueryItem(it.key(), QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
    // Plain concatenation, so the endpoint must begin with its own slash.
    QUrl url(origin + "/new/NV1" + endpoint);
    // A GET carries its parameters in the URL, while the POST branch below puts the same encoded
    // text into the body. A method other than GET is sent as POST.
    if (method == "GET")
        url.setQuery(query);
    QNetworkRequest request(url);
    // The cookie is written by hand and an empty session leaves the header out entirely. The
    // access manager below is new for each call, so its cookie jar is empty and cannot add or
    // replace a session from an earlier request.
    if (!session.isEmpty())
        request.setRawHeader("Cookie", "PHPSESSID=" + session.toLatin1());
    QNetworkAccessManager network;
    QNetworkReply* reply = nullptr;
    if (method == "GET") {
        reply = network.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = network.post(request, query.toString(QUrl::FullyEncoded).toUtf8());
    }
    // The spy is connected before the event loop runs again, so the signal cannot be missed. The
    // wait below runs an event loop in which the network events are delivered.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    Answer answer;
    // On a time-out the default answer is returned. The reply is a child of the local access
    // manager and is destroyed together with it.
    if (!finished.wait(5000))
        return answer;
    // Without an HTTP response, for example after a refused connection, the attribute is an
    // invalid variant and toInt gives 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body that is not a JSON object yields an empty object, so a later look-up of errorCode
    // gives 0 and not an exception. The body has to be read before the reply is deleted.
    answer.body = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return answer;
}

} // namespace

class TestStandInServer : public QObject
{
    Q_OBJECT

private slots:
    // Reads the origin from the program's output, compares it with the environment file and then
    // drives the client against it. The steps build on each other: the origin is needed for each
    // request, and the login supplies the session for the calls that follow.
    void runsAsItsOwnProgram()
    {
        // Declared before the process, so it is destroyed after it. When a check returns early,
        // the QProcess destructor ends the child before the directory with its file is removed.
        QTemporaryDir dir;
        const QString envFile = dir.filePath("standin.env");
        QProcess server;
        server.setProgram(TestSupport::programPath("norvale-standin"));
        // The value after --fail reads endpoint=kind:code, so the banner list is refused with
        // 40001 from the start. Without --test-controls the later post to /standin/failure would
        // be answered 404.
        server.setArguments(
            {"--env-file", envFile, "--fail", "/Public/bannerList=refuse:40001", "--test-controls"});
        server.start();
        QVERIFY2(server.waitForStarted(5000), qPrintable(server.errorString()));
        QString origin;
        QString output;
        QElapsedTimer timer;
        timer.start();
        // Output arrives in pieces of any size, so it is collected until the demo teacher's line
        // shows up. Each wait lasts at most 200 ms, which lets the loop notice its limit of 10
        // seconds even when the program prints nothing.
        while (!output.contains("demo teacher:") && timer.elapsed() < 10000) {
            server.waitForReadyRead(200);
            output += QString::fromUtf8(server.readAllStandardOutput());
        }
        // "origin: " has 8 characters, so mid(8) leaves the address, and trimming drops a carriage
        // return before the line break. With no such line the origin stays empty and the next
        // check prints the whole output.
        for (const QString& line : output.split('\n')) {
            if (line.startsWith("origin: "))
                origin = line.mid(8).trimmed();
        }
        QVERIFY2(origin.startsWith("http://127.0.0.1:"), qPrintable(output));
        QVERIFY(output.contains(
            QString("demo student: %1 / %2")
                .arg(StandInApi::demoStudent().username, StandInApi::demoStudent().password)));

        QFile env(envFile);
        QVERIFY(env.open(QIODevice::ReadOnly));
        const QString envText = QString::fromUtf8(env.readAll());
        // The line break is part of the searched text, so the value must end there. An origin that
        // ends in port 4321 would not be found in a line that ends in 43210.
        QVERIFY(envText.contains("NORVALE_SERVER_MAIN_API_ORIGIN=" + origin + "\n"));
        QVERIFY(envText.contains("NORVALE_SERVER_LAN_TEST_ORIGIN=" + origin + "\n"));

        // This has to come before the first API call, since the client takes the server's address
        // from this setting.
        StandInClient::pointAt(origin);
        StudentApis* apis = Singleton<StudentApis>::instance();
        ReplyRecorder login(
            apis->login(&m_receiver, StandInApi::demoStudent().username, StandInApi::demoStudent().password));
        QTRY_VERIFY_WITH_TIMEOUT(login.ended(), 5000);
        QVERIFY2(login.events.contains("success"), qPrintable(login.joined()));
        // The login reply is parsed as the client would do it, to show that the account asked for
        // is the one that answered and not merely that some login succeeded.
        HttpEntity<StudentLoginDataEntity> me;
        QVERIFY(fromJson(login.bodies.last(), me));
        QCOMPARE(me.data.id, StandInApi::demoStudent().id);
        // The session must have reached the client's HTTP manager, because the class information
        // requests below are answered 401 without it.
        QVERIFY(!HttpMgr::instance()->getPhpSessionId().isEmpty());

        // Switched on from the command line.
        ReplyRecorder banner(apis->getBannerList(&m_receiver));
        QTRY_VERIFY_WITH_TIMEOUT(banner.ended(), 5000);
        // The code given on the command line comes back unchanged as the code of the failure
        // event.
        QVERIFY2(banner.joined().contains("failure:40001"), qPrintable(banner.joined()));

        // Switched over HTTP while it runs.
        NetWorkReplyHolder* control = HttpMgr::instance()->post(origin + "/standin/failure",
            {{"endpoint", "/PcClass/classInfo"}, {"kind", "refuse"}, {"code", "20009"}, {"times", "1"}},
            5000);
        // The control request is an ordinary post through HttpMgr, so the recorder follows its
        // transport handle directly and the test deletes that handle after the last look at the
        // recorder.
        ReplyRecorder controlRecorder(control);
        QTRY_VERIFY_WITH_TIMEOUT(controlRecorder.ended(), 5000);
        QVERIFY(controlRecorder.events.contains("success"));
        delete control;
        // The switch was set with times=1, so it is used up by this call. The identical call after
        // it must be served, which shows that the failure ends by itself and that nothing else was
        // wrong with the request.
        ReplyRecorder refused(apis->getClassInfo(&m_receiver, "9001"));
        QTRY_VERIFY_WITH_TIMEOUT(refused.ended(), 5000);
        QVERIFY2(refused.joined().contains("failure:20009"), qPrintable(refused.joined()));
        ReplyRecorder served(apis->getClassInfo(&m_receiver, "9001"));
        QTRY_VERIFY_WITH_TIMEOUT(served.ended(), 5000);
        QVERIFY2(served.events.contains("success"), qPrintable(served.joined()));

        // The program is asked to exit and gets five seconds for it, so a server that ignores the
        // request fails the test.
        server.terminate();
        QVERIFY(server.waitForFinished(5000));
    }

    // The demo teacher's day holds the demo student's lessons of that day, so both programs meet in
    // one lesson; a day without lessons answers 404, as the operator does.
    void teachersDayIsTheStudentsLessons()
    {
        // Signed in as the teacher, since the schedule by day is asked for in a teacher's session.
        // The error text from start is kept for the failure message.
        StandInApi api;
        QString error;
        QVERIFY2(StandInClient::start(api, StandInApi::demoTeacher(), &error), qPrintable(error));
        StudentApis* apis = Singleton<StudentApis>::instance();
        // Taken once, so the requested day, the expected list and the time check below all refer
        // to the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        ReplyRecorder today(
            apis->getScheduleByDay(&m_receiver, static_cast<unsigned>(now.toSecsSinceEpoch())));
        QTRY_VERIFY_WITH_TIMEOUT(today.ended(), 5000);
        QVERIFY2(today.events.contains("success"), qPrintable(today.joined()));
        HttpEntity<QList<TeacherClassListEntity>> rows;
        QVERIFY(fromJson(today.bodies.last(), rows));
        QStringList expected;
        for (const StandInApi::Lesson& lesson : api.lessons()) {
            if (QDateTime::fromSecsSinceEpoch(lesson.beginTime).date() == now.date()
                && lesson.studentIds.contains(StandInApi::demoStudent().id))
                expected << lesson.id;
        }
        QStringList listed;
        for (const TeacherClassListEntity& row : rows.data)
            listed << row.id;
        QCOMPARE(listed, expected);
        // From 00:05 on, lesson 9001 has to be listed, so two equal lists without it do not pass.
        // In the first five minutes of a day its absence is accepted, because its begin may then
        // belong to another date.
        QVERIFY(listed.contains("9001") || now.time() < QTime(0, 5));

        // Four days ahead the stand-in has no lesson.
        ReplyRecorder empty(
            apis->getScheduleByDay(&m_receiver, static_cast<unsigned>(now.addDays(4).toSecsSinceEpoch())));
        QTRY_VERIFY_WITH_TIMEOUT(empty.ended(), 5000);
        QVERIFY2(empty.joined().contains("failure:404"), qPrintable(empty.joined()));
    }

    // The title contains parentheses, which delimit text strings in PDF syntax, so finding it
    // unchanged in the page text shows that the generator writes them correctly.
    void coursewareOpensInPoppler()
    {
        const QByteArray pdf = StandInFiles::coursewarePdf("Unit (3): At the Zoo", 4);
        // Poppler hands over raw pointers that the caller owns, and a null one when the data
        // cannot be read. The page is declared after the document and is therefore destroyed
        // before it.
        std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(pdf));
        QVERIFY(document);
        QVERIFY(!document->isLocked());
        QCOMPARE(document->numPages(), 4);
        // Page indexes start at 0, so index 2 is the page that prints "Page 3". The null rectangle
        // passed to text() below selects the whole page.
        std::unique_ptr<Poppler::Page> page(document->page(2));
        QVERIFY(page);
        QVERIFY2(page->text(QRectF()).contains("Page 3"), qPrintable(page->text(QRectF())));
        QVERIFY(page->text(QRectF()).contains("Unit (3): At the Zoo"));
    }

    void mediaFilesHaveTheirHeaders()
    {
        // A RIFF file starts with its four-letter tag and a four-byte size, so the format tags
        // begin at offset 8. The expected size is 44 bytes of header plus 16000 * 2 bytes of
        // samples, 32044 in all.
        const QByteArray wav = StandInFiles::toneWav(1000, 440);
        QVERIFY(wav.startsWith("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(wav.size(), 44 + 16000 * 2);
        // Data that is not a readable PNG gives a null image with size 0 x 0, so the size check
        // also proves that the picture decodes.
        const QImage cover = QImage::fromData(StandInFiles::coverPng(Qt::cyan, Qt::blue, 260, 171), "PNG");
        QCOMPARE(cover.size(), QSize(260, 171));
    }

    // Only the sign-in and the line test (which the login window's line setting runs) answer a
    // caller without the session the stand-in issued: every other endpoint answers 401.
    void endpointsRefuseCallersWithoutSession_data()
    {
        // An empty session makes ask leave out the cookie. The second row sends a cookie of
        // plausible form that was not issued, which tells a check of the value from a check that a
        // cookie is merely there.
        QTest::addColumn<QString>("session");
        QTest::newRow("no-cookie") << QString();
        QTest::newRow("session-never-issued") << QStringLiteral("0123456789abcdef0123456789abcdef");
    }

    void endpointsRefuseCallersWithoutSession()
    {
        QFETCH(QString, session);
        StandInApi api;
        // Started without an account, so no session has been issued while the loop runs.
        QVERIFY(StandInClient::start(api));
        const QStringList open {"/PcStudents/login", "/PcTeacher/login", "/Public/test"};
        int refused = 0;
        for (const auto& endpoint : api.endpoints()) {
            if (open.contains(endpoint.second))
                continue;
            // No parameters are sent, so the session has to be checked before them: a complaint
            // about a missing parameter would come with another status.
            const Answer answer = ask(api.origin(), endpoint.first, endpoint.second, {}, session);
            QVERIFY2(answer.status == 401,
                qPrintable(
                    QString("%1 %2 answered %3").arg(endpoint.first, endpoint.second).arg(answer.status)));
            QCOMPARE(answer.body.value("errorCode").toInt(), 401);
            ++refused;
        }
        // Guards against an endpoint list that is empty or mostly skipped, with which the loop
        // would pass without testing much. The next line checks that the refused chat request
        // stored nothing.
        QVERIFY(refused > 20);
        QVERIFY(api.savedChats().isEmpty());
        // The same request with a session the stand-in issued is answered.
        QVERIFY(StandInClient::signIn(StandInApi::demoStudent()));
        const QString own = api.lastSessionId();
        QCOMPARE(ask(api.origin(), "GET", "/Public/bannerList", {}, own).status, 200);
    }

    // Mia is a student of lesson 9001, not of 9002 (the demo student's): what her session asks of
    // 9002 is refused with 403, whatever the endpoint; the same request for her own lesson is served.
    void sessionReadsOnlyItsOwnLessons_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("endpoint");
        // A QMap of two types known to Qt's meta-type system can be a test column without a
        // declaration of its own.
        QTest::addColumn<Params>("params"); // "{cid}" stands for the lesson asked for
        const Params classInfo {{"cid", "{cid}"}, {"client_local_ts", "1"}};
        QTest::newRow("class-info") << QByteArray("GET") << "/PcClass/classInfo" << classInfo;
        QTest::newRow("class-io") << QByteArray("POST") << "/PcClass/classIo"
                                  << Params {{"cid", "{cid}"}, {"io_type", "0"}, {"is_change", "0"},
                                         {"source", "15"}};
        // The sid is Mia's own, as is the user_id of the chat row, so the lesson is the only thing
        // in these requests that can cause a refusal.
        QTest::newRow("keys") << QByteArray("POST") << "/PcClass/updateSdkSig"
                              << Params {{"class_id", "{cid}"}, {"source", "15"}, {"sid", "10002"}};
        QTest::newRow("teacher-details")
            << QByteArray("GET") << "/PcTeacher/getClassInfo" << Params {{"cid", "{cid}"}};
        QTest::newRow("chat") << QByteArray("POST") << "/Public/saveChatContents"
                              << Params {{"class_id", "{cid}"}, {"content", "hi"}, {"msg_type", "1"},
                                     {"user_id", "10002"}, {"user_type", "2"}};
        QTest::newRow("like") << QByteArray("POST") << "/ClassRecords/clickLike"
                              << Params {{"class_id", "{cid}"}, {"tid", "20001"}};
        QTest::newRow("web-url") << QByteArray("GET") << "/Public/webUrl"
                                 << Params {{"class_id", "{cid}"}, {"source", "16"}, {"type", "1"}};
    }

    void sessionReadsOnlyItsOwnLessons()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, endpoint);
        QFETCH(Params, params);
        StandInApi api;
        QVERIFY(StandInClient::start(api, mia()));
        const QString session = api.lastSessionId();
        // Works on a copy, so the placeholder is still in params for the second request. Values
        // without "{cid}" pass through unchanged.
        auto forLesson = [&](const QString& classId) {
            Params filled = params;
            for (QString& value : filled)
                value.replace("{cid}", classId);
            return filled;
        };
        const Answer other = ask(api.origin(), method, endpoint, forLesson("9002"), session);
        QCOMPARE(other.status, 403);
        QCOMPARE(other.body.value("errorCode").toInt(), 403);
        // Checked over the whole serialized body, so keys would be noticed at any depth, even in
        // an answer that carries the right error code.
        QVERIFY2(
            !QJsonDocument(other.body).toJson().contains("media_key"), "another lesson's keys were sent");
        // The same method and parameters with only the lesson changed must succeed. Otherwise the
        // 403 above could come from a malformed request.
        const Answer own = ask(api.origin(), method, endpoint, forLesson("9001"), session);
        QCOMPARE(own.status, 200);
        QCOMPARE(own.body.value("errorCode").toInt(), 200);
    }

    // The lesson lists of a session hold its own lessons only.
    void lessonListsHoldOnlyOwnLessons()
    {
        StandInApi api;
        QVERIFY(StandInClient::start(api, mia()));
        const QString session = api.lastSessionId();
        QStringList listed;
        for (const StandInApi::Lesson& lesson : api.lessons()) {
            // Rounds down to midnight UTC, which matches the gmt_offset of 0 sent with it. For a
            // begin of 1715702400 the remainder is 57600 and the day is 1715644800.
            const qint64 day = lesson.beginTime - lesson.beginTime % 86400;
            const Answer answer = ask(api.origin(), "GET", "/PcStudents/getBookedClass",
                {{"date", QString::number(day)}, {"gmt_offset", "0"}}, session);
            QCOMPARE(answer.status, 200);
            for (const QJsonValue& row : answer.body.value("data").toArray())
                listed << row.toObject().value("id").toString();
        }
        // Lessons on the same day make the loop fetch the same list more than once. Removing
        // duplicates and sorting gives a result that depends neither on that nor on the order of
        // days.
        listed.removeDuplicates();
        listed.sort();
        QCOMPARE(listed, (QStringList {"8990", "9001"}));
    }

    // Chat lines and awards are stored under the account of the session that sent them, whatever
    // uid the body names.
    void savedUnderTheCallersAccount_data()
    {
        // In each row the body names somebody other than the caller as author, so storing the sent
        // uid would be noticed.
        QTest::addColumn<bool>("teacher"); // the caller: the demo teacher, else Mia
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<Params>("params");
        QTest::addColumn<QString>("uidKey"); // the stored record's member naming its author
        QTest::newRow("chat-names-another-student")
            << false << "/Public/saveChatContents"
            << Params {{"class_id", "9001"}, {"content", "from Mia"}, {"msg_type", "1"}, {"user_id", "10001"},
                   {"user_type", "2"}}
            << "user_id";
        QTest::newRow("chat-names-the-teacher")
            << false << "/Public/saveChatContents"
            << Params {{"class_id", "9001"}, {"content", "from Mia"}, {"msg_type", "1"}, {"user_id", "20001"},
                   {"user_type", "1"}}
            << "user_id";
        QTest::newRow("award-names-a-student-as-giver")
            << true << "/PKV1/Awards/saveAwardRecord"
            << Params {{"award_id", "2"}, {"class_id", "9001"}, {"sid", "10001|"}, {"tid", "10002"}} << "tid";
    }

    void savedUnderTheCallersAccount()
    {
        QFETCH(bool, teacher);
        QFETCH(QString, endpoint);
        QFETCH(Params, params);
        QFETCH(QString, uidKey);
        StandInApi api;
        const StandInApi::Account& account = teacher ? StandInApi::demoTeacher() : mia();
        QVERIFY(StandInClient::start(api, account));
        const QString session = api.lastSessionId();
        const Answer answer = ask(api.origin(), "POST", endpoint, params, session);
        QCOMPARE(answer.status, 200);
        const QList<QJsonObject> saved = teacher ? api.savedAwards() : api.savedChats();
        QCOMPARE(saved.size(), 1);
        // Compared with the signed-in account and not with the request. For the first row the body
        // says 10001 and the record must say 10002.
        QCOMPARE(saved.constFirst().value(uidKey).toString(), account.id);
        // The user type follows the session too: the row that sends "1" along with the teacher's
        // uid must still be stored as "2".
        if (!teacher)
            QCOMPARE(saved.constFirst().value("user_type").toString(), QStringLiteral("2"));
    }

    // Awards come from the lesson's teacher only: a student's session is refused.
    void studentCannotGiveAwards()
    {
        // Mia belongs to lesson 9001 and the request names the teacher's uid as giver, so neither
        // membership nor a missing field explains the refusal; it rests on whose session sends it.
        StandInApi api;
        QVERIFY(StandInClient::start(api, mia()));
        const QString session = api.lastSessionId();
        const Answer answer = ask(api.origin(), "POST", "/PKV1/Awards/saveAwardRecord",
            {{"award_id", "2"}, {"class_id", "9001"}, {"sid", "10002|"}, {"tid", "20001"}}, session);
        QCOMPARE(answer.status, 403);
        QVERIFY(api.savedAwards().isEmpty());
    }

    // The failure switch over HTTP exists only on a stand-in started with its test controls; it
    // needs no session there (a test's own switch).
    void failureSwitchOnlyWithTestControls_data()
    {
        QTest::addColumn<bool>("controls");
        QTest::newRow("without-test-controls") << false;
        QTest::newRow("with-test-controls") << true;
    }

    void failureSwitchOnlyWithTestControls()
    {
        QFETCH(bool, controls);
        StandInApi api;
        api.setTestControls(controls);
        QVERIFY(StandInClient::start(api, StandInApi::demoStudent()));
        const QString session = api.lastSessionId();
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(api.origin() + "/standin/failure"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = network.post(request, "endpoint=/PcClass/classInfo&kind=refuse&code=20009");
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), controls ? 200 : 404);
        delete reply;
        // Looks at the effect and not only at the status: with controls the next request gets the
        // code just set, without them the post must have changed nothing.
        const Answer info = ask(
            api.origin(), "GET", "/PcClass/classInfo", {{"cid", "9001"}, {"client_local_ts", "1"}}, session);
        QCOMPARE(info.body.value("errorCode").toInt(), controls ? 20009 : 200);
    }

private:
    // Passed to the API calls as their receiver. As a member it outlives each request made by a
    // test method.
    QObject m_receiver;
};

// The macro supplies the application object that network replies and event loops need. The moc
// output is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestStandInServer)
#include "test_standinserver.moc"
