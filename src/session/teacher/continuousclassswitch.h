#pragma once

#include "mgr/http/baseentity.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class EntityNetworkReplyHolder;

// The teacher's move of a one-to-one lesson straight into the next lesson of the teacher's day (a
// continuous class). The switch is offered once the lesson has run ten minutes by the server's
// clock; a press asks the server whether the next lesson may follow, and on its yes the lesson is
// told (SwitchClass with the next class id) and "zolive_switch_class" is raised, on which the lobby
// closes this classroom and enters the next lesson. The class page shows the button and the
// prompts this object asks for. GUI thread only.
class ContinuousClassSwitch : public QObject
{
    Q_OBJECT
public:
    // Seconds of lesson after which the switch is offered.
    static constexpr qint64 kOfferAfterSeconds = 600;
    static const QString kStudentAbsentText;
    static const QString kNoNextClassText;

    // Seconds the lesson has run: now (client clock, seconds since the epoch) corrected by the
    // server offset (milliseconds, server minus client), minus the begin time (seconds).
    static qint64 elapsedSeconds(qint64 nowSecs, qint64 offsetMs, qint64 beginSecs);
    // The switch is offered after kOfferAfterSeconds of lesson, or at any time when the device
    // setting "showSwitch" reads as the integer 1.
    static bool isOffered(qint64 elapsedSecs, const QString& showSwitchSetting);
    // The lesson after classId among the day's lessons; empty when classId is the day's last
    // lesson or not one of the day's lessons at all (then there is nothing to follow on from).
    static QString nextClassId(const QVector<QString>& dayClassIds, const QString& classId);

    explicit ContinuousClassSwitch(QObject* parent = nullptr);
    ~ContinuousClassSwitch() override;

    // isOffered for the open lesson now: the clock, the lesson context's begin time and offset, and
    // the device settings.
    static bool isOfferedNow();

    // The teacher pressed the switch in lesson classId; dayClassIds are the day's lessons in order,
    // studentInClass whether the lesson's student is in the channel. Emits what the page shows.
    void press(const QString& classId, const QVector<QString>& dayClassIds, bool studentInClass);
    // A server check is running (further presses ask nothing more).
    bool isChecking() const { return !m_check.isNull(); }

signals:
    void signal_hideSwitchBtn();
    void signal_showSwitchBtn();
    // A two-second prompt for the teacher.
    void signal_prompt(const QString& text);
    // The lesson was told to move to nextClassId (after the message and the live event).
    void signal_switched(const QString& nextClassId);

public slots:
    void slot_onSuccess_checkChangeClass(QString response);
    void slot_onFailure_checkChangeClass(BaseEntity entity);

private:
    void releaseCheck();

    QPointer<EntityNetworkReplyHolder> m_check;
    QString m_classId; // the lesson of the running check
    QVector<QString> m_dayClassIds;
};
