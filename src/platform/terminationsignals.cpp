/*
 * Termination signals travel from a signal handler through a non-blocking pipe to a socket
 * notifier, whose slot turns each byte into a Qt signal. The pipe, the earlier handlers and the
 * watchdog's state are globals, because a handler gets no object pointer. The constructor prepares
 * the pipe and the watchdog before it installs the handlers, and the destructor undoes this in
 * reverse. The watchdog thread sleeps on a semaphore until the first signal under a deadline, then
 * waits out that deadline and ends the process.
 */
#include "platform/terminationsignals.h"

#include <QSocketNotifier>
#include <QtDebug>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends: [0] read on the GUI thread, [1] written by the handler.
int g_pipe[2] = {-1, -1};
// Entry i belongs to kSignals[i]: the constructor fills it and the destructor restores from it.
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];

// The watchdog: its deadline (0: none), the signal that woke it, and the semaphore the handler
// posts (sem_post is async-signal-safe). Made once per process and never destroyed: the watchdog
// thread may outlive every object of the class.
std::atomic<int> g_exitDeadlineMs {0};
std::atomic<int> g_watchedSignal {0};
// Goes from false to true once and stays so: later signals do not post again, and a later object
// can no longer change the deadline.
std::atomic<bool> g_watchdogWoken {false};
sem_t* g_watchdogWake = nullptr;

void sleepMs(int ms)
{
    // nanosleep writes the time still left back into its argument, so an interrupted sleep resumes
    // instead of starting over. 1500 ms becomes 1 s and 500000000 ns.
    struct timespec left = {ms / 1000, long(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) { }
}

void watchdog()
{
    while (::sem_wait(g_watchdogWake) != 0 && errno == EINTR) { }
    sleepMs(g_exitDeadlineMs.load());
    const int signo = g_watchedSignal.load();
    static const char kLine[] = "termination watchdog: the program did not end in time; ending it now\n";
    // Written straight to stderr first, so this notice does not depend on the Qt log. The length
    // leaves out the terminating NUL.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
    // The log line from a thread of its own: a log writer that is stuck cannot hold the exit.
    std::atomic<bool> logged {false};
    std::thread([signo, &logged] {
        qCritical("termination watchdog: still running %d ms after %s; ending now with code %d",
            g_exitDeadlineMs.load(), qUtf8Printable(TerminationSignals::nameOf(signo)), 128 + signo);
        logged = true;
    }).detach();
    // At most 20 naps of 5 ms. The detached thread's reference to logged holds because this
    // function never returns: _exit ends the process.
    for (int waited = 0; waited < TerminationSignals::kLogWaitMs && !logged.load(); waited += 5)
        sleepMs(5);
    ::_exit(128 + signo);
}

// Starts the watchdog thread once per process; false when it cannot run.
bool startWatchdog()
{
    static bool started = false;
    if (!started) {
        auto* wake = new sem_t;
        if (::sem_init(wake, 0, 0) != 0) {
            delete wake;
            return false;
        }
        // The semaphore must be in place before the thread starts, as the thread waits on it at
        // once. A failed sem_init leaves started false, so a later object tries again.
        g_watchdogWake = wake;
        std::thread(watchdog).detach();
        started = true;
    }
    return true;
}

void onSignal(int signo)
{
    // The interrupted code may be about to read errno, which the calls below can change.
    const int savedErrno = errno;
    if (g_exitDeadlineMs.load() > 0 && !g_watchdogWoken.exchange(true)) {
        // Stored before the post, so the woken watchdog reads the right number for its exit code,
        // such as 143 for SIGTERM (15).
        g_watchedSignal = signo;
        ::sem_post(g_watchdogWake);
    }
    const unsigned char byte = static_cast<unsigned char>(signo);
    // A full pipe drops the byte: requests already waiting say the same.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

bool makePipe()
{
    if (::pipe(g_pipe) != 0)
        return false;
    // Close-on-exec keeps the pipe out of programs started from here; non-blocking keeps the
    // handler from hanging on a full pipe.
    for (const int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void closePipe()
{
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        // The -1 also marks that no object is active, which the constructor tests.
        fd = -1;
    }
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : TerminationSignals(0, parent)
{
}

TerminationSignals::TerminationSignals(int exitDeadlineMs, QObject* parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0) {
        qCritical("termination signals: another handler object is active; this one does nothing");
        return;
    }
    if (!makePipe()) {
        qCritical("termination signals: no pipe (errno %d); SIGTERM, SIGINT and SIGHUP end the program "
                  "at once",
            errno);
        closePipe();
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (exitDeadlineMs > 0 && !startWatchdog()) {
        qCritical("termination signals: no watchdog (errno %d); a stuck program may outlive a signal", errno);
        exitDeadlineMs = 0;
    }
    if (!g_watchdogWoken.load())
        g_exitDeadlineMs = exitDeadlineMs;
    // Installed last, since a signal may arrive at once and the handler uses the pipe and the
    // semaphore.
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    m_active = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_active)
        return;
    // The handlers go first, so that no signal writes to a closed pipe; the notifier goes before
    // the descriptor it watches.
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    m_notifier.reset();
    closePipe();
}

QString TerminationSignals::nameOf(int signo)
{
    switch (signo) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signo);
    }
}

void TerminationSignals::readPipe()
{
    unsigned char bytes[16];
    // Bytes beyond 16 stay in the pipe and activate the notifier again. A failed read gives -1 and
    // the loop does not run.
    const ssize_t count = ::read(g_pipe[0], bytes, sizeof(bytes));
    for (ssize_t i = 0; i < count; ++i)
        emit signal_received(int(bytes[i]));
}
