#pragma once

#include <QElapsedTimer>
#include <QObject>

// What the program does when the desktop asks it to end (TerminationSignals): what a user does who
// leaves the lesson and quits. Every open classroom window is closed (its ExitClass goes out, the
// media channel and the lesson's connections are left), the messages on their way to the broker
// get a moment to leave (at most kFlushWaitMs), then the live engine is released and the event
// loop ends with code 0. Each step is logged.
class AppTermination : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFlushWaitMs = 2000;

    using QObject::QObject;

    // A request to end by signal signo; a further one while ending is logged and ignored.
    void onSignal(int signo);
    bool isEnding() const { return m_ending; }

private:
    void quitWhenSent();

    bool m_ending = false;
    QElapsedTimer m_clock;
};
