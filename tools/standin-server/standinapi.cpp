/*
 * Answers a client's API calls from tables kept in memory. The HTTP server hands requests to
 * dispatch, which sorts them into API endpoints, stored files, failure switches and web pages. An
 * API call then goes through answerEndpoint, which records it, checks method and session, applies
 * a failure setting and otherwise runs the handler that addEndpoints put in m_endpoints. login
 * ties a random session id to an account in m_sessions, and later calls find that account again
 * through the PHPSESSID cookie. Handlers read parameters with the helpers below and build JSON
 * from the seeded accounts, lessons, notices and files, with links made from the server's origin
 * at the time of the call.
 */
#include "standin-server/standinapi.h"

#include "standin-server/brokeraccess.h"
#include "standin-server/standinfiles.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUrl>

namespace {

// The result has two hex digits for each random byte, so randomHex(16) gives 32 characters.
QString randomHex(int bytes)
{
    // The loop overwrites all the bytes before they are read, so the buffer can start
    // uninitialised. The upper bound of bounded(256) is exclusive, which gives 0 to 255.
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// The digest is 32 lower-case hex digits. login compares it with the client's text as it stands,
// so the case matters.
QString md5Text(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The HTTP status is 200 whatever errorCode says, so a client has to read errorCode to notice a
// refusal. refuseWithStatus is the variant that changes the status too.
ScriptedResponse envelope(int errorCode, const QString& errorMsg, const QJsonValue& data = QJsonObject())
{
    QJsonObject body {{"errorCode", errorCode}, {"errorMsg", errorMsg}, {"data", data}};
    body.insert("time", QDateTime::currentSecsSinceEpoch());
    return ScriptedResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Without an argument data is an empty object, while refuse sends null there.
ScriptedResponse ok(const QJsonValue& data = QJsonObject())
{
    return envelope(200, QStringLiteral("success"), data);
}

// An ordinary refusal travels with HTTP status 200; only the errorCode in the body tells it from a
// success.
ScriptedResponse refuse(int code, const QString& message)
{
    return envelope(code, message, QJsonValue());
}

// A refusal with an HTTP status of its own, the status also as errorCode.
ScriptedResponse refuseWithStatus(int status, const QString& message)
{
    ScriptedResponse response = envelope(status, message, QJsonValue());
    response.status = status;
    return response;
}

// What a caller without a session may ask for: the logins, and the line test the login window runs.
bool opensWithoutSession(const QString& endpoint)
{
    // Names are compared without the "/NV1" prefix, which dispatch has cut off. An endpoint not
    // listed here reaches its handler only with a valid session, and handlers rely on that when
    // they use caller(r) without a null check. Adding a name here means its handler must cope with
    // a null caller.
    return endpoint == QLatin1String("/PcStudents/login") || endpoint == QLatin1String("/PcTeacher/login")
        || endpoint == QLatin1String("/Public/test");
}

// A request parameter from the query, the form body or a multipart text part.
bool findParam(const RecordedRequest& request, const QString& key, QString* value)
{
    // The query wins over the form body and the form body over multipart parts; within one source
    // the first match counts. A key with an empty value is found too.
    for (const auto& item : request.queryItems) {
        if (item.first == key) {
            *value = item.second;
            return true;
        }
    }
    for (const auto& item : request.formItems) {
        if (item.first == key) {
            *value = item.second;
            return true;
        }
    }
    // Parts with a file name are left to filePart, so the bytes of an upload are not taken for a
    // text value.
    for (const RecordedPart& part : request.parts) {
        if (part.name == key && part.fileName.isEmpty()) {
            *value = QString::fromUtf8(part.body);
            return true;
        }
    }
    return false;
}

// An absent parameter and an empty one both come back as an empty string. Use findParam or
// missingParam where the difference matters.
QString param(const RecordedRequest& request, const QString& key)
{
    QString value;
    findParam(request, key, &value);
    return value;
}

// The counterpart of the multipart rule in findParam: a part counts as a file only when it has a
// file name. The pointer refers into request.parts and lasts no longer than the request.
const RecordedPart* filePart(const RecordedRequest& request, const QString& name)
{
    for (const RecordedPart& part : request.parts) {
        if (part.name == name && !part.fileName.isEmpty())
            return &part;
    }
    return nullptr;
}

// A refusal naming the first missing parameter, or none.
bool missingParam(const RecordedRequest& request, const QStringList& keys, ScriptedResponse* response)
{
    // Only presence is checked, so "cid=" passes and the handler has to reject the empty value
    // itself. The response is written only when a key is absent.
    for (const QString& key : keys) {
        QString value;
        if (!findParam(request, key, &value)) {
            *response = refuse(StandInApi::kBadRequest, QStringLiteral("missing parameter %1").arg(key));
            return true;
        }
    }
    return false;
}

// Takes a signed 64-bit decimal: "-480" passes, while "", "1.5" and a value too large for 64 bits
// do not.
bool isNumber(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok, 10);
    return ok;
}

// Some answers carry numbers as JSON strings and others as plain JSON numbers. This serves the
// first kind, as for begin_time in classInfo; teacherScheduleRow sends the same time as a number.
QString text(qint64 number)
{
    return QString::number(number);
}

} // namespace

// The third value is the id that lessons and sessions refer to, the last one the teacher flag.
// seed copies the account into m_accounts, where login looks it up.
const StandInApi::Account& StandInApi::demoStudent()
{
    static const Account account {
        "13800000001", "norvale-demo", "10001", "Demo Student", "student@norvale.test", "13800000001", false};
    return account;
}

// The builders of lesson answers take the teacher's details from here and not from the lesson, so
// this one account appears as the teacher of every lesson.
const StandInApi::Account& StandInApi::demoTeacher()
{
    static const Account account {
        "13900000002", "norvale-teach", "20001", "Ms Lane", "teacher@norvale.test", "13900000002", true};
    return account;
}

// /Supervise/hasPermissionSupervise compares the request's "token" with this text.
QString StandInApi::supervisionToken()
{
    return QStringLiteral("standin-supervise-token");
}

StandInApi::StandInApi(const QDateTime& now, QObject* parent)
    : QObject(parent)
    , m_server(new LocalHttpServer(this))
{
    // No route is set on the server here, so requests reach dispatch through the fallback.
    m_server->setFallback([this](const RecordedRequest& request) { return dispatch(request); });
    // A fresh secret for each object makes the media credentials differ from run to run.
    // setMediaSecret replaces it when a media server has to know the same credentials. The HMAC
    // key is the hex text itself, 64 characters, not the 32 raw bytes.
    m_mediaSecret = randomHex(32).toLatin1();
    seed(now);
    addEndpoints();
}

// Defined in this file because destroying the object behind m_brokerAdmin needs the complete type
// from brokeraccess.h.
StandInApi::~StandInApi() = default;

bool StandInApi::start()
{
    if (!m_server->start())
        return false;
    return true;
}

QString StandInApi::origin() const
{
    return m_server->origin();
}

// The entry is made on first use and its delayMs is left alone, so a failure and a delay can be
// set for one endpoint in either order. A negative times lasts until it is changed or cleared, 0
// means the failure no longer applies, and a positive value is counted down by answerEndpoint.
void StandInApi::setFailure(
    const QString& endpoint, Failure failure, int code, const QString& message, int times)
{
    FailureSetting& setting = m_failures[endpoint];
    setting.failure = failure;
    setting.code = code;
    setting.message = message;
    setting.times = times;
}

// The delay stays until it is set again or cleared; the countdown of times does not end it. It
// slows down normal answers as well as failures.
void StandInApi::setDelay(const QString& endpoint, int milliseconds)
{
    m_failures[endpoint].delayMs = milliseconds;
}

// Failures and delays share one map, so this ends both.
void StandInApi::clearFailures()
{
    m_failures.clear();
}

// Calls come back oldest first. Refused calls are among them, because answerEndpoint records a
// call before it checks anything. The endpoint is given without "/NV1" or a base such as "/new".
QList<StandInApi::Call> StandInApi::callsTo(const QString& endpoint) const
{
    QList<Call> found;
    for (const Call& call : m_calls) {
        if (call.endpoint == endpoint)
            found.append(call);
    }
    return found;
}

// Searches from the newest call backwards; without a match the result is a default Call.
StandInApi::Call StandInApi::lastCallTo(const QString& endpoint) const
{
    for (auto it = m_calls.crbegin(); it != m_calls.crend(); ++it) {
        if (it->endpoint == endpoint)
            return *it;
    }
    return Call();
}

// Sorting by path gives callers a fixed order that does not depend on how the map is arranged.
QList<QPair<QByteArray, QString>> StandInApi::endpoints() const
{
    QList<QPair<QByteArray, QString>> list;
    for (auto it = m_endpoints.cbegin(); it != m_endpoints.cend(); ++it)
        list.append({it.value().method, it.key()});
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return list;
}

// An unknown path gives an empty array and no error, so an MD5 made from it would be that of empty
// content.
QByteArray StandInApi::fileAt(const QString& path) const
{
    return m_files.value(path).first;
}

// A second file under the same path replaces the first. serveFile sends contentType back as the
// type of the answer.
void StandInApi::addFile(const QString& path, const QByteArray& content, const QByteArray& contentType)
{
    m_files.insert(path, {content, contentType});
}

QString StandInApi::fileUrl(const QString& path) const
{
    return origin() + path;
}

// The notice is taken by value, so the stored one keeps its placeholder and the link follows the
// origin at each call.
QJsonObject StandInApi::servedNotice(QJsonObject notice) const
{
    notice.insert("content", notice.value("content").toString().replace(QLatin1String("{origin}"), origin()));
    return notice;
}

// Fills the accounts, lessons, files and notices that the handlers answer from. Lessons and
// accounts come first, because the loops that make courseware, media and avatars run over them.
void StandInApi::seed(const QDateTime& now)
{
    // The third account gives the demo student a classmate in the lessons that use `both` below.
    m_accounts = {demoStudent(), demoTeacher(),
        Account {"13800000003", "norvale-mia", "10002", "Mia", "mia@norvale.test", "13800000003", false}};

    // Lesson times are whole minutes; "today" is the local day of `now`.
    const qint64 nowMinute = now.toSecsSinceEpoch() / 60 * 60;
    const qint64 day = 24 * 3600;
    const QStringList both {demoStudent().id, QStringLiteral("10002")};
    const QStringList alone {demoStudent().id};
    // Lesson 9001 began 5 minutes ago and lasts 45, so it ends in 40 minutes, just when 9002
    // begins; that is why it names 9002 as its next lesson. The two lessons in the past have
    // status "3", which classInfo reports as commented. checkChangeClass refuses for a lesson
    // whose next id is empty.
    m_lessons = {
        {"9001", nowMinute - 5 * 60, 45, "1", "Kids English 2", "Unit 3: At the Zoo", 4, "9002", both},
        {"9002", nowMinute + 40 * 60, 45, "1", "Kids English 2", "Unit 4: On the Farm", 3, QString(), alone},
        {"9010", nowMinute + 2 * day, 45, "1", "Kids English 2", "Unit 5: Colours", 3, QString(), alone},
        {"8995", nowMinute - 3 * day, 45, "3", "Kids English 2", "Unit 2: My Family", 3, QString(), alone},
        {"8990", nowMinute - 9 * day, 45, "3", "Kids English 2", "Unit 1: Hello", 3, QString(), both},
    };

    // Fetched once before the loop, so the lessons share the same song and video.
    const StandInFiles::LessonMedia media = StandInFiles::lessonMedia();
    for (const Lesson& lesson : qAsConst(m_lessons)) {
        // The same bytes go under the main and the backup path, so the one MD5 sent in the
        // material holds for whichever the client downloads.
        const QByteArray pdf = StandInFiles::coursewarePdf(lesson.unitName, lesson.pages);
        addFile("/files/courseware/" + lesson.id + ".pdf", pdf, "application/pdf");
        addFile("/files/courseware/back/" + lesson.id + ".pdf", pdf, "application/pdf");
        // The teacher's copy has a different title and so an MD5 of its own, sent as tch_md5 in
        // classInfo.
        addFile("/files/courseware/" + lesson.id + "_tch.pdf",
            StandInFiles::coursewarePdf(lesson.unitName + " (teacher)", lesson.pages), "application/pdf");
        // The 1500 here and the "1.500" seconds on the next line belong together; change both or
        // neither. An entry in m_mediaSeconds is also what lets serveFile answer "?avinfo" for a
        // path.
        addFile("/files/media/" + lesson.id + "_1.wav", StandInFiles::toneWav(1500, 440), "audio/wav");
        m_mediaSeconds.insert("/files/media/" + lesson.id + "_1.wav", QStringLiteral("1.500"));
        addFile("/files/media/" + lesson.id + "_2.ogg", media.song, "audio/ogg");
        m_mediaSeconds.insert("/files/media/" + lesson.id + "_2.ogg", media.songSeconds);
        addFile("/files/media/" + lesson.id + "_1.webm", media.video, "video/webm");
        m_mediaSeconds.insert("/files/media/" + lesson.id + "_1.webm", media.videoSeconds);
        addFile("/files/pic/" + lesson.id + ".png",
            StandInFiles::coverPng(QColor(96, 165, 230), QColor(52, 110, 190), 260, 171), "image/png");
    }
    // The answers link to an avatar for every account they show, so each one needs a file;
    // addStudent does the same for accounts added later.
    for (const Account& account : qAsConst(m_accounts)) {
        addFile("/files/avatar/" + account.id + ".png",
            StandInFiles::avatarPng(account.teacher ? QColor(230, 150, 90) : QColor(90, 190, 140), 128),
            "image/png");
    }
    // Banners as wide as the lobby's strip (844 x 105), at twice its resolution.
    addFile("/files/banner/1.png",
        StandInFiles::bannerPng(QColor(250, 176, 92), QColor(234, 104, 142), 1688, 210), "image/png");
    addFile("/files/banner/2.png",
        StandInFiles::bannerPng(QColor(85, 170, 245), QColor(120, 210, 190), 1688, 210), "image/png");

    const qint64 nowSeconds = now.toSecsSinceEpoch();
    // One unread notice in rich text with a link ("{origin}" becomes the stand-in's origin when it is
    // served), one read notice in plain text.
    m_notices = {
        QJsonObject {{"id", "501"}, {"title", QStringLiteral("欢迎来到 Norvale 在线课堂")},
            {"content",
                QStringLiteral("<p>亲爱的同学，本周的课程已为你预约好。</p><p>上课前请先检查耳机和摄像头，"
                               "<a href=\"{origin}/web/notice/501\">点此查看上课须知</a>。祝学习愉快！</p>")},
            {"create_time", text(nowSeconds - day)}, {"begin_time", text(nowSeconds - day)}, {"status", "0"}},
        QJsonObject {{"id", "502"}, {"title", QStringLiteral("假期课表安排")},
            {"content", QStringLiteral("假期期间课程照常进行，如需调整请提前联系班主任。")},
            {"create_time", text(nowSeconds - 5 * day)}, {"begin_time", text(nowSeconds - 5 * day)},
            {"status", "1"}},
    };
}

// Both checks run before anything is changed, so a refused student leaves no trace. The id and the
// user name must be new among teachers too, and one unknown lesson id refuses the whole call.
bool StandInApi::addStudent(const Account& student, const QStringList& lessonIds)
{
    for (const Account& known : qAsConst(m_accounts)) {
        if (known.id == student.id || known.username == student.username)
            return false;
    }
    for (const QString& id : lessonIds) {
        if (!lesson(id))
            return false;
    }
    m_accounts.append(student);
    // The flag is forced to false, so an account passed in as a teacher still becomes a student.
    m_accounts.last().teacher = false;
    // The loop runs over the lessons and not over lessonIds, so an id given twice adds the student
    // once. An empty list gives a student without lessons.
    for (Lesson& candidate : m_lessons) {
        if (lessonIds.contains(candidate.id))
            candidate.studentIds.append(student.id);
    }
    addFile("/files/avatar/" + student.id + ".png", StandInFiles::avatarPng(QColor(90, 190, 140), 128),
        "image/png");
    return true;
}

// The pointer refers into m_lessons and is null for an unknown id. Use it at once and do not store
// it.
const StandInApi::Lesson* StandInApi::lesson(const QString& id) const
{
    for (const Lesson& candidate : m_lessons) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

// The pointer refers into m_accounts, which addStudent appends to, so it must not be kept across
// that call. An unknown id gives null.
const StandInApi::Account* StandInApi::account(const QString& id) const
{
    for (const Account& candidate : m_accounts) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

// Follows the cookie to the session and the session to the account; null when any step finds
// nothing. A new login adds a session and leaves earlier ones in place, so one account can be
// signed in several times.
const StandInApi::Account* StandInApi::caller(const RecordedRequest& request) const
{
    const QString session = request.cookies().value(QStringLiteral("PHPSESSID"));
    if (session.isEmpty())
        return nullptr;
    const auto found = m_sessions.constFind(session);
    return found == m_sessions.cend() ? nullptr : account(found.value());
}

// A teacher belongs to a lesson through teacherId, a student through studentIds; the teacher flag
// decides which is looked at.
bool StandInApi::isMember(const Lesson& lesson, const Account& account)
{
    return account.teacher ? lesson.teacherId == account.id : lesson.studentIds.contains(account.id);
}

// Gives the lesson named by parameter `key` if the caller belongs to it, else null with *refusal
// filled in. A nonzero unknownCode answers an unknown class with that code and HTTP status 200.
// With 0 an unknown class gets the same answer as a class the caller does not belong to. A
// non-null result also proves that caller(request) is not null.
const StandInApi::Lesson* StandInApi::callersLesson(
    const RecordedRequest& request, const QString& key, int unknownCode, ScriptedResponse* refusal) const
{
    const Lesson* found = lesson(param(request, key));
    const Account* who = caller(request);
    if (!found && unknownCode != 0) {
        *refusal = refuse(unknownCode, QStringLiteral("Class not found"));
        return nullptr;
    }
    if (!found || !who || !isMember(*found, *who)) {
        *refusal = refuseWithStatus(kNotAMember, QStringLiteral("Not a member of this class"));
        return nullptr;
    }
    return found;
}

// Without a request only the shared dummy keys come out and media_key stays empty. The generation
// is part of the text, so once updateSdkSig has raised it the record key is a new one: for class
// 9001 and generation 2 it ends in "9001-2".
QJsonObject StandInApi::agoraKeys(const QString& classId, const RecordedRequest* request) const
{
    const QString generation = QString::number(m_keyGeneration);
    QString sigKey = "dummy-sig-key-" + classId + "-" + generation;
    if (m_brokerAdmin && request) {
        // The signalling key is the account's own, issued with its login: never one a lesson shares.
        const QByteArray cookies = request->header("Cookie");
        // Cookies in one header are separated by "; ", so each piece has to be trimmed before its
        // name is compared. mid(10) skips the ten characters of "PHPSESSID=". A session without a
        // registered key yields an empty sig_key, not the dummy one.
        for (const QByteArray& cookie : cookies.split(';')) {
            const QByteArray trimmed = cookie.trimmed();
            if (trimmed.startsWith("PHPSESSID="))
                sigKey = m_signallingKeys.value(QString::fromLatin1(trimmed.mid(10)));
        }
    }
    // The media key is the member's own credential for this lesson's media rooms; none without a
    // session.
    QString mediaKey;
    // The credential is handed out only when the lesson's own list contains it. An unknown class
    // has an empty list, so a stranger and a wrong class id both end with an empty media_key.
    const Account* member = request ? caller(*request) : nullptr;
    if (member && mediaCredentials(classId).contains(mediaCredential(classId, member->id)))
        mediaKey = mediaCredential(classId, member->id);
    return QJsonObject {{"sig_key", sigKey}, {"media_key", mediaKey},
        {"record_key", "dummy-record-key-" + classId + "-" + generation}, {"expired_time", 3600}};
}

// An HMAC-SHA256 as 64 hex digits. The newline keeps class and user apart: without it class "900"
// with user "110001" and class "9001" with user "10001" would both sign "900110001". The result
// depends only on the secret and the two ids, so two runs with the same secret agree on the
// credentials.
QString StandInApi::mediaCredential(const QString& classId, const QString& uid) const
{
    const QByteArray mac = QMessageAuthenticationCode::hash(
        (classId + QLatin1Char('\n') + uid).toUtf8(), m_mediaSecret, QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex());
}

// The teacher's credential comes first, then the students' in lesson order; an unknown class gives
// an empty list. agoraKeys also uses this list as its membership test.
QStringList StandInApi::mediaCredentials(const QString& classId) const
{
    const Lesson* found = lesson(classId);
    if (!found)
        return {};
    // The demo teacher teaches every lesson.
    QStringList credentials {mediaCredential(classId, demoTeacher().id)};
    for (const QString& student : found->studentIds)
        credentials.append(mediaCredential(classId, student));
    return credentials;
}

QJsonArray StandInApi::videos(const Lesson& lesson) const
{
    // video_sm and voice stay empty: the client rewrites them to https, which loopback does not
    // speak; video carries the file, with its own sound.
    return QJsonArray {
        QJsonObject {{"id", lesson.id + "01"}, {"video", fileUrl("/files/media/" + lesson.id + "_1.webm")},
            {"video_sm", ""}, {"pic", fileUrl("/files/pic/" + lesson.id + ".png")},
            {"name", lesson.unitName + " song"}, {"voice", ""}}};
}

// clientTs is sent back in cs_ts beside the server's clock. The request is needed only to make the
// keys for the member who asks.
QJsonObject StandInApi::classInfo(
    const Lesson& lesson, const QString& clientTs, const RecordedRequest& request) const
{
    const Account& teacher = demoTeacher();
    QJsonArray students;
    int index = 0;
    for (const QString& id : lesson.studentIds) {
        // An id without an account is left out of the list and does not advance index, so like_num
        // runs on without a gap: "3" for the first student shown, "4" for the second.
        const Account* student = account(id);
        if (!student)
            continue;
        students.append(QJsonObject {{"id", student->id}, {"nickname", student->nickname},
            {"like_num", QString::number(3 + index)},
            {"pic", fileUrl("/files/avatar/" + student->id + ".png")}, {"age", "8"}, {"grd_level", "2"},
            {"txid", "3" + student->id},
            {"lastAwardsInfo", QJsonObject {{"sid", student->id}, {"award_id", "1"}, {"award_time", "0"}}}});
        ++index;
    }
    // The MD5 values are taken from the same stored bytes that serveFile sends for these paths, so
    // a client's check of its download succeeds.
    const QString pdf = "/files/courseware/" + lesson.id + ".pdf";
    const QString pdfTeacher = "/files/courseware/" + lesson.id + "_tch.pdf";
    const QJsonObject material {{"mid", "7" + lesson.id}, {"pdf", fileUrl(pdf)},
        {"md5", md5Text(fileAt(pdf))}, {"pdf_tch", fileUrl(pdfTeacher)},
        {"tch_md5", md5Text(fileAt(pdfTeacher))}, {"pic", fileUrl("/files/pic/" + lesson.id + ".png")},
        {"mainurl", fileUrl(pdf)}, {"backurl", fileUrl("/files/courseware/back/" + lesson.id + ".pdf")},
        {"tch_mainurl", fileUrl(pdfTeacher)}, {"tch_backurl", fileUrl(pdfTeacher)},
        {"voice",
            QJsonArray {fileUrl("/files/media/" + lesson.id + "_1.wav"),
                fileUrl("/files/media/" + lesson.id + "_2.ogg")}},
        {"voice_name", QJsonArray {"Listen and repeat", "Sing along"}}, {"videos", videos(lesson)}};
    // JSON numbers are doubles here. A millisecond time is about 13 digits long, well below 2^53,
    // so no precision is lost.
    const double serverMs = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    return QJsonObject {{"class_id", lesson.id}, {"room_id", "room-" + lesson.id},
        {"begin_time", text(lesson.beginTime)}, {"class_time", lesson.minutes}, {"free_try", "0"},
        {"class_type", "1"}, {"type", "1"}, {"status", lesson.status}, {"cls_max_num", "4"},
        {"cls_app_num", QString::number(lesson.studentIds.size())},
        {"tch_plan_url", fileUrl("/web/plan/" + lesson.id)}, {"material", material},
        {"teacher",
            QJsonObject {{"tid", teacher.id}, {"nickname", teacher.nickname},
                {"pic", fileUrl("/files/avatar/" + teacher.id + ".png")}, {"txid", "3" + teacher.id}}},
        {"students", students}, {"agorainfo", agoraKeys(lesson.id, &request)},
        {"cs_ts",
            QJsonObject {{"client_local_ts", clientTs.toDouble()}, {"server_local_ts", serverMs},
                {"server_delay", 0}}},
        {"is_commented", lesson.status == "3" ? 1 : 0}};
}

// The entry of the student's booking list. It shows the lesson under other field names than
// classInfo, for example "sid" for a student's id and "mdl" for the PDF. Its agorainfo holds fixed
// dummy texts; the keys tied to a session come from classInfo and updateSdkSig through agoraKeys.
QJsonObject StandInApi::bookedCourse(const Lesson& lesson) const
{
    const Account& teacher = demoTeacher();
    QJsonArray students;
    for (const QString& id : lesson.studentIds) {
        if (const Account* student = account(id)) {
            students.append(QJsonObject {{"sid", student->id}, {"nickname", student->nickname}, {"skype", ""},
                {"qq", ""}, {"pic", fileUrl("/files/avatar/" + student->id + ".png")}});
        }
    }
    const QJsonArray voices {
        QJsonObject {{"id", "1"}, {"voice", fileUrl("/files/media/" + lesson.id + "_1.wav")}, {"sort", "1"},
            {"voice_md5", md5Text(fileAt("/files/media/" + lesson.id + "_1.wav"))},
            {"name", "Listen and repeat"}},
        QJsonObject {{"id", "2"}, {"voice", fileUrl("/files/media/" + lesson.id + "_2.ogg")}, {"sort", "2"},
            {"voice_md5", md5Text(fileAt("/files/media/" + lesson.id + "_2.ogg"))}, {"name", "Sing along"}}};
    const QString pdf = "/files/courseware/" + lesson.id + ".pdf";
    return QJsonObject {{"id", lesson.id}, {"begin_time", text(lesson.beginTime)}, {"use_tool", "11"},
        {"status", lesson.status}, {"free_try", "0"}, {"class_type", "1"}, {"type", "1"},
        {"cls_max_num", "4"}, {"cls_app_num", QString::number(lesson.studentIds.size())},
        {"materials",
            QJsonObject {{"cname", lesson.courseName}, {"tname", lesson.courseName},
                {"mname", lesson.unitName}, {"pic", fileUrl("/files/pic/" + lesson.id + ".png")},
                {"mdl", fileUrl(pdf)}, {"bdl", fileUrl("/files/courseware/back/" + lesson.id + ".pdf")},
                {"pdf_md5", md5Text(fileAt(pdf))}, {"voices", voices}, {"videos", videos(lesson)}}},
        {"teacher",
            QJsonObject {{"tid", teacher.id}, {"nickname", teacher.nickname}, {"skype", ""}, {"qq", ""},
                {"pic", fileUrl("/files/avatar/" + teacher.id + ".png")}, {"is_tester", "0"},
                {"catalog", "1"}}},
        {"students", students},
        {"agorainfo",
            QJsonObject {{"class_key", "dummy-class-key-" + lesson.id},
                {"media_key", "dummy-media-key-" + lesson.id}, {"expired_time", 3600}}}};
}

// `today` is passed in so that the rows of one answer are compared with the same date, even if
// midnight passes while they are built.
QJsonObject StandInApi::teacherScheduleRow(const Lesson& lesson, const QDate& today) const
{
    QJsonArray students;
    for (const QString& id : lesson.studentIds) {
        if (const Account* student = account(id)) {
            students.append(QJsonObject {{"id", student->id}, {"nickname", student->nickname},
                {"like_num", "3"}, {"txid", "3" + student->id}});
        }
    }
    // The conversion uses local time, so a lesson belongs to the local calendar day on which it
    // begins.
    const QDate day = QDateTime::fromSecsSinceEpoch(lesson.beginTime).date();
    return QJsonObject {{"id", lesson.id}, {"begin_time", lesson.beginTime}, {"class_type", 1},
        {"today", day == today ? 1 : 0}, {"status", lesson.status.toInt()}, {"students", students},
        {"attendance_status", 0}};
}

// The teacher's view of a lesson. Unlike classInfo it sends begin_time and status as numbers and
// adds a flat resource list.
QJsonObject StandInApi::teacherClassDetails(const Lesson& lesson) const
{
    const Account& teacher = demoTeacher();
    QJsonArray students;
    for (const QString& id : lesson.studentIds) {
        if (const Account* student = account(id)) {
            students.append(QJsonObject {{"id", student->id}, {"nickname", student->nickname},
                {"email", student->email}, {"gender", student->id == demoStudent().id ? "2" : "1"},
                {"age", "8"}, {"pic", fileUrl("/files/avatar/" + student->id + ".png")}, {"level", "L2"},
                {"sub_level", "-3"}, {"skype", ""}, {"qq", ""}, {"std_for_what", "Speaking"}});
        }
    }
    const QString pdf = "/files/courseware/" + lesson.id + ".pdf";
    const QString pdfTeacher = "/files/courseware/" + lesson.id + "_tch.pdf";
    const QString audio1 = "/files/media/" + lesson.id + "_1.wav";
    const QString audio2 = "/files/media/" + lesson.id + "_2.ogg";
    const QString video = "/files/media/" + lesson.id + "_1.webm";
    // The list holds one PDF (type 1), two audio files (type 2) and one video (type 3). The
    // count_pdf, count_voice and count_video values further down are written by hand and must be
    // changed along with it.
    const QJsonArray resources {
        QJsonObject {{"mid", 1}, {"name", lesson.unitName}, {"type", 1}, {"path", fileUrl(pdfTeacher)},
            {"voice", ""}, {"md5", md5Text(fileAt(pdfTeacher))}},
        QJsonObject {{"mid", 2}, {"name", "Listen and repeat"}, {"type", 2}, {"path", fileUrl(audio1)},
            {"voice", ""}, {"md5", md5Text(fileAt(audio1))}},
        QJsonObject {{"mid", 3}, {"name", "Sing along"}, {"type", 2}, {"path", fileUrl(audio2)},
            {"voice", ""}, {"md5", md5Text(fileAt(audio2))}},
        QJsonObject {{"mid", 4}, {"name", lesson.unitName + " song"}, {"type", 3}, {"path", fileUrl(video)},
            {"voice", fileUrl(audio1)}, {"md5", md5Text(fileAt(video))}}};
    return QJsonObject {{"id", lesson.id}, {"begin_time", lesson.beginTime}, {"class_time", lesson.minutes},
        {"status", lesson.status.toInt()}, {"use_tool", 11}, {"free_try", "0"}, {"zoom_id", ""},
        {"teacher",
            QJsonObject {{"id", teacher.id}, {"nickname", teacher.nickname}, {"email", teacher.email},
                {"skype", ""}, {"qq", ""}, {"avatar", fileUrl("/files/avatar/" + teacher.id + ".png")},
                {"tx_identifier", "3" + teacher.id}}},
        {"materials",
            QJsonObject {{"id", "7" + lesson.id}, {"cid", "70"}, {"cname", lesson.courseName},
                {"c_en_name", lesson.courseName}, {"stype", "1"}, {"pdf", fileUrl(pdf)},
                {"stu_back_pdf", fileUrl("/files/courseware/back/" + lesson.id + ".pdf")},
                {"pdf_tch", fileUrl(pdfTeacher)}, {"tea_back_pdf", fileUrl(pdfTeacher)},
                {"stype_cname", "Kids"}, {"stype_ename", "Kids"}, {"ename", lesson.unitName},
                {"name", lesson.unitName}, {"pdf_md5", md5Text(fileAt(pdf))},
                {"pic", fileUrl("/files/pic/" + lesson.id + ".png")}, {"count_pdf", 1}, {"count_voice", 2},
                {"count_video", 1}, {"voice", QJsonArray {fileUrl(audio1), fileUrl(audio2)}}}},
        {"students", students}, {"resource", resources}};
}

// The checks run from parameters to account to password, then the broker is told, and the session
// is stored last. A login that fails at any of these steps therefore leaves no session behind.
ScriptedResponse StandInApi::login(const RecordedRequest& request, bool teacher)
{
    ScriptedResponse missing;
    if (missingParam(request, {"os", "password", "sdk_type", "source", "username", "version"}, &missing))
        return missing;
    const QString username = param(request, "username");
    const QString password = param(request, "password");
    const Account* found = nullptr;
    // The role has to match as well, so a student's user name at the teacher login is an unknown
    // account.
    for (const Account& candidate : qAsConst(m_accounts)) {
        if (candidate.username == username && candidate.teacher == teacher)
            found = &candidate;
    }
    if (!found)
        return refuse(kUnknownAccount, QStringLiteral("Unknown account"));
    // The client sends the MD5 of the password in hex, not the password, so the stored password is
    // hashed before the comparison.
    if (md5Text(found->password.toUtf8()) != password)
        return refuse(kWrongPassword, QStringLiteral("Wrong password"));

    QJsonObject data {{"id", found->id}, {"nickname", found->nickname}, {"skype", ""}, {"qq", ""},
        {"email", found->email}, {"avatar", fileUrl("/files/avatar/" + found->id + ".png")},
        {"source", param(request, "source")}, {"sdk_type", 2},
        {"tencentinfo",
            QJsonObject {{"account_type", "36862"}, {"appid_at_3rd", "1400000000"}, {"identifier", found->id},
                {"tx_sig", "dummy-tx-sig-" + found->id}}}};
    // Only the student login carries the mobile number.
    if (!teacher)
        data.insert("mobile", found->mobile);
    const QString sessionId = randomHex(16);
    // The URI is empty until setBrokerAdmin is called, and logins then work without a broker. With
    // one, registration must succeed before the session is stored; otherwise the client would hold
    // a session whose credentials the broker does not know.
    if (!m_brokerUri.isEmpty()) {
        QString error;
        if (!registerLogin(*found, sessionId, &error)) {
            qWarning().noquote() << "stand-in: the login was not registered with the classroom broker:"
                                 << error;
            return refuse(kBrokerUnavailable, QStringLiteral("Classroom broker unavailable"));
        }
    }
    m_lastSessionId = sessionId;
    m_sessions.insert(sessionId, found->id);
    ScriptedResponse response = ok(data);
    // caller reads this cookie on later requests, so a client that does not send it back is
    // treated as not signed in.
    response.withCookie("PHPSESSID=" + m_lastSessionId.toLatin1() + "; path=/; HttpOnly");
    return response;
}

// Only stores the values; the connection is made by the next login. Dropping the old connection
// makes that login use the new settings, and an empty serverUri turns registration off.
void StandInApi::setBrokerAdmin(
    const QString& serverUri, const QString& user, const QString& password, const QString& caFile)
{
    m_brokerUri = serverUri;
    m_brokerUser = user;
    m_brokerPassword = password;
    m_brokerCaFile = caFile;
    m_brokerAdmin.reset();
}

// Connects at the first login, keeps the connection for later ones and makes a new one when it was
// lost. On failure it returns false with the reason in *error, and login refuses.
bool StandInApi::registerLogin(const Account& account, const QString& sessionId, QString* error)
{
    if (!m_brokerAdmin || !m_brokerAdmin->isConnected()) {
        m_brokerAdmin = std::make_unique<BrokerAccess::Admin>();
        if (!m_brokerAdmin->connect(m_brokerUri, m_brokerUser, m_brokerPassword, error, m_brokerCaFile)) {
            // A failed connection is discarded, so the next login tries afresh. agoraKeys also
            // looks at this pointer and gives out the dummy sig_key while it is null.
            m_brokerAdmin.reset();
            return false;
        }
    }
    QStringList lessons;
    for (const Lesson& lesson : qAsConst(m_lessons)) {
        // The demo teacher teaches every lesson.
        if (account.teacher || lesson.studentIds.contains(account.id))
            lessons.append(lesson.id);
    }
    const QString signallingKey = randomHex(16);
    // For account 10001 this is "username_student_10001"; a teacher gets the other prefix.
    const QString classroomUser
        = (account.teacher ? QStringLiteral("username_teacher_") : QStringLiteral("username_student_"))
        + account.id;
    // The classroom user gets the session id and the lesson list, the signalling client its own
    // fresh key. Both command lists are joined and go to the broker in one run.
    QJsonArray commands = BrokerAccess::memberCommands(classroomUser, sessionId, account.id, lessons);
    for (const QJsonValue& command : BrokerAccess::clientCommands(account.id, signallingKey, account.id))
        commands.append(command);
    if (!m_brokerAdmin->run(commands, error))
        return false;
    // Stored only after the broker accepted the commands, and under the session id that login puts
    // in the cookie. agoraKeys looks it up by that id, so two logins of one account have different
    // keys.
    m_signallingKeys.insert(sessionId, signallingKey);
    return true;
}

// Fills m_endpoints, whose handlers run only from answerEndpoint. By then the method matches and,
// except for the endpoints in opensWithoutSession, caller(r) is not null. The map is keyed by path
// alone, so a path has one method and a second add for it replaces the first.
void StandInApi::addEndpoints()
{
    auto add = [this](const QByteArray& method, const QString& path, Handler handler) {
        m_endpoints.insert(path, Endpoint {method, std::move(handler)});
    };

    add("POST", "/PcStudents/login", [this](const RecordedRequest& r) { return login(r, false); });
    add("POST", "/PcTeacher/login", [this](const RecordedRequest& r) { return login(r, true); });

    add("GET", "/PcStudents/getBookedClassListNew", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"begin_time", "end_time", "gmt_offset"}, &missing))
            return missing;
        // Text that is not a number converts to 0. A bad begin_time then fails begin <= 0, and a
        // bad end_time fails end < begin, so neither needs a check of its own.
        const qint64 begin = param(r, "begin_time").toLongLong();
        const qint64 end = param(r, "end_time").toLongLong();
        if (!isNumber(param(r, "gmt_offset")) || begin <= 0 || end < begin || end - begin > 62 * 86400)
            return refuse(kBadRequest, QStringLiteral("bad time window"));
        const Account* who = caller(r);
        QJsonArray days;
        // Days are steps of 86400 seconds from begin_time, not calendar days, and the day that
        // starts at end_time is included. A window of 86400 seconds therefore gives two entries,
        // and the limit of 62 days at most 63.
        for (qint64 day = begin; day <= end; day += 86400) {
            int count = 0;
            for (const Lesson& lesson : qAsConst(m_lessons)) {
                // The interval is half open, so a lesson exactly on the border is counted in the
                // later day only.
                if (isMember(lesson, *who) && lesson.beginTime >= day && lesson.beginTime < day + 86400)
                    ++count;
            }
            days.append(QJsonObject {{"date_time", day}, {"class_num", count}});
        }
        return ok(days);
    });

    add("GET", "/PcStudents/getBookedClass", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"date", "gmt_offset"}, &missing))
            return missing;
        if (!isNumber(param(r, "date")))
            return refuse(kBadRequest, QStringLiteral("bad date"));
        const qint64 day = param(r, "date").toLongLong();
        const Account* who = caller(r);
        QJsonArray list;
        for (const Lesson& lesson : qAsConst(m_lessons)) {
            // The same 24-hour rule as in getBookedClassListNew, so the list for a day has as many
            // lessons as the count shown for it.
            if (isMember(lesson, *who) && lesson.beginTime >= day && lesson.beginTime < day + 86400)
                list.append(bookedCourse(lesson));
        }
        return ok(list);
    });

    add("GET", "/PcClass/classInfo", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"cid", "client_local_ts"}, &missing))
            return missing;
        // callersLesson writes its refusal into `missing`, so the one variable serves both kinds
        // of refusal. Other handlers below use the same pattern.
        const Lesson* found = callersLesson(r, "cid", kUnknownClass, &missing);
        if (!found)
            return missing;
        return ok(classInfo(*found, param(r, "client_local_ts"), r));
    });

    add("POST", "/PcClass/classIo", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"cid", "io_type", "is_change", "source"}, &missing))
            return missing;
        const QString io = param(r, "io_type");
        const QString change = param(r, "is_change");
        // Entering and leaving a class changes nothing in the tables. The values are checked, and
        // the call itself stays visible through callsTo.
        if ((io != "0" && io != "1") || (change != "0" && change != "1"))
            return refuse(kBadRequest, QStringLiteral("bad io_type or is_change"));
        if (!callersLesson(r, "cid", kUnknownClass, &missing))
            return missing;
        return ok();
    });

    add("POST", "/PcClass/updateSdkSig", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"class_id", "source"}, &missing))
            return missing;
        QString uid;
        // Either "sid" or "tid" will do, and only its presence counts. The keys are made for the
        // account of the session, not for the id in this parameter.
        if (!findParam(r, "sid", &uid) && !findParam(r, "tid", &uid))
            return refuse(kBadRequest, QStringLiteral("missing parameter sid"));
        if (!callersLesson(r, "class_id", kUnknownClass, &missing))
            return missing;
        // Raised only after the membership check, so a refused call leaves the keys as they are.
        // The counter is shared by all lessons, so a renewal for one class also changes the keys
        // the others get next.
        ++m_keyGeneration;
        return ok(agoraKeys(param(r, "class_id"), &r));
    });

    // One handler serves both roles. It makes a new token at each call and keeps no copy of it.
    const Handler fastLand = [](const RecordedRequest&) {
        const QString token = randomHex(12);
        return ok(QJsonObject {{"url", token}, {"fastland_id", token}});
    };
    add("GET", "/PcStudents/fastLandToken", fastLand);
    add("GET", "/PcTeacher/fastLandToken", fastLand);

    // The pictures are files made by seed. The links under "/web/" match no stored file or
    // endpoint, so dispatch answers them with webPage.
    add("GET", "/Public/bannerList", [this](const RecordedRequest&) {
        return ok(QJsonArray {QJsonObject {{"src", fileUrl("/files/banner/1.png")},
                                  {"title", "Book your next lessons"}, {"link", fileUrl("/web/banner/1")}},
            QJsonObject {{"src", fileUrl("/files/banner/2.png")}, {"title", "Summer camp"},
                {"link", fileUrl("/web/banner/2")}}});
    });

    add("GET", "/Public/norvaleNotice", [this](const RecordedRequest&) {
        QJsonArray unread;
        for (const QJsonObject& notice : qAsConst(m_notices)) {
            // Any status other than "1" counts as unread; readNotice sets "1", after which the
            // notice appears only in allNotice.
            if (notice.value("status").toString() != "1")
                unread.append(servedNotice(notice));
        }
        return ok(unread);
    });
    add("GET", "/Public/allNotice", [this](const RecordedRequest&) {
        QJsonArray all;
        for (const QJsonObject& notice : qAsConst(m_notices))
            all.append(servedNotice(notice));
        return ok(all);
    });
    add("POST", "/Public/readNotice", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"id"}, &missing))
            return missing;
        // The loop works on the stored notices themselves, so the change lasts. There is one
        // status per notice, so it is read for every account at once; reading it again succeeds
        // too.
        for (QJsonObject& notice : m_notices) {
            if (notice.value("id").toString() == param(r, "id")) {
                notice.insert("status", "1");
                return ok();
            }
        }
        return refuse(kBadRequest, QStringLiteral("Notice not found"));
    });

    add("GET", "/Supervise/hasPermissionSupervise", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"cid", "token"}, &missing))
            return missing;
        // A wrong token and an unknown class get the same refusal. Membership is not asked for,
        // since a supervisor is not one of the lesson's members.
        if (param(r, "token") != supervisionToken() || !lesson(param(r, "cid")))
            return refuse(kNotPermitted, QStringLiteral("No permission"));
        return ok();
    });

    add("POST", "/ClassRecords/clickLike", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"class_id", "tid"}, &missing))
            return missing;
        // The like is checked but not counted, so like_num in classInfo stays the same; "tid" only
        // has to be present.
        if (!callersLesson(r, "class_id", 0, &missing))
            return missing;
        return ok();
    });

    add("POST", "/Public/saveChatContents", [this](const RecordedRequest& r) {
        const QStringList keys {"class_id", "content", "msg_type", "user_id", "user_type"};
        ScriptedResponse missing;
        if (missingParam(r, keys, &missing))
            return missing;
        if (!callersLesson(r, "class_id", 0, &missing))
            return missing;
        QJsonObject chat;
        // Copies the request's values first; the two inserts below replace user_id and user_type,
        // so they have to come after this loop.
        for (const QString& key : keys)
            chat.insert(key, param(r, key));
        // The line is the caller's, whoever the body names ("1" a teacher, "2" a student).
        const Account* who = caller(r);
        chat.insert("user_id", who->id);
        chat.insert("user_type", who->teacher ? QStringLiteral("1") : QStringLiteral("2"));
        m_savedChats.append(chat);
        return ok();
    });

    add("POST", "/Public/chatPic", [this](const RecordedRequest& r) {
        // An empty picture is refused like an absent one. The log upload further down accepts an
        // empty file.
        const RecordedPart* file = filePart(r, "chatPic");
        if (!file || file->body.isEmpty())
            return refuse(kBadRequest, QStringLiteral("missing picture"));
        ScriptedResponse missing;
        if (missingParam(r, {"file_name"}, &missing))
            return missing;
        // The suffix is what follows the last dot: "cat.png" as upload 7 gets the key "chat/7" and
        // the path "/files/chat/7.png". The name itself is not used, and the running number keeps
        // two uploads with one name apart.
        const QString suffix = QFileInfo(file->fileName).suffix();
        const QString key = QStringLiteral("chat/%1").arg(m_nextUpload++);
        const QString path = "/files/" + key + (suffix.isEmpty() ? QString() : "." + suffix);
        // A part without a type is stored as application/octet-stream, so serveFile has a type to
        // send for it.
        addFile(
            path, file->body, file->contentType.isEmpty() ? "application/octet-stream" : file->contentType);
        return ok(QJsonObject {{"key", key}, {"url", fileUrl(path)}});
    });

    add("GET", "/Message/translate", [](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"q", "to"}, &missing))
            return missing;
        // The translation travels in errorMsg while data is null: "hello" to "fr" gives "(fr)
        // hello". Both values go into one arg call, so a "%1" or "%2" inside the text to translate
        // is not replaced.
        return envelope(200, QStringLiteral("(%1) %2").arg(param(r, "to"), param(r, "q")), QJsonValue());
    });

    add("POST", "/Public/kv", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"json_str"}, &missing))
            return missing;
        // Text that does not parse gives a null document, which is not an array, so broken JSON
        // and a JSON object end in the same refusal.
        const QJsonDocument events = QJsonDocument::fromJson(param(r, "json_str").toUtf8());
        if (!events.isArray())
            return refuse(kBadRequest, QStringLiteral("json_str is not a JSON array"));
        // The events of one call are kept together as one entry.
        m_loggedEvents.append(events.array());
        return ok();
    });

    add("POST", "/Public/pcLogUpload", [this](const RecordedRequest& r) {
        const RecordedPart* file = filePart(r, "appLog");
        if (!file)
            return refuse(kBadRequest, QStringLiteral("missing log file"));
        ScriptedResponse missing;
        if (missingParam(r, {"source", "time"}, &missing))
            return missing;
        m_uploadedLogs.append({file->fileName, file->body});
        return ok();
    });

    add("GET", "/Public/norvaleVersion", [](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"type", "version"}, &missing))
            return missing;
        // Reports that no update is needed, whatever version the client names.
        return ok(QJsonObject {{"needupdate", "0"}, {"isforce", "0"}, {"updateInfo", ""}, {"download", ""}});
    });

    add("GET", "/Public/test", [](const RecordedRequest&) { return ok(); });

    add("GET", "/PcTeacher/checkChangeClass", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"cid"}, &missing))
            return missing;
        // Passing kNotPermitted gives an unknown class the same code as a lesson without a
        // successor. In the seeded data 9001 leads to 9002, and the others have none.
        const Lesson* found = callersLesson(r, "cid", kNotPermitted, &missing);
        if (!found)
            return missing;
        if (found->nextLessonId.isEmpty())
            return refuse(kNotPermitted, QStringLiteral("No continuous class"));
        return ok(QJsonObject {{"next_class_id", found->nextLessonId}});
    });

    add("GET", "/PcTeacher/getClassInfo", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"cid"}, &missing))
            return missing;
        const Lesson* found = callersLesson(r, "cid", kUnknownClass, &missing);
        if (!found)
            return missing;
        return ok(teacherClassDetails(*found));
    });

    add("GET", "/PcTeacher/getScheduleByDay", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"date"}, &missing))
            return missing;
        bool valid = false;
        // toUInt refuses an empty, negative or non-numeric date. Any second within the day will
        // do, because only the local date is compared below; getBookedClass instead counts 24
        // hours from the second it is given.
        const uint date = param(r, "date").toUInt(&valid, 10);
        if (!valid)
            return refuse(kBadRequest, QStringLiteral("bad date"));
        const QDate day = QDateTime::fromSecsSinceEpoch(date).date();
        // Taken from the system clock, not from the time the data was seeded with, so the "today"
        // mark moves on while the program runs.
        const QDate today = QDate::currentDate();
        const Account* who = caller(r);
        QJsonArray rows;
        for (const Lesson& lesson : qAsConst(m_lessons)) {
            if (isMember(lesson, *who) && QDateTime::fromSecsSinceEpoch(lesson.beginTime).date() == day)
                rows.append(teacherScheduleRow(lesson, today));
        }
        // The operator answers a day without lessons with 404.
        if (rows.isEmpty())
            return refuse(kNoClassThatDay, QStringLiteral("No class"));
        return ok(rows);
    });

    add("GET", "/Public/webUrl", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"class_id", "source", "type"}, &missing))
            return missing;
        if (!callersLesson(r, "class_id", 0, &missing))
            return missing;
        // The address leads to webPage, which shows the requested target with class_id and type in
        // it.
        return ok(QJsonObject {
            {"url", fileUrl("/web/memo?class_id=" + param(r, "class_id") + "&type=" + param(r, "type"))}});
    });

    add("POST", "/PKV1/Awards/saveAwardRecord", [this](const RecordedRequest& r) {
        ScriptedResponse missing;
        if (missingParam(r, {"award_id", "class_id", "sid", "tid"}, &missing))
            return missing;
        // The closing bar is part of the format: "10001|" passes, "10001" is refused. The text is
        // stored with its bar.
        if (!param(r, "sid").endsWith('|'))
            return refuse(kBadRequest, QStringLiteral("sid must end with |"));
        // Only the lesson's teacher gives awards, and they are stored as the caller's.
        const Lesson* found = callersLesson(r, "class_id", 0, &missing);
        if (!found)
            return missing;
        const Account* who = caller(r);
        // `who` cannot be null here, because callersLesson has just returned a lesson and does so
        // only for a known caller.
        if (!who->teacher)
            return refuseWithStatus(kNotAMember, QStringLiteral("Only the teacher gives awards"));
        m_savedAwards.append(QJsonObject {{"award_id", param(r, "award_id")}, {"class_id", found->id},
            {"sid", param(r, "sid")}, {"tid", who->id}});
        return ok(QJsonObject {{"time", text(QDateTime::currentSecsSinceEpoch())}});
    });
}

// The order of the tests decides who answers: API, files, test controls, then a page for any other
// GET. Only the API tests use `rest`; the others look at the full path, so "/new/files/..." is not
// served as a file.
ScriptedResponse StandInApi::dispatch(const RecordedRequest& request)
{
    QString base;
    QString rest = request.path;
    // At most one prefix is cut off: "/new/NV1/PcClass/classInfo" gives the base "/new" and the
    // rest "/NV1/PcClass/classInfo". The added "/" in the comparison keeps a path such as
    // "/newsletter" whole.
    for (const QString& prefix : {QStringLiteral("/new"), QStringLiteral("/hook")}) {
        if (rest.startsWith(prefix + "/")) {
            base = prefix;
            rest = rest.mid(prefix.size());
            break;
        }
    }
    // mid(4) cuts "/NV1" but keeps the slash after it, because the names in m_endpoints start with
    // one.
    if (rest.startsWith("/NV1/"))
        return answerEndpoint(base, rest.mid(4), request);
    if (rest == "/Public/test")
        return answerEndpoint(base, rest, request);
    if (request.path.startsWith("/files/"))
        return serveFile(request);
    // While the controls are off these paths fall through: a POST gets 404 and a GET an ordinary
    // web page.
    if (m_testControls && request.path.startsWith("/standin/"))
        return control(request);
    // An unknown GET path gets a page with status 200, so a wrong web address does not show up as
    // 404. An unknown name under "/NV1/" does.
    if (request.method == "GET")
        return webPage(request);
    return ScriptedResponse::json(R"({"errorCode":404,"errorMsg":"not found"})", 404);
}

ScriptedResponse StandInApi::answerEndpoint(
    const QString& base, const QString& endpoint, const RecordedRequest& request)
{
    // Recorded before any check, so callsTo also shows calls that were refused or made to fail.
    m_calls.append(Call {base, endpoint, request});
    const auto found = m_endpoints.constFind(endpoint);
    if (found == m_endpoints.cend())
        return ScriptedResponse::json(R"({"errorCode":404,"errorMsg":"no such endpoint"})", 404);
    // The line test lives outside "/NV1"; every other endpoint inside it.
    if (endpoint == "/Public/test" && request.path.contains("/NV1/"))
        return ScriptedResponse::json(R"({"errorCode":404,"errorMsg":"no such endpoint"})", 404);
    if (found->method != request.method)
        return ScriptedResponse::json(R"({"errorCode":405,"errorMsg":"method not allowed"})", 405);
    // Comes before the failure settings, so a call without a session gets this refusal and does
    // not use up one of the counted failures.
    if (!opensWithoutSession(endpoint) && !caller(request))
        return refuseWithStatus(kNotSignedIn, QStringLiteral("Not signed in"));

    // A copy of the setting is used for this call, while the countdown goes to the map. With times
    // = 1 the first call fails and leaves 0, and the next finds 0 and runs the handler. A value of
    // -1 matches neither branch and keeps failing.
    FailureSetting setting = m_failures.value(endpoint);
    if (setting.failure != Failure::None && setting.times == 0)
        setting.failure = Failure::None;
    else if (setting.failure != Failure::None && setting.times > 0)
        --m_failures[endpoint].times;
    ScriptedResponse response;
    switch (setting.failure) {
    case Failure::None:
        // The handler runs only here, so an endpoint made to fail changes no data: a failing
        // login, for example, creates no session.
        response = found->handler(request);
        break;
    case Failure::Refuse:
        response = refuse(setting.code, setting.message);
        break;
    case Failure::HttpStatus:
        // Only the HTTP status follows the setting; the errorCode in the body stays 500.
        response = ScriptedResponse::json(R"({"errorCode":500,"errorMsg":"server error"})", setting.code);
        break;
    case Failure::NotJson:
        // Status 200 with HTML in place of JSON, so the client's trouble starts at parsing and not
        // at the status.
        response = ScriptedResponse::text(
            "<html><body>Error Message:Redis Error</body></html>", 200, "text/html; charset=utf-8");
        break;
    case Failure::NeverAnswer:
        response = ScriptedResponse::silent();
        break;
    }
    // Applied after the switch, so normal and failing answers are held back alike.
    if (setting.delayMs > 0)
        response.withDelay(setting.delayMs);
    return response;
}

// Used by the --fail option and by control. The names are matched exactly, in lower case; an
// unknown one returns false and leaves *failure as it was. "none" is accepted, so a caller can
// switch a failure off by name.
bool StandInApi::failureFromText(const QString& text, Failure* failure)
{
    static const QHash<QString, Failure> kinds {{"refuse", Failure::Refuse}, {"status", Failure::HttpStatus},
        {"notjson", Failure::NotJson}, {"silent", Failure::NeverAnswer}, {"none", Failure::None}};
    const auto found = kinds.constFind(text);
    if (found == kinds.cend())
        return false;
    *failure = found.value();
    return true;
}

ScriptedResponse StandInApi::control(const RecordedRequest& request)
{
    if (request.method != "POST")
        return ScriptedResponse::json(R"({"errorCode":405,"errorMsg":"method not allowed"})", 405);
    if (request.path == "/standin/clear") {
        clearFailures();
        return ok();
    }
    if (request.path != "/standin/failure")
        return ScriptedResponse::json(R"({"errorCode":404,"errorMsg":"not found"})", 404);
    const QString endpoint = param(request, "endpoint");
    const QString kind = param(request, "kind");
    // setFailure accepts any text, so the name is checked here; a mistyped endpoint would
    // otherwise be stored and have no effect. It is given as in m_endpoints, without "/NV1".
    if (!m_endpoints.contains(endpoint))
        return refuse(kBadRequest, QStringLiteral("unknown endpoint"));
    // A delay is not a Failure value, so it has to be handled before failureFromText, which would
    // reject the word. An absent or unreadable "ms" becomes 0 and ends the delay.
    if (kind == "delay") {
        setDelay(endpoint, param(request, "ms").toInt());
        return ok();
    }
    Failure failure = Failure::None;
    if (!failureFromText(kind, &failure))
        return refuse(kBadRequest, QStringLiteral("unknown kind"));
    bool timesGiven = false;
    // Without a readable "times" the failure gets -1 and lasts until it is changed or cleared. An
    // explicit 0 is kept, which leaves the failure without effect.
    const int times = param(request, "times").toInt(&timesGiven);
    setFailure(endpoint, failure, param(request, "code").toInt(), param(request, "message"),
        timesGiven ? times : -1);
    return ok();
}

ScriptedResponse StandInApi::serveFile(const RecordedRequest& request) const
{
    // The lookup uses the decoded path without the query, so "?v=2" after a file's address returns
    // the same file. Only the exact query "avinfo" changes the answer.
    const auto found = m_files.constFind(request.path);
    if (found == m_files.cend())
        return ScriptedResponse::text("not found", 404);
    if (request.rawQuery != "avinfo")
        return ScriptedResponse::text(found->first, 200, found->second);
    // Only media files made by seed have a duration here, so a PDF, a picture or an uploaded chat
    // file gets the 400 answer.
    const QString seconds = m_mediaSeconds.value(request.path);
    if (seconds.isEmpty())
        return ScriptedResponse::json(R"({"error":"not a media file"})", 400);
    // Duration and size are sent as strings; for a lesson's "_1.wav" the duration is "1.500".
    const QJsonObject format {{"duration", seconds}, {"size", QString::number(found->first.size())},
        {"format_name", QString::fromLatin1(found->second)}};
    return ScriptedResponse::json(
        QJsonDocument(QJsonObject {{"format", format}}).toJson(QJsonDocument::Compact));
}

ScriptedResponse StandInApi::webPage(const RecordedRequest& request) const
{
    // The target comes from the request, so it is escaped before it goes into the page: a "<" in
    // it shows up as text and not as a tag. Showing it lets a reader see which address the client
    // opened.
    const QString target = QString::fromUtf8(request.target).toHtmlEscaped();
    const QByteArray page
        = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Norvale</title></head>"
          "<body><h1>Norvale web page</h1><p>This page stands in for the operator's web site: "
        + target.toUtf8() + "</p></body></html>";
    return ScriptedResponse::text(page, 200, "text/html; charset=utf-8");
}
