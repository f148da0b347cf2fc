#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// The longest stall of the GUI thread between start() and stop(): the longest gap between two
// turns of its event loop, seen by a precise timer that asks for a turn every millisecond.
class StallProbe : public QObject
{
public:
    StallProbe();
    void start();
    // The longest gap in milliseconds (the one still open at the stop counts).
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
