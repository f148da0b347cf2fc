#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// The requests to end that the desktop sends a program: SIGTERM (a session ending, a service
// manager, kill), SIGINT and SIGHUP (the terminal or session went away). While an object of this
// class lives, each of them is caught by a handler that only writes the signal's number into a
// pipe (async-signal-safe); the event loop reads it and emits signal_received, so the program ends
// through its ordinary path instead of dying where it stood. The earlier handlers come back when
// the object goes. One object at a time.
//
// With an exit deadline, the first signal also wakes a watchdog thread: should the ordinary path
// not have ended the process `exitDeadlineMs` after the signal (the GUI thread busy or stuck), the
// watchdog logs it (waiting at most kLogWaitMs for the log) and ends the process at once with
// exit code 128 + the signal's number. Once woken it stays armed for the rest of the process, also
// after the object is gone, so the ordinary end's own clean-up is bounded too.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLogWaitMs = 100;

    explicit TerminationSignals(QObject* parent = nullptr);
    // exitDeadlineMs > 0: the watchdog above.
    explicit TerminationSignals(int exitDeadlineMs, QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or a handler could not be set up (logged); the signals then keep their
    // earlier handling.
    bool isActive() const { return m_active; }
    // "SIGTERM", "SIGINT", "SIGHUP", else "signal <n>".
    static QString nameOf(int signo);

signals:
    void signal_received(int signo);

private:
    void readPipe();

    bool m_active = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
