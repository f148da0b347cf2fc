#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QProcess;

// The test's end of the line protocol with a helper program in a child process (the helper's end
// is support/linepeer.h): commands go to it as JSON lines, its reports come back as events
// {name, args} and are kept, so a wait finds one that came earlier at once.
class HelperProcess
{
public:
    struct Event
    {
        QString name;
        QJsonArray args;
        // For "live" events (a live engine event the helper passes on): its name and payload.
        QString liveName() const { return args.at(0).toString(); }
        QJsonValue payload() const { return args.at(1); }
    };
    using Match = std::function<bool(const Event&)>;

    virtual ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // A command line {"cmd": name, field: value...}.
    static QJsonObject command(
        const QString& name, std::initializer_list<QPair<QString, QJsonValue>> fields = {});
    void send(const QJsonObject& command);

    // Waits (bounded: timeoutMs, or the helper's usual wait when negative) until an event named
    // name (and accepted by match) has arrived. Returns it, or an empty event on time-out or when
    // the helper ended.
    Event waitFor(const QString& name, int timeoutMs = -1, const Match& match = {});
    // Events named name received so far.
    QVector<Event> events(const QString& name);
    // Ends the helper politely (its input closes).
    void stop();
    // Ends it at once with SIGKILL: its connections drop without any goodbye.
    void kill();
    // Asks it to end with SIGTERM and waits for its end: the milliseconds it took (its exit code in
    // exitCode), or -1 when it still ran after timeoutMs (it is then killed).
    qint64 terminate(int timeoutMs, int* exitCode = nullptr);
    // Waits for the helper to end by itself: its exit code, or -1 when it crashed or still ran after
    // timeoutMs (it is then killed).
    int waitForExit(int timeoutMs);
    // The helper's process id (0 when it does not run).
    qint64 pid() const;
    // What the helper wrote to its standard error so far.
    QString errors();

protected:
    // How a wait passes the time: turning this process's event loop (the test's own clients live
    // here too), or only reading the helper's output.
    enum class Waiting
    {
        EventLoop,
        OutputOnly,
    };
    HelperProcess(int usualWaitMs, Waiting waiting);

    // Starts the process, made ready to run by the caller, and waits until the helper says "ready".
    bool startReady(std::unique_ptr<QProcess> process);
    void readEvents();
    const QVector<Event>& allEvents() const { return m_events; }

private:
    int m_usualWaitMs;
    Waiting m_waiting;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    QVector<Event> m_events;
    QString m_stderr;
};
