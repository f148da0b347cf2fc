/*
 * Moves a running lesson into the next one of the teacher's day. A press passes local checks and
 * then starts a server check whose answer arrives later in one of the two slots. Between press and
 * answer the object holds the request together with its own copy of the class id and the day's
 * list, so the answer is judged against the lesson that was pressed. A non-null request pointer is
 * what marks a check as running, and both slots clear it through releaseCheck. The outcome reaches
 * the page through signals.
 */
#include "session/teacher/continuousclassswitch.h"

#include "biz/httpapi/studentapis.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/appcontext.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/singleton.h"
#include "mgr/zodevicemgr.h"
#include "session/teacher/teacherclassmessages.h"
#include "utility/timeutil.h"

#include <QtDebug>

const QString ContinuousClassSwitch::kStudentAbsentText
    = QStringLiteral("Switch failed, student is not in class");
const QString ContinuousClassSwitch::kNoNextClassText
    = QStringLiteral("Switch failed, no continuous class or the use tool doesn't match");

// The offset is cut to whole seconds towards zero, so a fraction is lost. With now 10000, offset
// -2500 and begin 9400 the result is 10000 - 2 - 9400 = 598, still short of the 600 needed. A
// lesson that has not begun gives a negative number.
qint64 ContinuousClassSwitch::elapsedSeconds(qint64 nowSecs, qint64 offsetMs, qint64 beginSecs)
{
    return nowSecs + offsetMs / 1000 - beginSecs;
}

bool ContinuousClassSwitch::isOffered(qint64 elapsedSecs, const QString& showSwitchSetting)
{
    bool isNumber = false;
    // toInt gives 0 for text that is no number, so a missing or wordy setting leaves the time rule
    // in charge.
    const bool forced = showSwitchSetting.toInt(&isNumber) == 1 && isNumber;
    return elapsedSecs >= kOfferAfterSeconds || forced;
}

QString ContinuousClassSwitch::nextClassId(const QVector<QString>& dayClassIds, const QString& classId)
{
    // With a repeated id the first position counts. An empty entry can itself be the result: for
    // {"a", "", "c"} the lesson after "a" is empty, which callers treat as no next lesson.
    const int at = dayClassIds.indexOf(classId);
    // A lesson that is not among the day's lessons has no next one: the first lesson of the day is
    // an unrelated lesson, not its continuation.
    if (at < 0 || at + 1 >= dayClassIds.size())
        return QString();
    return dayClassIds.at(at + 1);
}

ContinuousClassSwitch::ContinuousClassSwitch(QObject* parent)
    : QObject(parent)
{
}

ContinuousClassSwitch::~ContinuousClassSwitch() = default;

bool ContinuousClassSwitch::isOfferedNow()
{
    const AppContext* context = Singleton<AppContext>::instance();
    const qint64 elapsed
        = elapsedSeconds(TimeUtil::currentSecs(), context->getTimeOffset(), context->getClassBeginTime());
    return isOffered(elapsed, ZoDeviceMgr::instance()->getDeviceConfig(QStringLiteral("showSwitch")));
}

void ContinuousClassSwitch::press(
    const QString& classId, const QVector<QString>& dayClassIds, bool studentInClass)
{
    if (!studentInClass) {
        qWarning("switch class refused: the student is not in class");
        emit signal_prompt(kStudentAbsentText);
        return;
    }
    // The button is hidden before the remaining checks, so a press that ends in the running-check
    // branch also leaves it hidden until an answer arrives.
    emit signal_hideSwitchBtn();
    if (nextClassId(dayClassIds, classId).isEmpty()) {
        qWarning("switch class refused: no lesson follows class:%s", qUtf8Printable(classId));
        emit signal_prompt(kNoNextClassText);
        return;
    }
    if (isChecking()) {
        qInfo("switch class: a check is already running");
        return;
    }
    // Copied because the parameters are references and the answer comes after this call has
    // returned.
    m_classId = classId;
    m_dayClassIds = dayClassIds;
    qInfo("switch class: checking class:%s", qUtf8Printable(classId));
    EntityNetworkReplyHolder* check = Singleton<StudentApis>::instance()->checkChangeClass(this, classId);
    m_check = check;
    connect(check, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &ContinuousClassSwitch::slot_onSuccess_checkChangeClass);
    connect(check, &EntityNetworkReplyHolder::signal_onFailure, this,
        &ContinuousClassSwitch::slot_onFailure_checkChangeClass);
}

void ContinuousClassSwitch::slot_onSuccess_checkChangeClass(QString response)
{
    Q_UNUSED(response) // the server's yes is its error code 200
    releaseCheck();
    const QString next = nextClassId(m_dayClassIds, m_classId);
    if (next.isEmpty()) {
        emit signal_prompt(kNoNextClassText);
        return;
    }
    qInfo("switch class: class:%s moves on to class:%s", qUtf8Printable(m_classId), qUtf8Printable(next));
    // The lesson is told first, because the event raised next leads to this classroom being
    // closed.
    TeacherClassMessages::sendSwitchClass(next);
    ZoLiveUtils::instance()->dispatchEvent(QLatin1String(ZoLiveEvent::SwitchClass), KxAny(next));
    emit signal_switched(next);
}

void ContinuousClassSwitch::slot_onFailure_checkChangeClass(BaseEntity entity)
{
    qWarning("switch class refused by the server, errCode:%d", entity.errorCode);
    emit signal_showSwitchBtn();
    releaseCheck();
    emit signal_prompt(kNoNextClassText);
}

void ContinuousClassSwitch::releaseCheck()
{
    // The slots run inside a signal of this same object, so it is deleted later rather than at
    // once. Clearing the pointer makes isChecking false immediately instead of when the deletion
    // happens.
    if (m_check)
        m_check->deleteLater();
    m_check.clear();
}
