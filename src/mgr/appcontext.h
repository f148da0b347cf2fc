#pragma once

#include "mgr/singletonmgrbase.h"

#include <QString>

// The times of the lesson that is open now: begin time, length, server clock offset, in-class flag
// and class type. The lesson's class id is the lesson context's (its member list's), not kept here.
// Used on the GUI thread only.
class AppContext : public SingletonMgrBase
{
public:
    void setClassBeginTime(int seconds) { m_classBeginTime = seconds; }
    void setClassDuration(int seconds) { m_classDuration = seconds; }
    void setIsInClass(bool inClass) { m_isInClass = inClass; }
    void setClassType(const QString& classType) { m_classType = classType; }
    // Server clock minus this client's clock, in milliseconds.
    void setTimeOffset(qint64 milliseconds) { m_timeOffset = milliseconds; }

    int getClassBeginTime() const { return m_classBeginTime; }
    int getClassDuration() const { return m_classDuration; }
    bool getIsInClass() const { return m_isInClass; }
    QString getClassType() const { return m_classType; }
    qint64 getTimeOffset() const { return m_timeOffset; }

    // Forgets the lesson when the classroom closes; the class type stays.
    void clearClassInfo();

    // The class start's conversion of the class information's begin_time text: seconds since the
    // epoch, 0 when the text is not a number that fits.
    static int beginTimeFromText(const QString& text);

private:
    int m_classBeginTime = 0; // seconds since 1970-01-01 UTC
    qint64 m_timeOffset = 0; // milliseconds
    int m_classDuration = 0; // seconds
    bool m_isInClass = false;
    QString m_classType;
};
