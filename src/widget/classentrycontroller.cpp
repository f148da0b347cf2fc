/*
 * Takes the user from a lesson id to a running classroom window and back to the lobby. joinClass
 * records the id in the member list, makes a window if there is none and asks for the class
 * information; the reply slot then checks the day, sets the clock offsets, announces the opening
 * and starts the window. Opening and closing come back as hub signals, whose slots send the join
 * and exit reports. Re-entry closes the window and, after a delay, asks again with the id still
 * held by the member list.
 */
#include "widget/classentrycontroller.h"

#include "biz/httpapi/entity/httpentity.h"
#include "biz/httpapi/entity/webentity.h"
#include "biz/httpapi/studentapis.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/actionlog.h"
#include "mgr/appcontext.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/logeventmgr.h"
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "role/buildrole.h"
#include "utility/jsonutil.h"
#include "utility/timeutil.h"
#include "utility/userlist.h"
#include "widget/student/supervisionclass.h"
#include "widget/widgetclassroom.h"

#include <QTimer>
#include <QtDebug>

ClassEntryController::ClassEntryController(ClassEntryHost* host, QObject* parent)
    : QObject(parent)
    , m_host(host)
{
    SignalQueueMgr* hub = Singleton<SignalQueueMgr>::instance();
    connect(hub, &SignalQueueMgr::signal_classroom_open, this, &ClassEntryController::slot_classroom_opened);
    connect(hub, &SignalQueueMgr::signal_classroom_close, this, &ClassEntryController::slot_classroom_closed);
    connect(
        hub, &SignalQueueMgr::signal_classroom_reEnter, this, &ClassEntryController::slot_reEnterClassRoom);
    // The live event is registered by hand and is no Qt signal, so the destructor has to take it
    // out again with the same name, method and receiver.
    ZoLiveUtils::instance()->registEventHandle(
        QLatin1String(ZoLiveEvent::SwitchClass), &ClassEntryController::onSwitchClassEvent, this);
}

ClassEntryController::~ClassEntryController()
{
    // The live singleton may already be gone when the controller is destroyed. The hub connections
    // need no such step, as Qt drops them with the receiver.
    if (ZoLiveUtils::exists()) {
        ZoLiveUtils::instance()->removeEventHandle(
            QLatin1String(ZoLiveEvent::SwitchClass), &ClassEntryController::onSwitchClassEvent, this);
    }
}

QDateTime ClassEntryController::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

WidgetClassRoom* ClassEntryController::createClassRoom()
{
    // The pointer is replaced without closing an earlier window, so callers must have closed it or
    // have none. An empty day list is not handed on.
    m_classRoom = m_host->createClassRoom();
    if (m_classRoom && !m_dayClassIds.isEmpty())
        m_classRoom->setClassIdList(m_dayClassIds);
    return m_classRoom;
}

void ClassEntryController::joinClass(const QString& classId)
{
    qInfo().noquote() << "joinClass _classId:" << classId;
    ActionLog::instance()->ClickInfo(
        QStringLiteral("click_join_class"), QStringLiteral("{classId:%1}").arg(classId));
    // m_loading turns true in the request's start slot and false when its reply or failure is
    // handled, so a second click in that time does nothing, even for a different lesson.
    if (m_loading) {
        qInfo("joinClass ignored: the class information of %s is loading", qUtf8Printable(currentClassId()));
        return;
    }
    if (!m_classRoom)
        createClassRoom();
    if (!m_classRoom) {
        qCritical("joinClass: no classroom window could be made");
        return;
    }
    if (!m_classRoom->isInClass()) {
        enterLesson(classId);
        getClassInfo(classId);
        return;
    }
    if (m_classRoom->getClassId() != classId) {
        const QString begin
            = QDateTime::fromSecsSinceEpoch(Singleton<AppContext>::instance()->getClassBeginTime())
                  .toString(QStringLiteral("hh:mm"));
        qWarning(
            "You are aleady in a class (%s), classId:%s.", qUtf8Printable(begin), qUtf8Printable(classId));
        // The pointer is tested again after the question, because the window can go while the
        // question waits for its answer and the QPointer then turns null.
        if (!m_host->askSwitchClass(begin, classId)) {
            if (m_classRoom)
                m_classRoom->showNormal();
            return;
        }
        // The running lesson closes under its own id (its exit message and report), then the
        // member list takes the next one.
        if (m_classRoom)
            m_classRoom->close();
        enterLesson(classId);
        createClassRoom();
        getClassInfo(classId);
        return;
    }
    // The running lesson: bring its window to the front.
    enterLesson(classId);
    m_classRoom->showMinimized();
    m_classRoom->showNormal();
}

QString ClassEntryController::currentClassId() const
{
    return UserList::instance()->getClassId();
}

void ClassEntryController::enterLesson(const QString& classId)
{
    UserList::instance()->setClassId(classId);
}

void ClassEntryController::getClassInfo(const QString& classId)
{
    qInfo().noquote() << "getClassInfo classId:" << classId;
    if (m_classInfoRequest) {
        // One request at a time: the running one ends here and reports nothing more.
        qInfo("getClassInfo: the running request is aborted");
        m_classInfoRequest->abort();
        m_classInfoRequest = nullptr;
    }
    EntityNetworkReplyHolder* holder = Singleton<StudentApis>::instance()->getClassInfo(this, classId);
    holder->setAutoDelete(true); // gone once its request has ended
    // The holder deletes itself after its request and the QPointer then reads null, so a finished
    // request is not aborted through a dangling pointer.
    m_classInfoRequest = holder;
    connect(holder, &EntityNetworkReplyHolder::signal_onStart, this,
        &ClassEntryController::slot_onStart_getClassInfo);
    connect(holder, &EntityNetworkReplyHolder::signal_onFinish, this,
        &ClassEntryController::slot_onFinish_getClassInfo);
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &ClassEntryController::slot_onSuccess_getClassInfo);
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this,
        &ClassEntryController::slot_onFailure_getClassInfo);
}

bool ClassEntryController::isCurrentReply() const
{
    // A superseded request was aborted; should anything of it still arrive, it is not used.
    return !sender() || sender() == m_classInfoRequest;
}

void ClassEntryController::slot_onStart_getClassInfo()
{
    if (!isCurrentReply())
        return;
    // When a new request replaces one that is still loading, the cover is already up and m_loading
    // still true, so it is not shown a second time.
    if (!m_loading) {
        m_loading = true;
        m_host->showLoadingCover();
    }
}

void ClassEntryController::slot_onFinish_getClassInfo()
{
    qInfo("getClassInfo finished.");
}

void ClassEntryController::endLoading()
{
    if (m_loading) {
        m_loading = false;
        m_host->closeLoadingCover();
    }
}

qint64 ClassEntryController::countDelayTimes(const ActionLogTimerInfo& info, qint64 nowMs)
{
    const qint64 client = static_cast<qint64>(info.client_local_ts);
    const qint64 server = static_cast<qint64>(info.server_local_ts);
    const qint64 delay = static_cast<qint64>(info.server_delay);
    // Half of the round trip, less the server's own delay, is added to the server's time stamp to
    // estimate its clock at nowMs. With client 1000, server 5000, delay 20 and nowMs 1120 that is
    // (1120 - 20 - 1000) / 2 = 50, so the lag is 5050 - 1120 = 3930. A local clock ahead of the
    // server gives a negative lag.
    const qint64 lag = server + (nowMs - delay - client) / 2 - nowMs;
    qInfo("<TimeLag> curTimeStamp:%lld, time lag between server and client is offset:%lld",
        static_cast<long long>(nowMs), static_cast<long long>(lag));
    return lag;
}

qint64 ClassEntryController::countDelayTimes(const ActionLogTimerInfo& info) const
{
    return countDelayTimes(info, now().toMSecsSinceEpoch());
}

// Only the calendar day counts, not the hours between: a lesson that began at 23:30 is no longer
// today's at 00:10.
bool ClassEntryController::isToday(const QString& beginTime, const QDateTime& now)
{
    const QString classDate
        = QDateTime::fromSecsSinceEpoch(AppContext::beginTimeFromText(beginTime), Qt::LocalTime)
              .toString(QStringLiteral("yyyy-MM-dd"));
    const QString curDate = now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    qInfo().noquote() << "classDate: " << classDate << "curDate: " << curDate;
    return classDate == curDate;
}

void ClassEntryController::slot_onSuccess_getClassInfo(const QString& response)
{
    if (!isCurrentReply())
        return;
    m_classInfoRequest = nullptr;
    HttpEntity<ClassInfoEntity> reply;
    if (!fromJson(response, reply)) {
        qCritical("from json to ClassInfoEntity failed");
        endLoading();
        return;
    }
    qInfo().noquote() << "slot_onSuccess_getClassInfo classId:" << currentClassId();
    m_classInfo = reply.data;
    endLoading();

    // Only the student role is held to the day. The return leaves the window made but not started,
    // and both time offsets as they were.
    if (isStudentApp() == 1 && !isToday(m_classInfo.begin_time, now())) {
        m_host->showNotToday();
        return;
    }

    const qint64 lag = countDelayTimes(m_classInfo.cs_ts);
    ActionLog::instance()->setTimeOffset(lag);
    if (m_classRoom) {
        if (m_classRoom->isStarted()) {
            // Never one window started twice.
            qWarning("class information of %s arrived for a classroom already started; not started again",
                qUtf8Printable(m_classInfo.class_id));
        } else {
            // The offset has to be in place before the opening is announced and the window starts,
            // so that both already work with the corrected time.
            Singleton<AppContext>::instance()->setTimeOffset(lag);
            Singleton<SignalQueueMgr>::instance()->signalClassroomOpen(m_classInfo.class_id, false);
            m_classRoom->startClass(m_classInfo, false);
            m_host->minimiseForLesson(SupervisionClass::getSupervisionClassFlag());
        }
    }
    ActionLog::instance()->NormalInfo(
        QStringLiteral("get_calssinfo_success"), QStringLiteral("classid=") + currentClassId());
}

void ClassEntryController::slot_onFailure_getClassInfo(const BaseEntity& result)
{
    if (!isCurrentReply())
        return;
    m_classInfoRequest = nullptr;
    const QString line = QStringLiteral("getClassInfo failured, errCode:%1, errMsg:%2")
                             .arg(result.errorCode)
                             .arg(result.errorMsg.left(500));
    qCritical().noquote() << line;
    ActionLog::instance()->ErrorInfo(QStringLiteral("get_classinfo_failure"),
        QStringLiteral("{classid:%1,code:%2,errMsg:%3}")
            .arg(currentClassId())
            .arg(result.errorCode)
            .arg(result.errorMsg.left(500)));
    endLoading();
    m_host->showEntryFailure(result);
    qCritical().noquote() << line;
}

// The callers pass ioType 0 for joining and 1 for leaving. Two reports go out each time: the class
// io record and a log event with the class id as its value.
void ClassEntryController::reportClassIo(
    const QString& classId, int ioType, bool isSwitch, const char* eventKey)
{
    StudentApis* apis = Singleton<StudentApis>::instance();
    // The reports' results are not used: their handles go when their requests end.
    apis->postClassIo(this, classId, ioType, isSwitch)->setAutoDelete(true);
    LogEventEntity event;
    event.type = Singleton<LogEventMgr>::instance()->getEventType();
    event.key = QLatin1String(eventKey);
    event.value = classId;
    apis->logEvent(this, {event});
}

void ClassEntryController::slot_classroom_opened(const QString& classId, bool isSwitch)
{
    reportClassIo(classId, 0, isSwitch, "class/join");
}

void ClassEntryController::slot_classroom_closed(const QString& classId, bool isSwitch)
{
    // With isSwitch set the pointer is kept and the lobby is not brought back; the exit is
    // reported in both cases.
    if (!isSwitch)
        m_classRoom = nullptr; // the window deletes itself
    reportClassIo(classId, 1, isSwitch, "class/exit");
    qInfo("<reEnterClassroom> slot_reEnterClassRoom bReEnterClassroom:%d", m_reEnter ? 1 : 0);
    if (!isSwitch)
        m_host->showAfterLesson();
}

// The payload's type must be exactly QString: a const char* or QByteArray is logged and dropped
// before the cast.
void ClassEntryController::onSwitchClassEvent(const QString& name, const KxAny& payload)
{
    Q_UNUSED(name)
    if (payload.type() != typeid(QString)) {
        qCritical("zolive_switch_class: the payload is not a text");
        return;
    }
    switchToClass(kxAnyCast<QString>(payload));
}

void ClassEntryController::switchToClass(const QString& nextClassId)
{
    // The id is stored before the checks, so nextClassId() reports it even with no window open,
    // and an empty id clears it.
    m_nextClassId = nextClassId;
    if (m_nextClassId.isEmpty())
        return;
    if (!m_classRoom)
        return;
    qInfo().noquote() << "continuous class: next lesson" << m_nextClassId;
    m_classRoom->closeQuitMessageBox();
    // Connected before close(), since the signal may come while close() is still running. The
    // lambda reads m_nextClassId when it runs, so it joins the id stored last.
    connect(m_classRoom, &WidgetClassRoom::onWidgetClassRoomClosed, this, [this] {
        joinClass(m_nextClassId);
        if (m_classRoom)
            m_classRoom->setClassIdList(m_dayClassIds);
    });
    m_classRoom->close();
}

void ClassEntryController::slot_reEnterClassRoom()
{
    qInfo("<reEnterClassroom> slot_reEnterClassRoom bReEnterClassroom:%d", m_reEnter ? 1 : 0);
    m_reEnter = true;
    if (m_classRoom) {
        m_classRoom->close(); // reports the exit
        // Cleared so that the delayed step makes a fresh window; the lesson id stays in the member
        // list meanwhile.
        m_classRoom = nullptr;
    }
    QTimer::singleShot(m_reEnterDelayMs, this, &ClassEntryController::slot_reEnterClassroomImp);
}

void ClassEntryController::slot_reEnterClassroomImp()
{
    qInfo("<reEnterClassroom> start reEnterClassroom bReEnterClassroom:%d", m_reEnter ? 1 : 0);
    m_reEnter = false;
    // A window made by joinClass during the delay is kept. The id is read only now, so the lesson
    // entered last is asked for, and getClassInfo aborts a request still running.
    if (!m_classRoom)
        createClassRoom();
    qInfo("<reEnterClassroom> initionzalized classroom bReEnterClassroom:%d", m_reEnter ? 1 : 0);
    getClassInfo(currentClassId());
    qInfo("<reEnterClassroom> end reEnterClassroom bReEnterClassroom:%d", m_reEnter ? 1 : 0);
}
