#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

// The timer a relogin waits on: a single shot that can be stopped. Replaceable, so that a test
// fires it when it wants instead of waiting.
class ReloginTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ReloginTimer() override = default;

    // (Re)starts the single shot; signal_timeout follows after ms unless stopped first.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void signal_timeout();
};

// The program's relogin timer, on the Qt event loop.
class QtReloginTimer : public ReloginTimer
{
    Q_OBJECT
public:
    explicit QtReloginTimer(QObject* parent = nullptr);

    void start(int ms) override;
    void stop() override;
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// Logs in again, later each time, after a connection of the lesson failed or dropped. The wait
// doubles from 1 s on each attempt and starts over at 2 s when it would pass three minutes: 2, 4,
// 8, ..., 128 s, 2 s, 4 s, ... It is never reset, not even by a successful login. Once stopped
// (the lesson was left) no attempt is scheduled or made any more.
class ReloginBackoff : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFirstDelayMs = 1000;
    static constexpr int kMaxDelayMs = 180000;
    static constexpr int kRestartDelayMs = 2000;

    using Login = std::function<void()>;
    using TimerFactory = std::function<std::unique_ptr<ReloginTimer>()>;

    // The wait that follows `delayMs`: doubled, or kRestartDelayMs when the double passes kMaxDelayMs.
    static int nextDelay(int delayMs);

    // name: the connection in log lines ("agora im", "mqtt"); login runs when the wait is over. The
    // timer comes from timers, a QtReloginTimer without one.
    ReloginBackoff(
        const QString& name, Login login, const TimerFactory& timers = {}, QObject* parent = nullptr);
    ~ReloginBackoff() override;

    // Schedules the next attempt and returns its wait in ms; 0 (nothing scheduled) once stopped. An
    // attempt that is still waiting is replaced by the new one.
    int schedule();
    // Cancels a waiting attempt and refuses every later one.
    void stop();
    // Allows attempts again (a new lesson starts); the wait is kept.
    void restart() { m_stopped = false; }

    int delayMs() const { return m_delayMs; }
    bool isWaiting() const { return m_timer->isActive(); }
    ReloginTimer* timer() const { return m_timer.get(); }

private:
    void fire();

    QString m_name;
    Login m_login;
    std::unique_ptr<ReloginTimer> m_timer;
    int m_delayMs = kFirstDelayMs;
    bool m_stopped = false;
};
