#pragma once

#include "standin-server/localhttpserver.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace BrokerAccess {
class Admin;
}

// A stand-in of the operator's HTTP API on loopback, for tests and for running the client on one
// machine. It serves every endpoint the client calls under each line base ("" for the lines 1 to
// 3 and the default line, "/new" for the main line, "/hook" for the LAN test server), each followed
// by "/NV1" and the endpoint path, plus the line test "<base>/Public/test", the files it names in
// its replies (courseware PDF, audio, video, pictures) under "/files/", and a plain page for every
// other GET (the web pages the client opens in the browser).
//
// The data set is seeded relative to the time the object is made: one student and one teacher
// account, lessons today, in the past and in the coming days, courseware and media files, notices
// and banners, class information with dummy channel keys, and the "PHPSESSID" cookie at login.
// The demo teacher teaches every lesson, so the teacher's day list holds the demo student's lessons
// of that day and both can meet in one lesson; a day without lessons answers 404.
// It checks its callers as the operator's server does: every endpoint but the two logins and the
// line test (which the login window runs before anyone signs in) needs the session cookie
// (PHPSESSID) a login issued, else it answers HTTP 401; a session reaches only the lessons of its
// own account (the lesson's teacher and its students), else HTTP 403, and lists only those; chat
// lines and awards are stored under the session's account, whatever the body names.
// Tests switch failures on per endpoint: a refusal with an errorCode, an HTTP error status, a body
// that is not JSON, a delay, or no answer at all. Every request is recorded. A stand-in with its
// test controls switched on (setTestControls) also takes the same switches over HTTP, from anyone:
//   POST /standin/failure  endpoint, kind (refuse | status | notjson | silent | delay), code,
//                          message, times (-1 until cleared), ms (for delay)
//   POST /standin/clear    clears every failure and delay
class StandInApi : public QObject
{
    Q_OBJECT
public:
    struct Account
    {
        QString username;
        QString password; // the typed password; the client sends its MD5 text
        QString id;
        QString nickname;
        QString email;
        QString mobile;
        bool teacher = false;
    };

    struct Lesson
    {
        QString id;
        qint64 beginTime = 0; // seconds since the epoch
        int minutes = 0;
        QString status; // "1" booked, "3" finished
        QString courseName;
        QString unitName;
        int pages = 0;
        QString nextLessonId; // the next lesson of a continuous series, if any
        QStringList studentIds;
        QString teacherId = demoTeacher().id;
    };

    // One recorded call of an API endpoint.
    struct Call
    {
        QString base; // "", "/new" or "/hook"
        QString endpoint; // the path after "/NV1" (or "/Public/test" for the line test)
        RecordedRequest request;
    };

    enum class Failure
    {
        None,
        Refuse, // HTTP 200 with the given errorCode and errorMsg
        HttpStatus, // the given HTTP status with a JSON body
        NotJson, // HTTP 200 with an HTML body
        NeverAnswer, // the request is read and never answered
    };

    static const Account& demoStudent();
    static const Account& demoTeacher();
    static QString supervisionToken();
    // The failure kind of a control request's "kind" text; false when unknown.
    static bool failureFromText(const QString& text, Failure* failure);
    // A login refused for an unknown account / a wrong password (the operator's codes).
    static constexpr int kUnknownAccount = 404;
    static constexpr int kWrongPassword = 410;
    static constexpr int kUnknownClass = 20004;
    static constexpr int kNotPermitted = 20003;
    static constexpr int kBadRequest = 10001;
    static constexpr int kNoClassThatDay = 404;
    static constexpr int kNotSignedIn = 401; // HTTP status and errorCode
    static constexpr int kNotAMember = 403; // HTTP status and errorCode

    // now: the moment the data set is seeded around (lessons "today" use the local time zone).
    explicit StandInApi(const QDateTime& now = QDateTime::currentDateTime(), QObject* parent = nullptr);
    ~StandInApi() override;

    bool start();
    QString origin() const;

    // Registers every login with the classroom broker through its dynamic-security administrator
    // (BrokerAccess): the classroom user "username_<role>_<uid>" with the session value, and the
    // signalling user <uid> with a signalling key of its own, issued with this login and handed out
    // as the lesson's "sig_key"; both may reach only the account's own lessons. Without it every
    // lesson carries a dummy signalling key and nothing is registered. caFile: of an "ssl://" broker.
    void setBrokerAdmin(const QString& serverUri, const QString& user, const QString& password,
        const QString& caFile = QString());
    // The signalling key issued with the login of a session value (empty when none).
    QString signallingKey(const QString& sessionId) const { return m_signallingKeys.value(sessionId); }
    static constexpr int kBrokerUnavailable = 50001;
    LocalHttpServer* server() const { return m_server; }

    // Failures by endpoint path (for example "/PcClass/classInfo", or "/Public/test"), for the next
    // `times` calls (-1: until cleared). code is the errorCode of a refusal or the HTTP status.
    void setFailure(const QString& endpoint, Failure failure, int code = 0,
        const QString& message = QString(), int times = -1);
    void setDelay(const QString& endpoint, int milliseconds);
    void clearFailures();
    // Whether POST /standin/failure and /standin/clear exist (only for tests; off by default).
    void setTestControls(bool enabled) { m_testControls = enabled; }

    QList<Call> calls() const { return m_calls; }
    QList<Call> callsTo(const QString& endpoint) const;
    Call lastCallTo(const QString& endpoint) const; // an empty call when there is none
    void clearCalls() { m_calls.clear(); }

    const QList<Lesson>& lessons() const { return m_lessons; }
    // Another student account (with its avatar), a member of the lessons named (a bigger class for
    // benchmarks and tests). False when the account's id or user name is taken or a lesson unknown.
    bool addStudent(const Account& student, const QStringList& lessonIds);
    // The notices it serves, in server order ("id", "title", "content", "begin_time", "status" 1 read).
    void setNotices(const QList<QJsonObject>& notices) { m_notices = notices; }
    QList<QJsonObject> notices() const { return m_notices; }
    // The media key that the class information of a lesson carries for a member: that member's
    // own credential for the lesson's media rooms, an HMAC of lesson and uid under the media secret
    // (random unless set; the media server is given the same credentials).
    QString mediaCredential(const QString& classId, const QString& uid) const;
    // Every member's credential of a lesson (its teacher and students); empty for an unknown lesson.
    QStringList mediaCredentials(const QString& classId) const;
    void setMediaSecret(const QByteArray& secret) { m_mediaSecret = secret; }
    QString lastSessionId() const { return m_lastSessionId; }
    QList<QJsonObject> savedChats() const { return m_savedChats; }
    // The awards given, each {"award_id", "class_id", "sid" (as sent, "uid|uid|"), "tid" (the caller)}.
    QList<QJsonObject> savedAwards() const { return m_savedAwards; }
    QList<QJsonArray> loggedEvents() const { return m_loggedEvents; }
    QList<QPair<QString, QByteArray>> uploadedLogs() const { return m_uploadedLogs; }

    // Every endpoint the stand-in serves, with its method ("GET" or "POST").
    QList<QPair<QByteArray, QString>> endpoints() const;

    // A file it serves, by its path under the origin ("/files/..."); empty when unknown.
    QByteArray fileAt(const QString& path) const;

private:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;
    struct Endpoint
    {
        QByteArray method;
        Handler handler;
    };
    struct FailureSetting
    {
        Failure failure = Failure::None;
        int code = 0;
        QString message;
        int times = -1;
        int delayMs = 0;
    };

    void seed(const QDateTime& now);
    void addEndpoints();
    void addFile(const QString& path, const QByteArray& content, const QByteArray& contentType);
    ScriptedResponse dispatch(const RecordedRequest& request);
    ScriptedResponse answerEndpoint(
        const QString& base, const QString& endpoint, const RecordedRequest& request);
    ScriptedResponse control(const RecordedRequest& request);
    // A file under "/files/"; with the query "avinfo" the storage service's media description
    // {"format": {"duration": seconds as text, ...}} of a media file instead.
    ScriptedResponse serveFile(const RecordedRequest& request) const;
    ScriptedResponse webPage(const RecordedRequest& request) const;

    const Lesson* lesson(const QString& id) const;
    const Account* account(const QString& id) const;
    // The account of the session the request carries; nullptr when it carries none this stand-in issued.
    const Account* caller(const RecordedRequest& request) const;
    static bool isMember(const Lesson& lesson, const Account& account);
    // The lesson named by the parameter `key` when the caller is one of its members; otherwise
    // nullptr and the refusal in *refusal: unknownCode for a lesson that does not exist (0: the
    // same 403 as for another account's lesson).
    const Lesson* callersLesson(
        const RecordedRequest& request, const QString& key, int unknownCode, ScriptedResponse* refusal) const;
    QString fileUrl(const QString& path) const;
    QJsonObject servedNotice(QJsonObject notice) const;
    QJsonObject classInfo(
        const Lesson& lesson, const QString& clientTs, const RecordedRequest& request) const;
    QJsonObject bookedCourse(const Lesson& lesson) const;
    QJsonObject teacherClassDetails(const Lesson& lesson) const;
    QJsonObject teacherScheduleRow(const Lesson& lesson, const QDate& today) const;
    QJsonArray videos(const Lesson& lesson) const;
    QJsonObject agoraKeys(const QString& classId, const RecordedRequest* request = nullptr) const;
    // Registers the login of account under sessionId with the broker; false with the reason.
    bool registerLogin(const Account& account, const QString& sessionId, QString* error);

    ScriptedResponse login(const RecordedRequest& request, bool teacher);

    LocalHttpServer* m_server = nullptr;
    QHash<QString, Endpoint> m_endpoints;
    QHash<QString, FailureSetting> m_failures;
    QHash<QString, QPair<QByteArray, QByteArray>> m_files; // path -> content, content type
    QHash<QString, QString> m_mediaSeconds; // path of a media file -> its length in seconds, as text
    QList<Call> m_calls;
    QList<Account> m_accounts;
    QList<Lesson> m_lessons;
    QList<QJsonObject> m_notices;
    QList<QJsonObject> m_savedChats;
    QList<QJsonObject> m_savedAwards;
    QHash<QString, QString> m_sessions; // session value -> account id
    bool m_testControls = false;
    QList<QJsonArray> m_loggedEvents;
    QList<QPair<QString, QByteArray>> m_uploadedLogs;
    QString m_lastSessionId;
    QHash<QString, QString> m_signallingKeys; // session value -> signalling key
    QByteArray m_mediaSecret;
    std::unique_ptr<BrokerAccess::Admin> m_brokerAdmin;
    QString m_brokerUri;
    QString m_brokerUser;
    QString m_brokerPassword;
    QString m_brokerCaFile;
    int m_nextUpload = 1;
    int m_keyGeneration = 1;
};
