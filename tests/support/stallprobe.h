#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// The longest gap between two turns of the GUI thread's event loop, from start() to stop() (or to
// now, longest()): a timer of 1 ms notes each turn, so the gap is how long the thread did not get
// back to its loop. For the benchmarks and tests that measure how long input stalls an interface.
class StallProbe : public QObject
{
public:
    StallProbe();
    void start();
    // The longest gap so far, in milliseconds, counting the one still open.
    double longest() const;
    // Stops the probe; the longest gap in milliseconds.
    double stop();

    // Runs step on the event loop, waits until done (at most waitMs) and then settleMs more for
    // what the step leaves for the next turns: the longest stall meanwhile, or -1 when it was not
    // done in time.
    static double during(
        const std::function<void()>& step, const std::function<bool()>& done, int waitMs, int settleMs);

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
