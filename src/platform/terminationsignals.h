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
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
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
