#pragma once

#include <QThread>
#include <condition_variable>
#include <functional>
#include <mutex>

class QTimer;

// Notices a GUI thread that stops processing events: a timer on the GUI thread gives a heartbeat, and
// a watchdog thread waits for each heartbeat with a time-out. When one does not come in time it
// calls onFrozen (the freeze detector manager writes a "frozen" dump there) and then waits without
// time-out for the next heartbeat, so a freeze gives one call however long it lasts. Create, begin
// and end it on the GUI thread; onFrozen runs on the watchdog thread.
class FrozenDetectorUtil : public QThread
{
public:
    static constexpr int kHeartbeatMs = 1000;
    static constexpr int kTimeoutMs = 4000;

    explicit FrozenDetectorUtil(
        std::function<void()> onFrozen, int heartbeatMs = kHeartbeatMs, int timeoutMs = kTimeoutMs);
    // Stops the heartbeat and joins the watchdog: a running thread is never destroyed.
    ~FrozenDetectorUtil() override;

    // Starts the heartbeat and the watchdog; a second call while started only logs.
    void begin();
    // Stops both and waits up to 1000 ms for the watchdog (the destructor waits for the rest).
    void end();
    bool isStarted() const { return m_started; }

    // One heartbeat.
    void slot_on_timeout();

protected:
    void run() override;

private:
    bool shouldStop();
    // Waits for a heartbeat (auto-reset); timeoutMs < 0 waits without time-out. False on time-out.
    bool waitForHeartbeat(int timeoutMs);

    const std::function<void()> m_onFrozen;
    QTimer* m_heartbeat;
    const int m_timeoutMs;

    std::mutex m_eventMutex; // guards m_eventSet
    std::condition_variable m_eventChanged;
    bool m_eventSet = false;

    std::mutex m_mutex; // guards m_stop
    bool m_stop = false;

    bool m_started = false; // GUI thread only
};
