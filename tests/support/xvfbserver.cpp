/*
 * Runs Xvfb as a child process and learns its display number through a pipe. Starting forks,
 * executes the program and blocks until the number arrives or the time is up; stopping ends the
 * child and collects its exit status. A positive m_pid means there is a child still to be
 * collected, which a failed start and the destructor both settle through stop.
 */
#include "support/xvfbserver.h"

#include <QStandardPaths>
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {
QString xvfbProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
}

qint64 nowMs()
{
    timespec ts {};
    // The monotonic clock keeps the start deadline right when the system time is changed.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::isAvailable()
{
    return !xvfbProgram().isEmpty();
}

bool XvfbServer::start(int width, int height)
{
    const QByteArray program = xvfbProgram().toLocal8Bit();
    if (program.isEmpty()) {
        std::fprintf(stderr, "XvfbServer: no Xvfb program\n");
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // The argument texts are made before the fork, so the child allocates no memory between fork
    // and exec.
    const QByteArray fdText = QByteArray::number(fds[1]);
    const QByteArray screen = QByteArray::number(width) + 'x' + QByteArray::number(height) + "x24";

    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Only the read end is closed: the write end must survive exec, as the server reports on
        // it.
        close(fds[0]);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execl(program.constData(), "Xvfb", "-displayfd", fdText.constData(), "-screen", "0",
            screen.constData(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the write end closed, a child that dies makes read return 0 at
    // once instead of leaving the loop to run out its time.
    close(fds[1]);
    m_pid = pid;

    // The server writes its display number and a line feed once it accepts connections.
    QByteArray number;
    const qint64 deadline = nowMs() + 10000;
    // The number may arrive in pieces, so only the line feed ends it. The 100 ms polls let the
    // deadline be looked at again.
    while (!number.endsWith('\n') && nowMs() < deadline) {
        pollfd pfd {fds[0], POLLIN, 0};
        const int ready = poll(&pfd, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, int(n));
    }
    close(fds[0]);
    if (!number.endsWith('\n')) {
        std::fprintf(stderr, "XvfbServer: Xvfb did not start\n");
        stop();
        return false;
    }
    m_display = ':' + number.trimmed();
    return true;
}

void XvfbServer::useForApplication() const
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", m_display);
}

void XvfbServer::stop()
{
    // Also guards the kill below: with a pid of -1 it would signal every process the user may
    // signal.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Bounded: Xvfb ends at once on SIGTERM; a stuck one is killed after 5 s.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        usleep(10000);
    }
    kill(m_pid, SIGKILL);
    // May block without a limit, since SIGKILL cannot be caught or ignored.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}
