// Canned API responses: the four bodies and their shapes, and the mock handle's delivery.
#include "biz/httpapi/baseapis.h"
#include "mgr/http/mockentitynetworkreplyholder.h"
#include "mgr/http/mockhttpresponsemgr.h"
#include "support/replyrecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Text that is not JSON and JSON whose root is an array both come back as an empty object, so a
// caller sees a bad body as missing keys or zero values, not as an error. loginBodyIsPlainText()
// relies on this to show that its body holds no JSON object.
QJsonObject parse(const QString& body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// Tests presence only: a key with a null or wrongly typed value passes, and so do extra keys. The
// first missing key is named in a warning, because the QVERIFY around the call reports just its
// own expression.
bool hasKeys(const QJsonObject& object, const QStringList& keys)
{
    for (const QString& key : keys) {
        if (!object.contains(key)) {
            qWarning("missing key %s", qUtf8Printable(key));
            return false;
        }
    }
    return true;
}

// QVERIFY and QCOMPARE return from the function they stand in, so a failure here leaves this
// helper while the calling test runs on, already marked as failed.
void checkResources(const QJsonArray& resources)
{
    QCOMPARE(resources.size(), 6);
    for (const QJsonValue& value : resources) {
        const QJsonObject resource = value.toObject();
        QVERIFY(hasKeys(resource, {"mid", "name", "type", "path", "md5"}));
        QVERIFY(resource.value("mid").isDouble());
        // toInt() gives 0 for a value that is not a number, which falls below the range and fails
        // the next check.
        const int type = resource.value("type").toInt();
        QVERIFY(type >= 1 && type <= 3);
        // Holds in both directions: a type 3 resource without "voice" fails, and so does a type 1
        // or 2 resource that has it.
        QCOMPARE(resource.contains("voice"), type == 3);
    }
}

} // namespace

class TestHttpMock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchIsOffByDefault();
    void loginBodyIsPlainText();
    void scheduleShape();
    void teacherClassInfoShape();
    void classInfoShape();
    void mockHandleDeliversOnlySuccessOnNextPass_data();
    void mockHandleDeliversOnlySuccessOnNextPass();
};

void TestHttpMock::initTestCase()
{
    // QtTest runs this once before the first test, so the getResponse() calls below come after
    // init() on the same instance.
    MockHttpResponseMgr::instance()->init();
}

// The tests below do not need this switch: they take their bodies straight from the response
// manager.
void TestHttpMock::switchIsOffByDefault()
{
    BaseApis::reloadConfiguration();
    QCOMPARE(BaseApis::isMockHttpEnabled(), false);
}

void TestHttpMock::loginBodyIsPlainText()
{
    const MockHttpResponse login = MockHttpResponseMgr::instance()->getResponse("teacher.login");
    QCOMPARE(login.delay, 0);
    QCOMPARE(login.body, QStringLiteral("Error Message:Redis Error<br>Error Code:102"));
    QVERIFY(parse(login.body).isEmpty());
}

void TestHttpMock::scheduleShape()
{
    const QJsonObject root = parse(MockHttpResponseMgr::instance()->getResponse("teacher.schedule").body);
    // A body that failed to parse shows up here, as 0 against 200.
    QCOMPARE(root.value("errorCode").toInt(), 200);
    QCOMPARE(root.value("errorMsg").toString(), QStringLiteral("Get data succeed"));
    QVERIFY(root.value("time").isDouble());
    const QJsonArray days = root.value("data").toArray();
    QCOMPARE(days.size(), 2);
    const QJsonArray first = days.at(0).toObject().value("data").toArray();
    const QJsonArray second = days.at(1).toObject().value("data").toArray();
    QVERIFY(days.at(0).toObject().value("timestamp").isDouble());
    QCOMPARE(first.size(), 18);
    QCOMPARE(second.size(), 20);
    int booked = 0;
    for (const QJsonValue& value : first) {
        const QJsonObject slot = value.toObject();
        QVERIFY(slot.value("begin_time").isString());
        // A slot is free when its class_id is empty or absent, since toString() gives an empty
        // text for both. A free slot has exactly two keys, one of them the begin_time checked
        // above, so stray booking fields in it fail.
        if (slot.value("class_id").toString().isEmpty()) {
            QCOMPARE(slot.keys().size(), 2);
            continue;
        }
        // Counted because the checks below run only for booked slots: a day of 18 free slots would
        // otherwise pass without testing any of them.
        ++booked;
        QVERIFY(hasKeys(slot,
            {"class_id", "room_id", "begin_time", "class_time", "free_try", "cls_type", "type", "status",
                "cls_max_num", "cls_app_num", "tch_plan_url", "material", "teacher", "students",
                "resource"}));
        QVERIFY(slot.value("class_time").isDouble());
        QVERIFY(hasKeys(slot.value("material").toObject(),
            {"mid", "mainurl", "backurl", "tch_mainurl", "tch_backurl", "pic"}));
        QVERIFY(hasKeys(slot.value("teacher").toObject(), {"tid", "nickname"}));
        const QJsonArray students = slot.value("students").toArray();
        QCOMPARE(students.size(), 2);
        for (const QJsonValue& student : students)
            QVERIFY(hasKeys(student.toObject(), {"sid", "nickname", "like_num", "pic", "age", "grd_level"}));
        checkResources(slot.value("resource").toArray());
    }
    // With 18 slots on the first day, two booked ones leave 16 free; the second day has no booking
    // among its 20.
    QCOMPARE(booked, 2);
    for (const QJsonValue& value : second)
        QVERIFY(value.toObject().value("class_id").toString().isEmpty());
}

void TestHttpMock::teacherClassInfoShape()
{
    const QJsonObject root = parse(MockHttpResponseMgr::instance()->getResponse("teacher.getclassinfo").body);
    QCOMPARE(root.value("errorCode").toInt(), 200);
    QCOMPARE(root.value("errorMsg").toString(), QStringLiteral("Get course info success"));
    const QJsonObject data = root.value("data").toObject();
    QVERIFY(hasKeys(data,
        {"id", "begin_time", "class_time", "status", "use_tool", "free_try", "teacher", "material", "student",
            "resource"}));
    // hasKeys() does not look at types, so a number sent as text, such as "1", is caught only
    // here. The key is passed as the failure message, since the four passes share one line.
    for (const char* number : {"begin_time", "class_time", "status", "use_tool"})
        QVERIFY2(data.value(number).isDouble(), number);
    QVERIFY(hasKeys(data.value("teacher").toObject(),
        {"id", "nickname", "email", "skype", "qq", "avatar", "tx_identifier"}));
    const QJsonObject material = data.value("material").toObject();
    QVERIFY(hasKeys(material,
        {"id", "cid", "course_name", "course_ename", "stype", "pdf", "stu_back_pdf", "pdf_tch",
            "tea_back_pdf", "stype_cname", "stype_ename", "cname", "ename", "md5", "pic", "count_pdf",
            "count_voice", "count_video"}));
    QVERIFY(material.value("count_video").isDouble());
    const QJsonArray students = data.value("student").toArray();
    QCOMPARE(students.size(), 2);
    for (const QJsonValue& student : students)
        QVERIFY(hasKeys(
            student.toObject(), {"id", "nickname", "email", "gender", "age", "avatar", "grd_level", "txid"}));
    checkResources(data.value("resource").toArray());
}

void TestHttpMock::classInfoShape()
{
    const QJsonObject root = parse(MockHttpResponseMgr::instance()->getResponse("teacher.classinfo").body);
    QCOMPARE(root.value("errorCode").toInt(), 200);
    const QJsonObject data = root.value("data").toObject();
    QVERIFY(hasKeys(data,
        {"class_id", "room_id", "begin_time", "class_time", "free_try", "cls_type", "type", "status",
            "cls_max_num", "cls_app_num", "tch_plan_url", "material", "teacher", "students", "agorainfo"}));
    const QJsonObject material = data.value("material").toObject();
    QVERIFY(hasKeys(material,
        {"mid", "pdf", "md5", "pdf_tch", "tch_md5", "pic", "mainurl", "backurl", "tch_mainurl", "tch_backurl",
            "voices", "videos"}));
    // The size is compared before the loop because a loop over an empty array checks nothing and
    // would pass. The videos below follow the same order.
    QCOMPARE(material.value("voices").toArray().size(), 3);
    for (const QJsonValue& voice : material.value("voices").toArray())
        QVERIFY(hasKeys(voice.toObject(), {"id", "voice", "sort", "voice_md5", "name"}));
    QCOMPARE(material.value("videos").toArray().size(), 2);
    for (const QJsonValue& video : material.value("videos").toArray())
        QVERIFY(hasKeys(video.toObject(), {"id", "video", "voice", "pic", "name"}));
    QVERIFY(hasKeys(data.value("teacher").toObject(), {"tid", "nickname", "pic", "txid"}));
    QCOMPARE(data.value("students").toArray().size(), 2);
    for (const QJsonValue& student : data.value("students").toArray())
        QVERIFY(
            hasKeys(student.toObject(), {"sid", "nickname", "like_num", "pic", "age", "grd_level", "txid"}));
    const QJsonObject agora = data.value("agorainfo").toObject();
    QVERIFY(hasKeys(agora, {"sig_key", "media_key", "record_key", "expired_time"}));
    // toInt() does not convert text, so "3600" in quotes would read as 0 and fail.
    QCOMPARE(agora.value("expired_time").toInt(), 3600);
}

void TestHttpMock::mockHandleDeliversOnlySuccessOnNextPass_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("classinfo") << "teacher.classinfo";
    QTest::newRow("login-text") << "teacher.login";
    // A key without a canned response still has to end in a success, with an empty body, and not
    // in an error or in silence.
    QTest::newRow("unknown-key") << "no.such.key";
}

void TestHttpMock::mockHandleDeliversOnlySuccessOnNextPass()
{
    QFETCH(QString, key);
    QObject receiver;
    const MockHttpResponse response = MockHttpResponseMgr::instance()->getResponse(key);
    // Not deleted here: the receiver is its parent, as the next line checks, and takes along a
    // holder that still lives when the test ends. The recorder is declared later and so is
    // destroyed before the receiver.
    auto* holder = new MockEntityNetworkReplyHolder(&receiver, response);
    QCOMPARE(holder->parent(), &receiver);
    ReplyRecorder recorder(holder);
    // The recorder is attached only after the holder is built, so a delivery from inside the
    // constructor would be lost. Nothing may arrive until the event loop runs, which first happens
    // in the wait below.
    QVERIFY(recorder.events.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 1, 2000);
    // The wait above stops at the first event. These 50 ms give a second one, such as an error or
    // a repeated success, time to arrive and spoil the exact comparison of the joined events.
    QTest::qWait(50);
    QCOMPARE(recorder.joined(), QStringLiteral("success"));
    QCOMPARE(recorder.bodies.value(0), response.body);
    if (key == "no.such.key")
        QVERIFY(response.body.isEmpty());
}

QTEST_MAIN(TestHttpMock)
#include "test_httpmock.moc"
