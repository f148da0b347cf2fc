/*
 * Couples a GUI-side timer and a watchdog thread through two flags, each under its own mutex:
 * m_eventSet carries heartbeats to the watchdog, m_stop tells it to leave. The watchdog sleeps on
 * the heartbeat event only, so whoever sets m_stop must also signal that event, and run tests
 * m_stop again after each wait.
 */
#include "utility/frozendetectorutil.h"

#include "platform/crashdumpwriter.h"

#include <QTimer>
#include <QtDebug>
#include <chrono>
#include <utility>

FrozenDetectorUtil::FrozenDetectorUtil(std::function<void()> onFrozen, int heartbeatMs, int timeoutMs)
    : m_onFrozen(std::move(onFrozen))
    , m_heartbeat(new QTimer(this))
    , m_timeoutMs(timeoutMs)
{
    m_heartbeat->setInterval(heartbeatMs);
    m_heartbeat->setSingleShot(false);
    // The timer lives in the thread that created this object, not in the watchdog, so its beats
    // cease when that thread's event loop stalls.
    QObject::connect(m_heartbeat, &QTimer::timeout, m_heartbeat, [this] { slot_on_timeout(); });
}

FrozenDetectorUtil::~FrozenDetectorUtil()
{
    if (m_started)
        end();
    // Still running means that end gave up after its limited wait, for example while onFrozen was
    // busy. This wait has no limit, because a QThread must not be destroyed while it runs.
    if (isRunning()) {
        qWarning("waiting for the frozen thread to end");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        slot_on_timeout();
        wait();
    }
}

void FrozenDetectorUtil::begin()
{
    qInfo("start");
    if (m_started) {
        qCritical("already started");
        return;
    }
    // An earlier watchdog that outlived end()'s wait must be gone before a new one starts.
    if (isRunning())
        wait();
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        // The wake-up in end uses this flag and may leave it set; the new run must not take it for
        // a heartbeat.
        m_eventSet = false;
    }
    m_heartbeat->start();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Has to be false before start, or run would leave at its first test.
        m_stop = false;
    }
    start();
    m_started = true;
}

void FrozenDetectorUtil::end()
{
    qInfo("end");
    m_heartbeat->stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before the wake-up: in the other order the watchdog could consume the event, see no
        // stop and go back to sleep.
        m_stop = true;
    }
    slot_on_timeout(); // wakes a watchdog that waits without time-out
    if (!wait(1000))
        qWarning("the frozen thread has not ended yet");
    m_started = false;
    qInfo("end gone");
}

// The flag stays set until a wait consumes it, so a beat given while onFrozen is running is not
// lost.
void FrozenDetectorUtil::slot_on_timeout()
{
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_eventSet = true;
    }
    m_eventChanged.notify_one();
}

bool FrozenDetectorUtil::shouldStop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

bool FrozenDetectorUtil::waitForHeartbeat(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_eventMutex);
    // The condition keeps a spurious wake-up from passing as a heartbeat and ends the wait at once
    // if the flag is already set.
    const auto isSet = [this] { return m_eventSet; };
    if (timeoutMs < 0)
        m_eventChanged.wait(lock, isSet);
    else if (!m_eventChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
        return false;
    m_eventSet = false;
    return true;
}

void FrozenDetectorUtil::run()
{
    CrashDumpWriter::ensureAltStack();
    qInfo("frozen thread starts");
    int wait = m_timeoutMs;
    while (!shouldStop()) {
        const bool heartbeat = waitForHeartbeat(wait);
        // A wake-up may come from end instead of the timer, and a time-out during shutdown must
        // not be reported as a freeze. Leaving by break still reaches releaseAltStack.
        if (shouldStop()) {
            qWarning("should exited after wait");
            break;
        }
        if (heartbeat) {
            wait = m_timeoutMs;
            continue;
        }
        qCritical("frozen:OnWaitTimeout, the main thread is frozen");
        wait = -1; // until the GUI thread runs again: one dump per freeze
        qCritical("frozen:start DumpMiniDump");
        if (m_onFrozen)
            m_onFrozen();
    }
    qInfo("frozen thread ends");
    CrashDumpWriter::releaseAltStack();
}
