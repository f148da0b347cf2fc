#pragma once

#include <QtGlobal>
#include <functional>

// The classroom's comparisons with the lesson's begin time, on the server's clock: now is the
// client's clock in milliseconds plus the lesson context's server-client offset, in whole seconds.
// The clock is replaceable so that the thresholds can be checked at exact instants.
class ClassroomTime
{
public:
    using Clock = std::function<qint64()>; // milliseconds since the epoch

    // More than this many seconds before the begin time, the start reminder is shown.
    static constexpr qint64 kRemindBeforeSecs = 60;
    // More than this many seconds after the begin time, leaving offers the lesson review.
    static constexpr qint64 kReviewAfterSecs = 900;

    explicit ClassroomTime(Clock clock = {});
    void setClock(Clock clock);

    qint64 nowMs() const;
    // (client ms + offset ms) / 1000.
    static qint64 serverNowSecs(qint64 clientMs, qint64 offsetMs);
    qint64 serverNowSecs(qint64 offsetMs) const { return serverNowSecs(nowMs(), offsetMs); }

    // The lesson begins in more than a minute.
    static bool shouldRemindStart(qint64 beginTime, qint64 serverNow);
    // The lesson's end (begin + duration) has passed and the lesson's status is not 1.
    static bool isClassOver(int status, qint64 beginTime, qint64 durationSecs, qint64 serverNow);
    // Student role only, not reviewed yet, and more than 15 minutes since the begin time.
    static bool shouldOfferReview(bool studentRole, bool isCommented, qint64 elapsedSecs);

private:
    Clock m_clock;
};
