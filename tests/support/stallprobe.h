#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The longest gap between two turns of the GUI thread's event loop, from start() to stop() (or to
// now, longest()): a timer of 1 ms notes each turn, so the gap is how long the thread did not get
// back to its loop. For the benchmarks that measure how long input stalls an interface.
class StallProbe : public QObject
{
public:
    StallProbe();
    void start();
    // The longest gap so far, in milliseconds, counting the one still open.
    double longest() const;
    // Stops the probe; the longest gap in milliseconds.
    double stop();

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
