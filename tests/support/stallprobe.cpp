/*
 * A timer slot compares the clock with the previous turn and keeps the largest difference in
 * nanoseconds; during() wraps such a measurement around one step. It must run on the thread being
 * measured, since a blocked loop is what delays the timer.
 */
#include "support/stallprobe.h"

#include <QTest>

StallProbe::StallProbe()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
    });
}

void StallProbe::start()
{
    m_longest = 0;
    m_clock.start();
    m_last = 0;
    m_timer.start();
}

double StallProbe::longest() const
{
    if (!m_clock.isValid())
        return 0.0;
    // With the last turn at 40 ms and the clock at 95 ms, the open gap counts as 55 ms.
    return qMax(m_longest, m_clock.nsecsElapsed() - m_last) / 1e6;
}

double StallProbe::stop()
{
    const double result = longest();
    m_timer.stop();
    return result;
}

double StallProbe::during(
    const std::function<void()>& step, const std::function<bool()>& done, int waitMs, int settleMs)
{
    StallProbe probe;
    probe.start();
    QTimer::singleShot(0, step);
    // Lets the queued step begin before `done` is first asked, as it might still be true from an
    // earlier state.
    QTest::qWait(20);
    const bool finished = QTest::qWaitFor(done, waitMs);
    QTest::qWait(settleMs);
    const double stall = probe.stop();
    return finished ? stall : -1;
}
