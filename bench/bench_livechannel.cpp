// The lesson's media channel through a private Janus server, members in separate processes:
//  - frame latency: from the moment a picture is captured (stamped into its pixels) to its arrival
//    in another member's view, with the client's jitter buffer setting (p50, p95), two members;
//  - CPU of one member sending and receiving 640x480 at 15 fps with four others (five members),
//    in % of one core, and the same with two members as the reference;
//  - both again with the client's whole engine in each member (capture, hand-off to the channel,
//    views on the GUI thread, playback), pictures stamped as the engine hands them to the channel.
// The short form (NORVALE_BENCH_QUICK=1) measures for 3 s instead of 10 s.

#include "benchmode.h"
#include "live/mediachannel.h"
#include "support/channelmember.h"
#include "support/janusserver.h"
#include "support/processstats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const int kMeasureMs = Bench::scaled(10000, 3000);

void print(const char* figure, double value, const char* unit)
{
    std::printf("%s: %.1f %s\n", figure, value, unit);
    std::fflush(stdout);
}

struct Run
{
    std::vector<std::unique_ptr<ChannelMember>> members;
    QStringList uids;
};

// Starts n members in room, each sending stamped 640x480 pictures at 15 fps and watching all others,
// and waits until every member sees every other's pictures.
bool startMembers(JanusServer& server, const QString& room, int n, Run* run)
{
    for (int i = 0; i < n; ++i)
        run->uids.append(QString::number(9100 + i));
    for (int i = 0; i < n; ++i) {
        auto member = std::make_unique<ChannelMember>();
        if (!member->start(server)) {
            std::fprintf(stderr, "member %d did not start\n", i);
            return false;
        }
        member->send(QStringLiteral("join"),
            {{"room", room}, {"key", server.admit(room, run->uids.at(i))}, {"uid", run->uids.at(i)},
                {"stamp", true}, {"width", 640}, {"height", 480}, {"fps", 15},
                {"audio", "audiotestsrc is-live=true wave=sine volume=0.3"}});
        for (const QString& other : qAsConst(run->uids)) {
            if (other != run->uids.at(i))
                member->send(QStringLiteral("watch"), {{"uid", other}});
        }
        run->members.push_back(std::move(member));
    }
    for (int i = 0; i < n; ++i) {
        for (const QString& other : qAsConst(run->uids)) {
            if (other == run->uids.at(i))
                continue;
            if (!run->members[size_t(i)]->waitForFrames(other, 30, 30000)) {
                std::fprintf(stderr, "member %s sees no pictures of %s:\n%s\n", qPrintable(run->uids.at(i)),
                    qPrintable(other), qPrintable(run->members[size_t(i)]->errors()));
                return false;
            }
        }
    }
    return true;
}

// The same with the client's whole engine in each member (virtual camera and tone, views, playback).
bool startEngineMembers(JanusServer& server, const QString& room, int n, Run* run)
{
    for (int i = 0; i < n; ++i)
        run->uids.append(QString::number(9200 + i));
    for (int i = 0; i < n; ++i) {
        auto member = std::make_unique<ChannelMember>();
        if (!member->start(server, {}, QStringLiteral("liveengineclient"))) {
            std::fprintf(stderr, "engine member %d did not start\n", i);
            return false;
        }
        member->send(QStringLiteral("start"), {{"uid", run->uids.at(i)}, {"stamp", true}});
        member->send(
            QStringLiteral("join"), {{"channel", room}, {"key", server.admit(room, run->uids.at(i))}});
        for (const QString& other : qAsConst(run->uids)) {
            if (other != run->uids.at(i))
                member->send(QStringLiteral("view"), {{"uid", other}});
        }
        run->members.push_back(std::move(member));
    }
    for (int i = 0; i < n; ++i) {
        for (const QString& other : qAsConst(run->uids)) {
            if (other != run->uids.at(i) && !run->members[size_t(i)]->waitForFrames(other, 30, 30000)) {
                std::fprintf(stderr, "engine member %s sees no pictures of %s:\n%s\n",
                    qPrintable(run->uids.at(i)), qPrintable(other),
                    qPrintable(run->members[size_t(i)]->errors()));
                return false;
            }
        }
    }
    return true;
}

// Latency samples collected by every member since the last call: (count, p50, p95) of each.
std::vector<QJsonArray> latencies(Run& run)
{
    std::vector<QJsonArray> result;
    for (auto& member : run.members) {
        const int before = member->events(QStringLiteral("latency")).size();
        member->send(QStringLiteral("latency"));
        member->waitFor(QStringLiteral("latency"), 5000, [&](const ChannelMember::Event&) {
            return member->events(QStringLiteral("latency")).size() > before;
        });
        const auto answers = member->events(QStringLiteral("latency"));
        if (answers.size() > before)
            result.push_back(answers.last().args);
        else
            std::fprintf(stderr, "a member did not answer for its latency\n");
    }
    return result;
}

// CPU use of each member over the measuring time, in % of one core.
std::vector<double> memberCpu(Run& run, qint64 serverPid, double* serverPercent)
{
    std::vector<double> start;
    for (auto& member : run.members)
        start.push_back(ProcessStats::cpuSeconds(member->pid()));
    const double serverStart = ProcessStats::cpuSeconds(serverPid);
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(kMeasureMs);
    const double seconds = double(clock.elapsed()) / 1000.0;
    std::vector<double> percent;
    for (size_t i = 0; i < run.members.size(); ++i)
        percent.push_back((ProcessStats::cpuSeconds(run.members[i]->pid()) - start[i]) / seconds * 100.0);
    *serverPercent = (ProcessStats::cpuSeconds(serverPid) - serverStart) / seconds * 100.0;
    return percent;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString reason = JanusServer::unavailableReason();
    if (!reason.isEmpty()) {
        std::fprintf(stderr, "bench_livechannel: %s\n", qPrintable(reason));
        return 1;
    }
    JanusServer server;
    for (const char* room : {"latency", "two", "five", "engine"})
        server.addRoom(QLatin1String(room));
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "bench_livechannel: %s\n", qPrintable(error));
        return 1;
    }
    print("jitter buffer", MediaChannel::settingsFromConfig().jitterMs, "ms");

    double twoMemberCpu = 0.0;
    {
        Run run;
        if (!startMembers(server, QStringLiteral("latency"), 2, &run))
            return 1;
        latencies(run); // drops what was measured while starting
        QThread::msleep(kMeasureMs);
        double p50 = 0.0;
        double p95 = 0.0;
        const std::vector<QJsonArray> measured = latencies(run);
        if (measured.size() != run.members.size())
            return 1;
        for (const QJsonArray& figures : measured) {
            p50 = qMax(p50, figures.at(1).toDouble());
            p95 = qMax(p95, figures.at(2).toDouble());
        }
        print("frame latency p50", p50, "ms");
        print("frame latency p95", p95, "ms");
        double serverPercent = 0.0;
        const std::vector<double> cpu = memberCpu(run, server.pid(), &serverPercent);
        for (double percent : cpu)
            twoMemberCpu = qMax(twoMemberCpu, percent);
        print("member cpu, 2 members", twoMemberCpu, "% of one core");
    }
    {
        Run run;
        if (!startMembers(server, QStringLiteral("five"), 5, &run))
            return 1;
        latencies(run);
        double serverPercent = 0.0;
        const std::vector<double> cpu = memberCpu(run, server.pid(), &serverPercent);
        double highest = 0.0;
        double sum = 0.0;
        for (double percent : cpu) {
            highest = qMax(highest, percent);
            sum += percent;
        }
        double p95 = 0.0;
        for (const QJsonArray& figures : latencies(run))
            p95 = qMax(p95, figures.at(2).toDouble());
        print("member cpu, 5 members (mean)", sum / double(cpu.size()), "% of one core");
        print("member cpu, 5 members (highest)", highest, "% of one core");
        std::printf("member cpu, 5 members ratio: %.2fx 2 members\n",
            twoMemberCpu > 0 ? highest / twoMemberCpu : 0.0);
        print("server cpu, 5 members", serverPercent, "% of one core");
        print("frame latency p95, 5 members", p95, "ms");
    }
    {
        Run run;
        if (!startEngineMembers(server, QStringLiteral("engine"), 5, &run))
            return 1;
        latencies(run);
        double serverPercent = 0.0;
        const std::vector<double> cpu = memberCpu(run, server.pid(), &serverPercent);
        double highest = 0.0;
        for (double percent : cpu)
            highest = qMax(highest, percent);
        double p50 = 0.0;
        double p95 = 0.0;
        for (const QJsonArray& figures : latencies(run)) {
            p50 = qMax(p50, figures.at(1).toDouble());
            p95 = qMax(p95, figures.at(2).toDouble());
        }
        print("engine frame latency p50, 5 members", p50, "ms");
        print("engine frame latency p95, 5 members", p95, "ms");
        print("engine member cpu, 5 members (highest)", highest, "% of one core");
    }
    return 0;
}
