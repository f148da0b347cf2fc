/*
 * Builds the parameters of the operator's API calls and starts them. Most operations fill a map
 * and pass it with an endpoint to request() or upload(), which form the URL, start the transfer
 * and let wrap() put the transport handle into an entity handle. Three lesson queries return a
 * canned reply instead when mock HTTP is on, and the network test and the award record go to
 * HttpMgr directly. Time values come from now(), so one replaced clock governs them all, and the
 * build's role picks the source code and the user's id field.
 */
#include "biz/httpapi/studentapis.h"

#include "mgr/globalcurrentuser.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/mockentitynetworkreplyholder.h"
#include "mgr/http/mockhttpresponsemgr.h"
#include "mgr/singleton.h"
#include "mgr/teachercurrentuser.h"
#include "role/buildrole.h"
#include "utility/constants.h"
#include "utility/hashutil.h"
#include "utility/settingsutil.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QtDebug>

namespace {

// Midnight of date in the same time zone, fixed offset or time spec as like. Callers move by
// calendar days and convert afterwards, since stepping back in blocks of 86400 seconds would miss
// midnight by an hour when a clock change lies between.
QDateTime localMidnight(const QDate& date, const QDateTime& like)
{
    switch (like.timeSpec()) {
    case Qt::TimeZone:
        return QDateTime(date, QTime(0, 0), like.timeZone());
    case Qt::OffsetFromUTC:
        return QDateTime(date, QTime(0, 0), Qt::OffsetFromUTC, like.offsetFromUtc());
    // Local time and UTC need no further data than the spec itself.
    default:
        return QDateTime(date, QTime(0, 0), like.timeSpec());
    }
}

// Looks the canned response up by key and wraps it in a handle of the usual return type, so
// callers need no separate path for mock mode.
EntityNetworkReplyHolder* mockReply(QObject* receiver, const char* key)
{
    return new MockEntityNetworkReplyHolder(
        receiver, Singleton<MockHttpResponseMgr>::instance()->getResponse(QLatin1String(key)));
}

} // namespace

void StudentApis::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QDateTime StudentApis::now() const
{
    // The test comes first because calling an empty std::function throws.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// Both borders depend only on the week localNow falls in. On a Wednesday weekday is 3: the start
// is 16 days back, the Monday two weeks before this week's, and the end is 11 days ahead, next
// week's Sunday at 00:00. On a Sunday the steps are 20 back and 7 ahead. The borders are 27
// calendar days apart.
BookedClassWindow StudentApis::bookedClassWindow(const QDateTime& localNow)
{
    const QDate today = localNow.date();
    const int weekday = today.dayOfWeek(); // Monday 1 .. Sunday 7
    BookedClassWindow window;
    // The offset in force at localNow; UTC+8 gives 28800.
    window.gmtOffset = localNow.offsetFromUtc();
    window.beginTime = localMidnight(today.addDays(-(weekday + 13)), localNow).toMSecsSinceEpoch() / 1000;
    window.endTime = localMidnight(today.addDays(14 - weekday), localNow).toMSecsSinceEpoch() / 1000;
    return window;
}

QString StudentApis::sourceText()
{
    return isStudentApp() != 0 ? QStringLiteral("15") : QStringLiteral("16");
}

// Expects the plain password, as it is hashed here; passing a text that is already hashed would
// hash it twice.
QMap<QString, QString> StudentApis::loginParams(
    const QString& username, const QString& password, const QString& source)
{
    return {{"username", username}, {"password", HashUtil::md5Hex(password)}, {"source", source},
        {"os", SettingsUtil::getSystemInfo()}, {"version", QStringLiteral(APP_VERSION)},
        {"sdk_type", QStringLiteral("2")}};
}

// Keeps the order of the list. One event becomes [{"key":"k","type":"t","value":"v"}], as
// QJsonObject sorts its keys, and an empty list becomes [].
QString StudentApis::eventsJson(const QList<LogEventEntity>& events)
{
    QJsonArray array;
    for (const LogEventEntity& event : events)
        array.append(event.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

EntityNetworkReplyHolder* StudentApis::wrap(QObject* receiver, NetWorkReplyHolder* holder, bool secretReply)
{
    // A request nobody receives (it deletes itself when it ends) still has an owner: one still
    // running when the program ends goes with the HTTP manager instead of being left behind.
    auto* entity = new EntityNetworkReplyHolder(receiver ? receiver : HttpMgr::instance(), holder);
    // Set before the handle is returned, so the caller gets it already marked. For other replies
    // the handle's own default stands.
    if (secretReply)
        entity->setResponseCarriesCredentials(true);
    return entity;
}

// The common path of the table's plain requests. Only ApiMethod::Get is sent as a GET; any other
// method value is posted.
EntityNetworkReplyHolder* StudentApis::request(
    QObject* receiver, const ApiEndpoint& endpoint, const QMap<QString, QString>& params)
{
    const QString url = BaseApis::getApiUrl(QLatin1String(endpoint.path));
    HttpMgr* http = HttpMgr::instance();
    NetWorkReplyHolder* holder = endpoint.method == ApiMethod::Get
        ? http->get(url, params, endpoint.timeoutMs)
        : http->post(url, params, endpoint.timeoutMs);
    return wrap(receiver, holder, endpoint.secretReply);
}

// Takes only the path and the secretReply flag from the endpoint; its method and time-out are not
// used for uploads.
EntityNetworkReplyHolder* StudentApis::upload(QObject* receiver, const ApiEndpoint& endpoint,
    const QString& fileControlName, const QString& filePath, const QMap<QString, QString>& params)
{
    const QString url = BaseApis::getApiUrl(QLatin1String(endpoint.path));
    return wrap(
        receiver, HttpMgr::instance()->upload(url, fileControlName, filePath, params), endpoint.secretReply);
}

EntityNetworkReplyHolder* StudentApis::login(
    QObject* receiver, const QString& username, const QString& password)
{
    // The source is fixed to the student code rather than taken from sourceText(), so it does not
    // vary with the build.
    return request(
        receiver, ApiEndpoints::kStudentLogin, loginParams(username, password, QStringLiteral("15")));
}

EntityNetworkReplyHolder* StudentApis::getBookedClassList(QObject* receiver)
{
    // The clock is read once, so the offset and both borders describe the same moment even if
    // midnight passes during the call.
    const BookedClassWindow window = bookedClassWindow(now());
    qInfo("gmt offset is: %d", window.gmtOffset);
    return request(receiver, ApiEndpoints::kBookedClassList,
        {{"gmt_offset", QString::number(window.gmtOffset)}, {"begin_time", QString::number(window.beginTime)},
            {"end_time", QString::number(window.endTime)}});
}

// date is passed on as it is, in the form of the summary's date_time; the offset is taken afresh
// from the clock.
EntityNetworkReplyHolder* StudentApis::getBookedCourseDetails(QObject* receiver, int date)
{
    const int gmtOffset = now().offsetFromUtc();
    qInfo("gmt offset is: %d", gmtOffset);
    return request(receiver, ApiEndpoints::kBookedCourseDetails,
        {{"date", QString::number(date)}, {"gmt_offset", QString::number(gmtOffset)}});
}

EntityNetworkReplyHolder* StudentApis::getClassInfo(QObject* receiver, const QString& classId)
{
    // Mock mode returns before any request is made, so classId has no influence on the reply.
    if (BaseApis::isMockHttpEnabled())
        return mockReply(receiver, "teacher.classinfo");
    // client_local_ts is in milliseconds, unlike the seconds used for the booked-class window and
    // the log upload.
    return request(receiver, ApiEndpoints::kClassInfo,
        {{"cid", classId}, {"client_local_ts", QString::number(now().toMSecsSinceEpoch())}});
}

EntityNetworkReplyHolder* StudentApis::postClassIo(
    QObject* receiver, const QString& cid, int ioType, bool isChange)
{
    return request(receiver, ApiEndpoints::kClassIo,
        {{"cid", cid}, {"io_type", QString::number(ioType)},
            {"is_change", isChange ? QStringLiteral("1") : QStringLiteral("0")}, {"source", sourceText()}});
}

// The key of the user id follows the build, sid for a student and tid for a teacher, and source
// follows the same test, so the two agree. userId must therefore be an id of the build's own role.
EntityNetworkReplyHolder* StudentApis::updateSdkSig(
    QObject* receiver, const QString& userId, const QString& classId)
{
    const QString memberKey = isStudentApp() != 0 ? QStringLiteral("sid") : QStringLiteral("tid");
    return request(receiver, ApiEndpoints::kUpdateSdkSig,
        {{memberKey, userId}, {"source", sourceText()}, {"class_id", classId}});
}

EntityNetworkReplyHolder* StudentApis::getFastLandToken(QObject* receiver)
{
    return request(receiver, ApiEndpoints::kStudentFastLandToken, {});
}

EntityNetworkReplyHolder* StudentApis::getBannerList(QObject* receiver)
{
    return request(receiver, ApiEndpoints::kBannerList, {});
}

EntityNetworkReplyHolder* StudentApis::getStuMsg(QObject* receiver)
{
    return request(receiver, ApiEndpoints::kStudentNotice, {});
}

EntityNetworkReplyHolder* StudentApis::getAllNotice(QObject* receiver)
{
    return request(receiver, ApiEndpoints::kAllNotice, {});
}

EntityNetworkReplyHolder* StudentApis::readNotice(QObject* receiver, const QString& id)
{
    return request(receiver, ApiEndpoints::kReadNotice, {{"id", id}});
}

EntityNetworkReplyHolder* StudentApis::hasPermissionSupervise(
    const QString& token, const QString& cid, QObject* receiver)
{
    return request(receiver, ApiEndpoints::kHasPermissionSupervise, {{"token", token}, {"cid", cid}});
}

EntityNetworkReplyHolder* StudentApis::postEncourage(
    QObject* receiver, const QString& classId, const QString& tid)
{
    qInfo("StudentApis postEncourage uid:%s", qUtf8Printable(tid));
    return request(receiver, ApiEndpoints::kClickLike, {{"class_id", classId}, {"tid", tid}});
}

EntityNetworkReplyHolder* StudentApis::saveChatContents(QObject* receiver, const ChatContent& chat)
{
    return request(receiver, ApiEndpoints::kSaveChatContents,
        {{"content", chat.content}, {"class_id", chat.class_id}, {"msg_type", chat.msg_type},
            {"user_id", chat.user_id}, {"user_type", chat.user_type}});
}

// baseName() stops at the first dot, so "a.b.png" is sent with the file_name "a". The file part
// and the marker field share the name chatPic.
EntityNetworkReplyHolder* StudentApis::uploadChatPic(QObject* receiver, const QString& filePath)
{
    // The server tells a chat picture by the one character U+0001 in the field chatPic.
    return upload(receiver, ApiEndpoints::kChatPic, QStringLiteral("chatPic"), filePath,
        {{"file_name", QFileInfo(filePath).baseName()}, {"chatPic", QString(QChar(0x0001))}});
}

EntityNetworkReplyHolder* StudentApis::translate(QObject* receiver, const QString& text)
{
    return request(receiver, ApiEndpoints::kTranslate, {{"q", text}, {"to", QStringLiteral("auto")}});
}

// After this call the handle may vanish once the request ends, so callers must not keep the
// pointer beyond that. Use logEventImpl to get a handle without this setting.
EntityNetworkReplyHolder* StudentApis::logEvent(QObject* receiver, const QList<LogEventEntity>& events)
{
    EntityNetworkReplyHolder* holder = logEventImpl(receiver, events);
    holder->setAutoDelete(true);
    return holder;
}

EntityNetworkReplyHolder* StudentApis::logEventImpl(QObject* receiver, const QList<LogEventEntity>& events)
{
    const QString json = eventsJson(events);
    qInfo("logEvent json:%s", qUtf8Printable(json));
    return request(receiver, ApiEndpoints::kLogEvent, {{"json_str", json}});
}

EntityNetworkReplyHolder* StudentApis::uploadLog(QObject* receiver, const QString& zipPath)
{
    // Whole seconds: the division drops the milliseconds.
    QMap<QString, QString> params {
        {"source", sourceText()}, {"time", QString::number(now().toMSecsSinceEpoch() / 1000)}};
    // Identifies the sender from the current user of the build's role: the user id for a student,
    // the login e-mail for a teacher. The value is read at the time of the call, so it reflects
    // whoever is set then.
    if (isStudentApp() != 0)
        params.insert("sid", Singleton<GlobalCurrentUser>::instance()->getUserId());
    else
        params.insert("email", Singleton<TeacherCurrentUser>::instance()->getLoginData().email);
    return upload(receiver, ApiEndpoints::kLogUpload, QStringLiteral("appLog"), zipPath, params);
}

EntityNetworkReplyHolder* StudentApis::checkUpgrade(QObject* receiver)
{
    return request(receiver, ApiEndpoints::kCheckUpgrade,
        {{"type", sourceText()}, {"version", QStringLiteral(APP_VERSION)}});
}

// Goes around request() because the address depends on line and the time-out comes from the
// caller, neither of which an endpoint entry supplies. The reply is not marked as secret.
EntityNetworkReplyHolder* StudentApis::networkingTest(QObject* receiver, NETLINK_TYPE line, int timeoutMs)
{
    return wrap(
        receiver, HttpMgr::instance()->get(BaseApis::getNetworkingTestUrl(line), {}, timeoutMs), false);
}

EntityNetworkReplyHolder* StudentApis::checkChangeClass(QObject* receiver, const QString& cid)
{
    return request(receiver, ApiEndpoints::kCheckChangeClass, {{"cid", cid}});
}

EntityNetworkReplyHolder* StudentApis::getTeacherClassInfo(QObject* receiver, int cid)
{
    // As in getClassInfo, mock mode answers without looking at the lesson id, but under a
    // different response key.
    if (BaseApis::isMockHttpEnabled())
        return mockReply(receiver, "teacher.getclassinfo");
    return request(receiver, ApiEndpoints::kTeacherClassInfo, {{"cid", QString::number(cid)}});
}

EntityNetworkReplyHolder* StudentApis::getScheduleByDay(QObject* receiver, unsigned date)
{
    if (BaseApis::isMockHttpEnabled())
        return mockReply(receiver, "teacher.schedule");
    return request(receiver, ApiEndpoints::kScheduleByDay, {{"date", QString::number(date)}});
}

EntityNetworkReplyHolder* StudentApis::getWebUrl(
    QObject* receiver, const QString& classId, const QString& type)
{
    // source is the teacher code in both builds, not the result of sourceText().
    return request(receiver, ApiEndpoints::kWebUrl,
        {{"source", QStringLiteral("16")}, {"type", type}, {"class_id", classId}});
}

namespace AwardRecord {

// The separator follows every id, the last one too: "7" and "9" give "7|9|". A single id gives
// "7|", and an empty list would give an empty sid, which post() rules out beforehand.
QMap<QString, QString> params(
    const QStringList& sids, const QString& tid, const QString& awardId, const QString& classId)
{
    QString sidText;
    for (const QString& sid : sids)
        sidText += sid + QLatin1Char('|');
    return {{"sid", sidText}, {"tid", tid}, {"award_id", awardId}, {"class_id", classId}};
}

NetWorkReplyHolder* post(
    const QStringList& sids, const QString& tid, const QString& awardId, const QString& classId)
{
    // Nothing is sent without students, so callers must check for null before connecting to the
    // handle.
    if (sids.isEmpty())
        return nullptr;
    const ApiEndpoint& endpoint = ApiEndpoints::kSaveAwardRecord;
    // Uses the endpoint's path and time-out but posts whatever its method says, and returns the
    // transport handle without wrap(), so no receiver is attached here.
    return HttpMgr::instance()->post(BaseApis::getApiUrl(QLatin1String(endpoint.path)),
        params(sids, tid, awardId, classId), endpoint.timeoutMs);
}

} // namespace AwardRecord
