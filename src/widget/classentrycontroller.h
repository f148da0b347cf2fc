#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "mgr/http/baseentity.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class EntityNetworkReplyHolder;
class KxAny;
class WidgetClassRoom;

// The clock comparison of a class-information request (the reply's "cs_ts").
using ActionLogTimerInfo = CsTsInfo;

// What entering a lesson needs of the lobby window: a new classroom window, its questions and
// notices, the loading cover while the class information loads, and minimising or restoring
// itself around the lesson.
class ClassEntryHost
{
public:
    virtual ~ClassEntryHost() = default;
    // A new classroom window with no parent (not shown).
    virtual WidgetClassRoom* createClassRoom() = 0;
    // Another lesson is running (its begin time "hh:mm"): switch to classId? true for Yes.
    virtual bool askSwitchClass(const QString& runningBeginTime, const QString& classId) = 0;
    // The lesson is not today's (student role).
    virtual void showNotToday() = 0;
    // The class-information request failed with result.
    virtual void showEntryFailure(const BaseEntity& result) = 0;
    // The loading cover over the lobby: shown while the class information loads, closed after.
    virtual void showLoadingCover() = 0;
    virtual void closeLoadingCover() = 0;
    // The lesson started: the lobby minimises (and hides too, in supervision).
    virtual void minimiseForLesson(bool hide) = 0;
    // The lesson ended (not by a switch): the lobby shows itself again.
    virtual void showAfterLesson() = 0;
};

// Entering a lesson from the lobby: the one way in for lesson cards, the supervision launch, a
// restart, the server's re-entry request and the continuous class. It keeps the one classroom
// window (created on the first entry, kept until it closes), asks the server for the lesson's
// class information (one request at a time: a running one is aborted before the next starts, and
// only the latest request's reply is used), checks the day (student role), measures the clock lag
// between server and client, reports the entry and starts the lesson in the classroom window; it
// reports the exit when the classroom closes, re-enters on the server's request and follows the
// teacher to the next lesson of a continuous class.
class ClassEntryController : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int kReEnterDelayMs = 1000;

    // Listens to the hub's classroom open, close and re-enter signals and to the live event
    // "zolive_switch_class" while it exists.
    explicit ClassEntryController(ClassEntryHost* host, QObject* parent = nullptr);
    ~ClassEntryController() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    QDateTime now() const;
    void setReEnterDelayMs(int milliseconds) { m_reEnterDelayMs = milliseconds; }

    // Enters (or switches to) the lesson classId.
    void joinClass(const QString& classId);
    // Asks the server for the lesson's class information (aborting a running request).
    void getClassInfo(const QString& classId);
    // The lag to add to the local clock (ms since the epoch: nowMs) to get the server's clock.
    static qint64 countDelayTimes(const ActionLogTimerInfo& info, qint64 nowMs);
    qint64 countDelayTimes(const ActionLogTimerInfo& info) const;
    // The lesson begins on today's local date.
    static bool isToday(const QString& beginTime, const QDateTime& now);

    WidgetClassRoom* classRoom() const { return m_classRoom; }
    // The lesson entered last: the member list's lesson (kept after the lesson closed, for a
    // re-entry).
    QString currentClassId() const;
    bool isLoading() const { return m_loading; }
    const ClassInfoEntity& classInfo() const { return m_classInfo; }
    // The day's class ids handed to each new classroom window (the teacher lobby fills them).
    void setDayClassIds(const QStringList& ids) { m_dayClassIds = ids; }
    QStringList dayClassIds() const { return m_dayClassIds; }
    QString nextClassId() const { return m_nextClassId; }

    // The live event of a continuous class: payload the next lesson's id.
    void onSwitchClassEvent(const QString& name, const KxAny& payload);
    void switchToClass(const QString& nextClassId);

public slots:
    void slot_onStart_getClassInfo();
    void slot_onFinish_getClassInfo();
    void slot_onSuccess_getClassInfo(const QString& response);
    void slot_onFailure_getClassInfo(const BaseEntity& result);
    void slot_classroom_opened(const QString& classId, bool isSwitch);
    void slot_classroom_closed(const QString& classId, bool isSwitch);
    void slot_reEnterClassRoom();
    void slot_reEnterClassroomImp();

private:
    WidgetClassRoom* createClassRoom();
    bool isCurrentReply() const;
    void endLoading();
    // The member list takes the lesson classId (the one record of the lesson's id).
    void enterLesson(const QString& classId);
    void reportClassIo(const QString& classId, int ioType, bool isSwitch, const char* eventKey);

    ClassEntryHost* m_host;
    QPointer<WidgetClassRoom> m_classRoom;
    QPointer<EntityNetworkReplyHolder> m_classInfoRequest;
    bool m_loading = false;
    ClassInfoEntity m_classInfo;
    bool m_reEnter = false;
    QStringList m_dayClassIds;
    QString m_nextClassId;
    Clock m_clock;
    int m_reEnterDelayMs = kReEnterDelayMs;
};
