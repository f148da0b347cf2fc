// A lesson's cost per client: two members of the stand-in's lesson, each the student client's
// classroom in a process of its own (the classpeer helper: signed in to the stand-in, the lesson's
// classroom window started as the lobby starts it, signalling and MQTT through a real broker, video
// both ways on the virtual devices through a private Janus server). Printed per client: resident
// memory and CPU (% of one core) over the first minute, and the memory's growth per minute over
// the whole run. The reference is the same video through the bare media channel alone (two
// livemember helpers sending and receiving 640x480 at 15 fps, the client's default profile), measured
// for a minute in the same run.
//
// NORVALE_BENCH_CLASSROOM_MINUTES sets the whole run (default 10, at least 2) for a shorter run.

#include "standin-server/standinapi.h"
#include "support/channelmember.h"
#include "support/impeer.h"
#include "support/janusserver.h"
#include "support/mosquittobroker.h"
#include "support/networknamespace.h"
#include "support/processstats.h"
#include "support/standinclient.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
const QString kClassId = QStringLiteral("9001"); // the stand-in's lesson of two students
const QString kMediaKey = QStringLiteral("dummy-media-key-9001-1");
const QString kReferenceRoom = QStringLiteral("reference");
const QString kReferencePin = QStringLiteral("bench-key");
constexpr int kMinuteMs = 60000;
constexpr int kStartMs = 60000;
constexpr int kFrames = 30; // pictures each member must have seen before measuring

struct Account
{
    QString phone;
    QString password;
    QString uid;
};

void print(const char* figure, double value, const char* unit)
{
    std::printf("%s: %.1f %s\n", figure, value, unit);
    std::fflush(stdout);
}

void printRatio(const char* figure, double value, const char* reference)
{
    std::printf("%s ratio: %.2fx %s\n", figure, value, reference);
    std::fflush(stdout);
}

int minutesOfRun()
{
    bool ok = false;
    const int minutes = qEnvironmentVariableIntValue("NORVALE_BENCH_CLASSROOM_MINUTES", &ok);
    return ok ? qMax(2, minutes) : 10;
}

// Pictures of uid the classpeer has shown so far (-1 when it did not answer).
int framesSeenBy(ImPeer& peer, const QString& uid, int id)
{
    peer.send(ImPeer::command(QStringLiteral("state"), {{"id", id}, {"uid", uid}}));
    const ImPeer::Event state = peer.waitFor(
        QStringLiteral("state"), 5000, [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; });
    return state.args.isEmpty() ? -1 : state.args.at(1).toInt();
}

// CPU of each process over `ms`, in % of one core.
std::vector<double> cpuOver(const std::vector<qint64>& pids, int ms)
{
    std::vector<double> start;
    for (qint64 pid : pids)
        start.push_back(ProcessStats::cpuSeconds(pid));
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(ms);
    const double seconds = double(clock.elapsed()) / 1000.0;
    std::vector<double> percent;
    for (size_t i = 0; i < pids.size(); ++i)
        percent.push_back((ProcessStats::cpuSeconds(pids[i]) - start[i]) / seconds * 100.0);
    return percent;
}

double largest(const std::vector<double>& values)
{
    double most = 0.0;
    for (double value : values)
        most = qMax(most, value);
    return most;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString reason = JanusServer::unavailableReason();
    if (!reason.isEmpty()) {
        std::fprintf(stderr, "bench_classroom: %s\n", qPrintable(reason));
        return 1;
    }
    const int minutes = minutesOfRun();
    qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
    JanusServer janus;
    janus.addRoom(kClassId, kMediaKey);
    janus.addRoom(kReferenceRoom, kReferencePin);
    QString error;
    if (!janus.start(&error) || !NetworkNamespace::enter(janus.memberNamespace(), &error)) {
        std::fprintf(stderr, "bench_classroom: %s\n", qPrintable(error));
        return 1;
    }
    // From here on this process and its children live in the members' network.
    janus.exportToEnvironment();
    MosquittoBroker broker;
    broker.setOpen(true);
    if (!broker.start(&error)) {
        std::fprintf(stderr, "bench_classroom: %s\n", qPrintable(error));
        return 1;
    }
    broker.exportToEnvironment();
    StandInApi api;
    if (!api.start()) {
        std::fprintf(stderr, "bench_classroom: the stand-in API did not start\n");
        return 1;
    }
    StandInClient::pointAt(api.origin());

    const std::vector<Account> accounts = {
        {StandInApi::demoStudent().username, StandInApi::demoStudent().password,
            StandInApi::demoStudent().id},
        {QStringLiteral("13800000003"), QStringLiteral("norvale-mia"), QStringLiteral("10002")},
    };
    std::vector<std::unique_ptr<ImPeer>> clients;
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    for (const Account& account : accounts) {
        homes.push_back(std::make_unique<QTemporaryDir>());
        auto client = std::make_unique<ImPeer>(QStringLiteral("classpeer"));
        if (!client->start(TestSupport::environmentWithHome(homes.back()->path()))) {
            std::fprintf(
                stderr, "bench_classroom: a client did not start: %s\n", qPrintable(client->errors()));
            return 1;
        }
        client->send(ImPeer::command(QStringLiteral("enter"),
            {{"account", account.phone}, {"password", account.password}, {"classId", kClassId}}));
        clients.push_back(std::move(client));
    }
    for (auto& client : clients) {
        const ImPeer::Event entered = client->waitFor(QStringLiteral("entered"), kStartMs);
        if (entered.args.isEmpty() || !entered.args.at(0).toBool()) {
            std::fprintf(stderr, "bench_classroom: a client did not enter the lesson: %s\n",
                qPrintable(client->errors().right(3000)));
            return 1;
        }
    }
    // Video flows both ways before anything is measured.
    int query = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        const QString other = accounts[1 - i].uid;
        QDeadlineTimer deadline(kStartMs);
        while (framesSeenBy(*clients[i], other, ++query) <= kFrames) {
            if (deadline.hasExpired()) {
                std::fprintf(stderr, "bench_classroom: client %s shows no pictures of %s\n",
                    qPrintable(accounts[i].uid), qPrintable(other));
                return 1;
            }
            QThread::msleep(200);
        }
    }

    std::vector<qint64> pids;
    for (auto& client : clients)
        pids.push_back(client->pid());
    const std::vector<double> clientCpu = cpuOver(pids, kMinuteMs);
    std::vector<double> firstMiB;
    for (qint64 pid : pids)
        firstMiB.push_back(ProcessStats::residentMiB(pid));
    for (size_t i = 0; i < pids.size(); ++i) {
        const QByteArray name = QStringLiteral("client %1").arg(i + 1).toUtf8();
        print((name + " memory after a minute").constData(), firstMiB[i], "MiB");
        print((name + " cpu over the first minute").constData(), clientCpu[i], "% of one core");
    }
    QThread::msleep((minutes - 1) * kMinuteMs);
    for (size_t i = 0; i < pids.size(); ++i) {
        const double lastMiB = ProcessStats::residentMiB(pids[i]);
        if (lastMiB < 0) {
            std::fprintf(stderr, "bench_classroom: client %zu ended during the run\n", i + 1);
            return 1;
        }
        const QByteArray name = QStringLiteral("client %1").arg(i + 1).toUtf8();
        print((name + " memory after the run").constData(), lastMiB, "MiB");
        print((name + " memory growth").constData(), (lastMiB - firstMiB[i]) * 1024.0 / (minutes - 1),
            "KiB per minute");
    }
    for (auto& client : clients) {
        client->send(ImPeer::command(QStringLiteral("leave")));
        client->waitFor(QStringLiteral("left"), 10000);
        client->stop();
    }

    // The reference: the same video both ways through the bare media channel.
    std::vector<std::unique_ptr<ChannelMember>> members;
    const QStringList uids = {QStringLiteral("9301"), QStringLiteral("9302")};
    for (int i = 0; i < 2; ++i) {
        auto member = std::make_unique<ChannelMember>();
        if (!member->start(janus)) {
            std::fprintf(stderr, "bench_classroom: a reference member did not start\n");
            return 1;
        }
        member->send(QStringLiteral("join"),
            {{"room", kReferenceRoom}, {"pin", kReferencePin}, {"uid", uids.at(i)}, {"stamp", true},
                {"width", 640}, {"height", 480}, {"fps", 15},
                {"audio", "audiotestsrc is-live=true wave=sine volume=0.3"}});
        member->send(QStringLiteral("watch"), {{"uid", uids.at(1 - i)}});
        members.push_back(std::move(member));
    }
    for (int i = 0; i < 2; ++i) {
        if (!members[size_t(i)]->waitForFrames(uids.at(1 - i), kFrames, kStartMs)) {
            std::fprintf(stderr, "bench_classroom: a reference member sees no pictures:\n%s\n",
                qPrintable(members[size_t(i)]->errors()));
            return 1;
        }
    }
    std::vector<qint64> referencePids;
    for (auto& member : members)
        referencePids.push_back(member->pid());
    const std::vector<double> referenceCpu = cpuOver(referencePids, kMinuteMs);
    double referenceMiB = 0.0;
    for (qint64 pid : referencePids)
        referenceMiB = qMax(referenceMiB, ProcessStats::residentMiB(pid));
    print("bare media channel memory after a minute", referenceMiB, "MiB");
    print("bare media channel cpu over a minute", largest(referenceCpu), "% of one core");
    double clientMiB = 0.0;
    for (double mib : firstMiB)
        clientMiB = qMax(clientMiB, mib);
    printRatio("client memory after a minute", clientMiB / referenceMiB, "the bare media channel");
    printRatio("client cpu over the first minute", largest(clientCpu) / qMax(0.1, largest(referenceCpu)),
        "the bare media channel");
    for (auto& member : members)
        member->stop();
    return 0;
}
