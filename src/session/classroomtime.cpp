#include "session/classroomtime.h"

#include <QDateTime>

ClassroomTime::ClassroomTime(Clock clock)
    : m_clock(std::move(clock))
{
}

void ClassroomTime::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

qint64 ClassroomTime::nowMs() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

qint64 ClassroomTime::serverNowSecs(qint64 clientMs, qint64 offsetMs)
{
    return (clientMs + offsetMs) / 1000;
}

bool ClassroomTime::shouldRemindStart(qint64 beginTime, qint64 serverNow)
{
    return beginTime - serverNow > kRemindBeforeSecs;
}

bool ClassroomTime::isClassOver(int status, qint64 beginTime, qint64 durationSecs, qint64 serverNow)
{
    return status != 1 && beginTime - serverNow < -durationSecs;
}

bool ClassroomTime::shouldOfferReview(bool studentRole, bool isCommented, qint64 elapsedSecs)
{
    return studentRole && !isCommented && elapsedSecs > kReviewAfterSecs;
}
