// Start-up: from starting the student program to its login window shown, and the resident memory
// at that moment, each beside a bare Qt widgets window (bench/reference/barewindow.cpp) started the
// same way, runs alternating. The program is the tests' copy, whose hooks note the clock and the
// memory once the window shows and then end the loop. The short form (NORVALE_BENCH_QUICK=1) takes
// three runs of each.

#include "benchmode.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
const int kRuns = Bench::scaled(15, 3);
constexpr int kRunTimeoutMs = 30000;

struct Start
{
    double ms = -1.0;
    double mib = -1.0;
};

qint64 monotonicMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Runs the program once in a home of its own; its first "start" line says when its window showed.
Start runOnce(const QString& program, const QStringList& arguments, const QString& logPath,
    const QProcessEnvironment& environment)
{
    QFile::remove(logPath);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 startedUs = monotonicMicroseconds();
    process.start(program, arguments);
    if (!process.waitForFinished(kRunTimeoutMs)) {
        std::fprintf(stderr, "%s did not end within %d ms\n", qUtf8Printable(program), kRunTimeoutMs);
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly)) {
        std::fprintf(
            stderr, "%s left no start line (exit code %d)\n", qUtf8Printable(program), process.exitCode());
        return {};
    }
    static const QRegularExpression pattern(QStringLiteral(R"(^start .*monotonicUs=(\d+) rssKiB=(\d+))"));
    const QRegularExpressionMatch match
        = pattern.match(QString::fromUtf8(log.readAll().split('\n').value(0)));
    if (!match.hasMatch()) {
        std::fprintf(stderr, "%s wrote no start line\n", qUtf8Printable(program));
        return {};
    }
    Start start;
    start.ms = (match.captured(1).toLongLong() - startedUs) / 1000.0;
    start.mib = match.captured(2).toLongLong() / 1024.0;
    return start;
}

void figure(const char* name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
}

void ratio(const char* name, double value, const char* reference)
{
    std::printf("%s ratio: %.3fx %s\n", name, value, reference);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString bare = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("barewindow"));
    const QString client = TestSupport::programWithTestHooksPath(QStringLiteral("norvale-student"));
    const QString logPath = dir.filePath(QStringLiteral("start.log"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("NORVALE_TEST_EXIT_CODES"), QStringLiteral("0"));
    environment.insert(QStringLiteral("NORVALE_TEST_CYCLE_LOG"), logPath);

    // One run of each first, unmeasured: the files they read are then in the page cache for both.
    runOnce(bare, {logPath}, logPath, environment);
    runOnce(client, {}, logPath, environment);
    QVector<double> bareMs, bareMiB, clientMs, clientMiB;
    for (int run = 0; run < kRuns; ++run) {
        const Start reference = runOnce(bare, {logPath}, logPath, environment);
        const Start login = runOnce(client, {}, logPath, environment);
        if (reference.ms < 0 || login.ms < 0) {
            std::fprintf(stderr, "a run did not report its window (%s)\n",
                reference.ms < 0 ? "bare window" : "login window");
            return 1;
        }
        bareMs.append(reference.ms);
        bareMiB.append(reference.mib);
        clientMs.append(login.ms);
        clientMiB.append(login.mib);
    }
    figure("start-up to a bare Qt widgets window p50", median(bareMs), "ms");
    figure("start-up to the login window p50", median(clientMs), "ms");
    ratio("start-up to the login window p50", median(clientMs) / median(bareMs), "a bare Qt widgets window");
    figure("memory at a bare Qt widgets window p50", median(bareMiB), "MiB");
    figure("memory at the login window p50", median(clientMiB), "MiB");
    ratio("memory at the login window p50", median(clientMiB) / median(bareMiB), "a bare Qt widgets window");
    return 0;
}
