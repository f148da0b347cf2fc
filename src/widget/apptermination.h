#pragma once

#include "platform/terminationsignals.h"

#include <QElapsedTimer>
#include <QObject>
#include <memory>

// What the program does when the desktop asks it to end (TerminationSignals): what a user does who
// leaves the lesson and quits. Every open classroom window is closed (its ExitClass goes out, the
// media channel and the lesson's connections are left), the messages on their way to the broker
// get a moment to leave (at most kFlushWaitMs), then the live engine is released and the event
// loop ends with code 0. Each step is logged.
//
// Whatever happens on the way, the process ends within kExitDeadlineMs of the signal: past it the
// termination watchdog (TerminationSignals) ends it from its own thread, a busy or stuck GUI thread
// notwithstanding. The flush wait lies well inside it.
class AppTermination : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFlushWaitMs = 1000;
    static constexpr int kExitDeadlineMs = 1500;

    using QObject::QObject;

    // Catches the termination signals with the watchdog's deadline and hands them to `answer`, as
    // the programs do for each cycle; the signals are caught while the result lives.
    static std::unique_ptr<TerminationSignals> catchSignals(AppTermination* answer);

    // A request to end by signal signo; a further one while ending is logged and ignored.
    void onSignal(int signo);
    bool isEnding() const { return m_ending; }

private:
    void quitWhenSent();

    bool m_ending = false;
    QElapsedTimer m_clock;
};
