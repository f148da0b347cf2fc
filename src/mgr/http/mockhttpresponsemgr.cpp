/*
 * Builds a small set of fixed response bodies once, in init(), and hands out copies by key. The
 * helpers assemble JSON objects, envelope() puts the common outer fields around them and compact()
 * turns the result into text. Times derive from one fixed day and ids from a lesson number, so
 * each run gives the same bodies. The bodies describe one another's data: lesson 1 of the schedule
 * is the class that both class detail bodies return, so ids and times have to be changed together.
 */
#include "mgr/http/mockhttpresponsemgr.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {

// Test data only: a fixed day, a dummy host that never resolves, keys that are plainly not keys.
const int kDay1 = 1767225600; // 2026-01-01 00:00 UTC
// 24 hours later, 2026-01-02 00:00 UTC.
const int kDay2 = kDay1 + 86400;
// 09:00 UTC on the first day, one hour before lesson 1 begins at 10:00.
const int kResponseTime = kDay1 + 9 * 3600;
const char* const kHost = "http://mock.norvale.example";

// The path has to begin with "/", because the host ends without one.
QString mockUrl(const QString& path)
{
    return QLatin1String(kHost) + path;
}

// Many fields carry their number as a JSON string and others as a real number. Wrapping or
// unwrapping a value here changes the type the reader of the response sees.
QString text(int number)
{
    return QString::number(number);
}

// QJsonObject keeps its keys sorted, so the text lists them alphabetically and not in the order
// written in the code.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The data field takes an array for the schedule and an object for the class details, hence the
// QJsonValue parameter.
QJsonObject envelope(const QString& message, const QJsonValue& data)
{
    return QJsonObject {{"errorCode", 200}, {"errorMsg", message}, {"time", kResponseTime}, {"data", data}};
}

// Six resources of a lesson: the PDF, three audio files and two videos (the videos with a voice).
QJsonArray resources(int lesson)
{
    QJsonArray list;
    // The two tables run in step: entry i gives the type and the suffix of the same resource, so
    // both need the same length as the loop.
    const int types[] = {1, 2, 2, 2, 3, 3};
    const char* const suffixes[] = {"pdf", "mp3", "mp3", "mp3", "mp4", "mp4"};
    for (int i = 0; i < 6; ++i) {
        // Lesson 1 gets 101 to 106 and lesson 2 gets 201 to 206, so the ids of different lessons
        // do not meet.
        const int mid = lesson * 100 + i + 1;
        // The md5 text ends in the id padded to six digits, 101 becoming 000101, which keeps the
        // values equally long.
        QJsonObject item {{"mid", mid}, {"name", QStringLiteral("mock resource %1").arg(mid)},
            {"type", types[i]},
            {"path", mockUrl(QStringLiteral("/res/%1.%2").arg(mid).arg(QLatin1String(suffixes[i])))},
            {"md5", QStringLiteral("00000000000000000000000000%1").arg(mid, 6, 10, QLatin1Char('0'))}};
        if (types[i] == 3)
            item.insert("voice", mockUrl(QStringLiteral("/res/%1-voice.mp3").arg(mid)));
        list.append(item);
    }
    return list;
}

// Ids follow from the lesson: lesson 1 is class 7001 in room 8001 with material 601 and students
// 9011 and 9012; lesson 2 has 7002, 8002, 602, 9021 and 9022.
QJsonObject bookedSlot(int lesson, int beginTime)
{
    QJsonArray students;
    for (int s = 1; s <= 2; ++s) {
        students.append(QJsonObject {{"sid", text(9000 + lesson * 10 + s)},
            {"nickname", QStringLiteral("Mock Student %1").arg(s)}, {"like_num", text(s)},
            {"pic", mockUrl(QStringLiteral("/pic/student%1.png").arg(s))}, {"age", text(8 + s)},
            {"grd_level", text(s)}});
    }
    // The value of cls_app_num is fixed text that equals the two students built above; it does not
    // follow the loop by itself.
    return QJsonObject {{"class_id", text(7000 + lesson)}, {"room_id", text(8000 + lesson)},
        {"begin_time", text(beginTime)}, {"class_time", 1500}, {"free_try", "0"}, {"cls_type", "1"},
        {"type", "1"}, {"status", "1"}, {"cls_max_num", "4"}, {"cls_app_num", "2"},
        {"tch_plan_url", mockUrl(QStringLiteral("/plan/%1").arg(lesson))},
        {"material",
            QJsonObject {{"mid", text(600 + lesson)}, {"mainurl", mockUrl("/material/main.pdf")},
                {"backurl", mockUrl("/material/back.pdf")},
                {"tch_mainurl", mockUrl("/material/tch_main.pdf")},
                {"tch_backurl", mockUrl("/material/tch_back.pdf")}, {"pic", mockUrl("/material/cover.png")}}},
        {"teacher", QJsonObject {{"tid", "5001"}, {"nickname", "Mock Teacher"}}}, {"students", students},
        {"resource", resources(lesson)}};
}

// Carries just these two keys, so a reader finds no room, teacher, material or student fields in
// such a slot.
QJsonObject emptySlot(int beginTime)
{
    return QJsonObject {{"class_id", ""}, {"begin_time", text(beginTime)}};
}

QString scheduleBody()
{
    // Half-hour slots from 08:00; the first day books two of its 18 slots, the second has 20 free.
    QJsonArray firstDay;
    for (int i = 0; i < 18; ++i) {
        // Slot 4 begins at 08:00 plus 4 times 30 minutes, which is 10:00, slot 9 at 12:30 and the
        // last one, 17, at 16:30.
        const int begin = kDay1 + 8 * 3600 + i * 1800;
        // Slot 4 is lesson 1. Its 10:00 start is repeated as kDay1 + 10 * 3600 in both class
        // detail bodies, so moving it means changing those as well.
        if (i == 4 || i == 9)
            firstDay.append(bookedSlot(i == 4 ? 1 : 2, begin));
        else
            firstDay.append(emptySlot(begin));
    }
    QJsonArray secondDay;
    for (int i = 0; i < 20; ++i)
        secondDay.append(emptySlot(kDay2 + 8 * 3600 + i * 1800));
    // Each day is labelled with its midnight in UTC, and its slots carry full timestamps, not
    // offsets from that label.
    const QJsonArray days {QJsonObject {{"timestamp", kDay1}, {"data", firstDay}},
        QJsonObject {{"timestamp", kDay2}, {"data", secondDay}}};
    return compact(envelope(QStringLiteral("Get data succeed"), days));
}

// Details of lesson 1 under the key names of this endpoint: the student's number is "id" here and
// "sid" in the schedule, with the same values 9011 and 9012.
QString teacherClassInfoBody()
{
    QJsonArray students;
    for (int s = 1; s <= 2; ++s) {
        students.append(
            QJsonObject {{"id", text(9010 + s)}, {"nickname", QStringLiteral("Mock Student %1").arg(s)},
                {"email", QStringLiteral("student%1@mock.norvale.example").arg(s)}, {"gender", text(s % 2)},
                {"age", text(8 + s)}, {"avatar", mockUrl(QStringLiteral("/pic/student%1.png").arg(s))},
                {"grd_level", text(s)}, {"txid", text(19010 + s)}});
    }
    // begin_time is a number in this body but a string in classInfoBody(). The counts 1, 3 and 2
    // match the one pdf, three mp3 and two mp4 entries that resources(1) produces.
    const QJsonObject data {{"id", "7001"}, {"begin_time", kDay1 + 10 * 3600}, {"class_time", 1500},
        {"status", 1}, {"use_tool", 1}, {"free_try", "0"},
        {"teacher",
            QJsonObject {{"id", "5001"}, {"nickname", "Mock Teacher"},
                {"email", "teacher@mock.norvale.example"}, {"skype", "mock.skype"}, {"qq", "10000"},
                {"avatar", mockUrl("/pic/teacher.png")}, {"tx_identifier", "15001"}}},
        {"material",
            QJsonObject {{"id", "601"}, {"cid", "7001"}, {"course_name", "Mock course"},
                {"course_ename", "Mock course"}, {"stype", "1"}, {"pdf", mockUrl("/material/main.pdf")},
                {"stu_back_pdf", mockUrl("/material/back.pdf")},
                {"pdf_tch", mockUrl("/material/tch_main.pdf")},
                {"tea_back_pdf", mockUrl("/material/tch_back.pdf")}, {"stype_cname", "Mock type"},
                {"stype_ename", "Mock type"}, {"cname", "Mock lesson"}, {"ename", "Mock lesson"},
                {"md5", "00000000000000000000000000000601"}, {"pic", mockUrl("/material/cover.png")},
                {"count_pdf", 1}, {"count_voice", 3}, {"count_video", 2}}},
        {"student", students}, {"resource", resources(1)}};
    return compact(envelope(QStringLiteral("Get course info success"), data));
}

// The same lesson 1 in the shape of the other endpoint: voices and videos are lists inside the
// material, and the body has an extra agorainfo block.
QString classInfoBody()
{
    QJsonArray voices;
    // Ids run from 301 to 303 and the md5 text ends in the same digits, which holds while v has
    // one digit.
    for (int v = 1; v <= 3; ++v) {
        voices.append(
            QJsonObject {{"id", text(300 + v)}, {"voice", mockUrl(QStringLiteral("/voice/%1.mp3").arg(v))},
                {"sort", text(v)}, {"voice_md5", QStringLiteral("0000000000000000000000000000030%1").arg(v)},
                {"name", QStringLiteral("Mock voice %1").arg(v)}});
    }
    QJsonArray videos;
    for (int v = 1; v <= 2; ++v) {
        videos.append(
            QJsonObject {{"id", text(400 + v)}, {"video", mockUrl(QStringLiteral("/video/%1.mp4").arg(v))},
                {"voice", mockUrl(QStringLiteral("/video/%1-voice.mp3").arg(v))},
                {"pic", mockUrl(QStringLiteral("/video/%1.png").arg(v))},
                {"name", QStringLiteral("Mock video %1").arg(v)}});
    }
    QJsonArray students;
    for (int s = 1; s <= 2; ++s) {
        students.append(
            QJsonObject {{"sid", text(9010 + s)}, {"nickname", QStringLiteral("Mock Student %1").arg(s)},
                {"like_num", text(s)}, {"pic", mockUrl(QStringLiteral("/pic/student%1.png").arg(s))},
                {"age", text(8 + s)}, {"grd_level", text(s)}, {"txid", text(19010 + s)}});
    }
    // Some addresses appear twice under different keys: pdf equals mainurl and pdf_tch equals
    // tch_mainurl. Class, room, material and teacher ids repeat those of the first booked slot.
    const QJsonObject data {{"class_id", "7001"}, {"room_id", "8001"},
        {"begin_time", text(kDay1 + 10 * 3600)}, {"class_time", 1500}, {"free_try", "0"}, {"cls_type", "1"},
        {"type", "1"}, {"status", "1"}, {"cls_max_num", "4"}, {"cls_app_num", "2"},
        {"tch_plan_url", mockUrl("/plan/1")},
        {"material",
            QJsonObject {{"mid", "601"}, {"pdf", mockUrl("/material/main.pdf")},
                {"md5", "00000000000000000000000000000601"}, {"pdf_tch", mockUrl("/material/tch_main.pdf")},
                {"tch_md5", "00000000000000000000000000000602"}, {"pic", mockUrl("/material/cover.png")},
                {"mainurl", mockUrl("/material/main.pdf")}, {"backurl", mockUrl("/material/back.pdf")},
                {"tch_mainurl", mockUrl("/material/tch_main.pdf")},
                {"tch_backurl", mockUrl("/material/tch_back.pdf")}, {"voices", voices}, {"videos", videos}}},
        {"teacher",
            QJsonObject {{"tid", "5001"}, {"nickname", "Mock Teacher"}, {"pic", mockUrl("/pic/teacher.png")},
                {"txid", "15001"}}},
        {"students", students},
        {"agorainfo",
            QJsonObject {{"sig_key", "mock-sig-key-not-real"}, {"media_key", "mock-media-key-not-real"},
                {"record_key", "mock-record-key-not-real"}, {"expired_time", 3600}}}};
    return compact(envelope(QStringLiteral("Get data succeed"), data));
}

} // namespace

void MockHttpResponseMgr::init()
{
    m_responses.clear();
    // This body is plain text, not JSON, so a caller that parses it meets a parse error instead of
    // an envelope.
    m_responses.insert(QStringLiteral("teacher.login"),
        MockHttpResponse {0, QStringLiteral("Error Message:Redis Error<br>Error Code:102")});
    m_responses.insert(QStringLiteral("teacher.schedule"), MockHttpResponse {0, scheduleBody()});
    // The next two keys differ only by "get" but return differently shaped bodies, so they cannot
    // stand in for each other.
    m_responses.insert(QStringLiteral("teacher.getclassinfo"), MockHttpResponse {0, teacherClassInfoBody()});
    m_responses.insert(QStringLiteral("teacher.classinfo"), MockHttpResponse {0, classInfoBody()});
    qInfo("mock responses ready: %d", static_cast<int>(m_responses.size()));
}

// value() does not add the key it is asked for, so lookups leave the table unchanged. Before
// init() each key counts as unknown.
MockHttpResponse MockHttpResponseMgr::getResponse(const QString& key) const
{
    return m_responses.value(key);
}
