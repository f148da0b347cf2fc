// Crashes on purpose after preparing the dump manager, so that a test can look at what is left behind.
// Usage: crashchild <segv|abort|thread-segv|stack-overflow|wait> [engine-log-file]
// "wait" sleeps until a signal from outside ends it.
// Prints the dump folder on its first output line before crashing.
#include "mgr/actionlog.h"
#include "mgr/minidumpmgr.h"
#include "utility/pathutil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

volatile int* g_badAddress = nullptr;

__attribute__((noinline)) void writeThroughBadPointer()
{
    *g_badAddress = 1;
}

__attribute__((noinline)) int recurseForever(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == -1)
        return 0; // never: the stack runs out first
    return recurseForever(depth + 1) + frame[0];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: crashchild <mode> [engine-log-file]\n");
        return 2;
    }
    ActionLog::instance()->init(
        PathUtil::joinPath(PathUtil::getLogDir(), QStringLiteral("norvale_child.action.log")));
    if (args.size() > 2) {
        const QFileInfo engineLog(args.at(2));
        MiniDumpMgr::setEngineLogFile(engineLog.absolutePath() + QLatin1Char('/'), engineLog.fileName());
    }
    MiniDumpMgr::instance()->init();
    std::printf("%s\n", qUtf8Printable(PathUtil::getDumpDir()));
    std::fflush(stdout);

    g_badAddress = reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(args.size()) * 0 + 16);
    const QString mode = args.at(1);
    if (mode == QLatin1String("segv")) {
        writeThroughBadPointer();
    } else if (mode == QLatin1String("abort")) {
        std::abort();
    } else if (mode == QLatin1String("thread-segv")) {
        std::thread worker(&writeThroughBadPointer);
        worker.join();
    } else if (mode == QLatin1String("stack-overflow")) {
        return recurseForever(0);
    } else if (mode == QLatin1String("wait")) {
        QThread::sleep(60);
        return 4;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 3;
}
