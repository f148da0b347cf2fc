#pragma once

#include "biz/httpapi/apiendpoints.h"
#include "biz/httpapi/baseapis.h"
#include "biz/httpapi/entity/webentity.h"
#include "mgr/singletonmgrbase.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class EntityNetworkReplyHolder;
class NetWorkReplyHolder;

// The chat record that the chat panel stores on the server.
struct ChatContent
{
    QString content;
    QString class_id;
    QString msg_type;
    QString user_id;
    QString user_type;
};

// The booked-lesson window of the lobby's summary request: four calendar weeks from the Monday two
// weeks before this week's Monday to the first instant of the Sunday of next week, in local time.
struct BookedClassWindow
{
    int gmtOffset = 0; // seconds east of UTC
    qint64 beginTime = 0; // seconds since the epoch
    qint64 endTime = 0; // seconds since the epoch
};

// The calls to the operator's API. Each operation builds its parameters (sent in ascending key
// order), hands the request to HttpMgr with the endpoint's time-out and returns a new handle whose
// parent is `receiver`; the caller connects to it and reads the reply. Nothing waits and nothing
// is parsed here. Reach it through Singleton<StudentApis>::instance(); the teacher windows use it
// too, except for the teacher login and fast-land token (TeacherApis).
class StudentApis : public SingletonMgrBase
{
public:
    using Clock = std::function<QDateTime()>;

    EntityNetworkReplyHolder* login(QObject* receiver, const QString& username, const QString& password);
    EntityNetworkReplyHolder* getBookedClassList(QObject* receiver);
    EntityNetworkReplyHolder* getBookedCourseDetails(QObject* receiver, int date);
    EntityNetworkReplyHolder* getClassInfo(QObject* receiver, const QString& classId);
    // ioType 0 on entering the classroom, 1 on leaving; isChange when it is part of switching to
    // another lesson.
    EntityNetworkReplyHolder* postClassIo(QObject* receiver, const QString& cid, int ioType, bool isChange);
    EntityNetworkReplyHolder* updateSdkSig(QObject* receiver, const QString& userId, const QString& classId);
    EntityNetworkReplyHolder* getFastLandToken(QObject* receiver);
    EntityNetworkReplyHolder* getBannerList(QObject* receiver);
    EntityNetworkReplyHolder* getStuMsg(QObject* receiver);
    EntityNetworkReplyHolder* getAllNotice(QObject* receiver);
    EntityNetworkReplyHolder* readNotice(QObject* receiver, const QString& id);
    EntityNetworkReplyHolder* hasPermissionSupervise(
        const QString& token, const QString& cid, QObject* receiver);
    EntityNetworkReplyHolder* postEncourage(QObject* receiver, const QString& classId, const QString& tid);
    EntityNetworkReplyHolder* saveChatContents(QObject* receiver, const ChatContent& chat);
    EntityNetworkReplyHolder* uploadChatPic(QObject* receiver, const QString& filePath);
    // On success the translation is the errorMsg of the reply.
    EntityNetworkReplyHolder* translate(QObject* receiver, const QString& text);
    // Sends the events and lets the handle delete itself when the request ends.
    EntityNetworkReplyHolder* logEvent(QObject* receiver, const QList<LogEventEntity>& events);
    EntityNetworkReplyHolder* logEventImpl(QObject* receiver, const QList<LogEventEntity>& events);
    EntityNetworkReplyHolder* uploadLog(QObject* receiver, const QString& zipPath);
    EntityNetworkReplyHolder* checkUpgrade(QObject* receiver);
    EntityNetworkReplyHolder* networkingTest(QObject* receiver, NETLINK_TYPE line, int timeoutMs);
    EntityNetworkReplyHolder* checkChangeClass(QObject* receiver, const QString& cid);
    EntityNetworkReplyHolder* getTeacherClassInfo(QObject* receiver, int cid);
    EntityNetworkReplyHolder* getScheduleByDay(QObject* receiver, unsigned date);
    EntityNetworkReplyHolder* getWebUrl(QObject* receiver, const QString& classId, const QString& type);

    // The local time every operation takes as "now"; tests set a fixed one. An empty clock restores
    // the system clock.
    void setClock(Clock clock);
    QDateTime now() const;

    static BookedClassWindow bookedClassWindow(const QDateTime& localNow);
    // "15" in the student build, "16" in the teacher build.
    static QString sourceText();
    // The parameters of a login request; the password goes out as its MD5 text.
    static QMap<QString, QString> loginParams(
        const QString& username, const QString& password, const QString& source);
    // The events as one compact JSON array of {"type", "key", "value"}.
    static QString eventsJson(const QList<LogEventEntity>& events);

    // Sends one request of the endpoint table to the current line ("/NV1" + path).
    static EntityNetworkReplyHolder* request(
        QObject* receiver, const ApiEndpoint& endpoint, const QMap<QString, QString>& params);
    static EntityNetworkReplyHolder* upload(QObject* receiver, const ApiEndpoint& endpoint,
        const QString& fileControlName, const QString& filePath, const QMap<QString, QString>& params);
    // Wraps a transport handle for an endpoint's reply.
    static EntityNetworkReplyHolder* wrap(QObject* receiver, NetWorkReplyHolder* holder, bool secretReply);

private:
    Clock m_clock;
};

// The award record of the teacher's prize page: a form POST that the page follows through the
// transport handle itself. sid carries every student id followed by "|". Null for an empty list.
namespace AwardRecord {
QMap<QString, QString> params(
    const QStringList& sids, const QString& tid, const QString& awardId, const QString& classId);
NetWorkReplyHolder* post(
    const QStringList& sids, const QString& tid, const QString& awardId, const QString& classId);
} // namespace AwardRecord
