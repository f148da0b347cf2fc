// A lesson's cost per client, in a class of two and in a class of five: each member the student
// client's classroom in a process of its own (the classpeer helper: signed in to the stand-in, the
// lesson's classroom window started as the lobby starts it, signalling and MQTT through a real
// broker, video every way on the virtual devices through a private Janus server). Printed per class:
// each client's resident memory after a minute and CPU (% of one core) over the first minute, the
// memory's growth per minute over the whole run, and the server's CPU over the first minute. The
// reference is the same video through the bare media channel alone (livemember helpers sending and
// receiving 640x480 at 15 fps, the client's default profile, each watching every other), measured in
// the same run for the same number of members.
//
// NORVALE_BENCH_CLASSROOM_MINUTES sets each class's run (default 10, at least 2). The short form
// (NORVALE_BENCH_QUICK=1) measures over 10 s and runs each class for 20 s.

#include "benchmode.h"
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
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
const QString kClassId = QStringLiteral("9001"); // the stand-in's lesson of two students
constexpr int kStartMs = 60000;
constexpr int kFrames = 30; // pictures each member must have seen of every other before measuring

struct Account
{
    QString phone;
    QString password;
    QString uid;
};

// The measuring window ("the first minute") and each class's whole run, in ms.
int measureMs()
{
    return Bench::scaled(60000, 10000);
}

int runMs()
{
    if (Bench::quick())
        return 20000;
    bool ok = false;
    const int minutes = qEnvironmentVariableIntValue("NORVALE_BENCH_CLASSROOM_MINUTES", &ok);
    return (ok ? qMax(2, minutes) : 10) * 60000;
}

void print(const QString& figure, double value, const char* unit)
{
    Bench::figure(qUtf8Printable(figure), value, unit, 1);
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
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// What a class measured, for the ratios to the bare media channel.
struct ClassFigures
{
    double mostMiB = 0.0;
    double mostCpu = 0.0;
};

// A class of the accounts' clients in the lesson: started, every one seeing every other's pictures,
// then measured and printed as "<label> client <n> ...". False (with the reason on stderr) when it
// could not be measured.
bool measureClass(
    const char* label, const std::vector<Account>& accounts, const JanusServer& janus, ClassFigures* figures)
{
    std::vector<std::unique_ptr<ImPeer>> clients;
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    for (const Account& account : accounts) {
        homes.push_back(std::make_unique<QTemporaryDir>());
        auto client = std::make_unique<ImPeer>(QStringLiteral("classpeer"));
        if (!client->start(TestSupport::environmentWithHome(homes.back()->path()))) {
            std::fprintf(
                stderr, "bench_classroom: a client did not start: %s\n", qPrintable(client->errors()));
            return false;
        }
        client->send(ImPeer::command(QStringLiteral("enter"),
            {{"account", account.phone}, {"password", account.password}, {"classId", kClassId}}));
        clients.push_back(std::move(client));
    }
    const auto leave = [&clients] {
        for (auto& client : clients) {
            client->send(ImPeer::command(QStringLiteral("leave")));
            client->waitFor(QStringLiteral("left"), 10000);
            client->stop();
        }
    };
    for (auto& client : clients) {
        const ImPeer::Event entered = client->waitFor(QStringLiteral("entered"), kStartMs);
        if (entered.args.isEmpty() || !entered.args.at(0).toBool()) {
            std::fprintf(stderr, "bench_classroom: a client did not enter the lesson: %s\n",
                qPrintable(client->errors().right(3000)));
            leave();
            return false;
        }
    }
    // Video flows every way before anything is measured.
    int query = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        for (size_t j = 0; j < accounts.size(); ++j) {
            if (i == j)
                continue;
            QDeadlineTimer deadline(kStartMs);
            while (framesSeenBy(*clients[i], accounts[j].uid, ++query) <= kFrames) {
                if (deadline.hasExpired()) {
                    std::fprintf(stderr, "bench_classroom: %s: client %s shows no pictures of %s\n", label,
                        qPrintable(accounts[i].uid), qPrintable(accounts[j].uid));
                    leave();
                    return false;
                }
                QThread::msleep(200);
            }
        }
    }

    std::vector<qint64> pids;
    for (auto& client : clients)
        pids.push_back(client->pid());
    pids.push_back(janus.pid());
    std::vector<double> cpu = cpuOver(pids, measureMs());
    const double serverCpu = cpu.back();
    cpu.pop_back();
    pids.pop_back();
    std::vector<double> firstMiB;
    for (qint64 pid : pids)
        firstMiB.push_back(ProcessStats::residentMiB(pid));
    for (size_t i = 0; i < pids.size(); ++i) {
        const QString name = QStringLiteral("%1 client %2").arg(QLatin1String(label)).arg(i + 1);
        print(name + QStringLiteral(" memory after a minute"), firstMiB[i], "MiB");
        print(name + QStringLiteral(" cpu over the first minute"), cpu[i], "% of one core");
    }
    print(QStringLiteral("%1 server cpu over the first minute").arg(QLatin1String(label)), serverCpu,
        "% of one core");
    QThread::msleep(qMax(0, runMs() - measureMs()));
    const double minutesAfter = double(runMs() - measureMs()) / 60000.0;
    bool ok = true;
    for (size_t i = 0; i < pids.size(); ++i) {
        const double lastMiB = ProcessStats::residentMiB(pids[i]);
        if (lastMiB < 0) {
            std::fprintf(stderr, "bench_classroom: %s: client %zu ended during the run\n", label, i + 1);
            ok = false;
            continue;
        }
        const QString name = QStringLiteral("%1 client %2").arg(QLatin1String(label)).arg(i + 1);
        print(name + QStringLiteral(" memory after the run"), lastMiB, "MiB");
        print(name + QStringLiteral(" memory growth"), (lastMiB - firstMiB[i]) * 1024.0 / minutesAfter,
            "KiB per minute");
    }
    leave();
    figures->mostMiB = largest(firstMiB);
    figures->mostCpu = largest(cpu);
    return ok;
}

// The same video through the bare media channel: n livemember helpers, each watching every other.
bool measureReference(const char* label, int n, JanusServer& janus, const ClassFigures& client)
{
    const QString room = QStringLiteral("reference%1").arg(n);
    std::vector<std::unique_ptr<ChannelMember>> members;
    QStringList uids;
    for (int i = 0; i < n; ++i)
        uids.append(QString::number(9301 + i));
    for (int i = 0; i < n; ++i) {
        auto member = std::make_unique<ChannelMember>();
        if (!member->start(janus)) {
            std::fprintf(stderr, "bench_classroom: a reference member did not start\n");
            return false;
        }
        member->send(QStringLiteral("join"),
            {{"room", room}, {"key", janus.admit(room, uids.at(i))}, {"uid", uids.at(i)}, {"stamp", true},
                {"width", 640}, {"height", 480}, {"fps", 15},
                {"audio", "audiotestsrc is-live=true wave=sine volume=0.3"}});
        for (const QString& other : qAsConst(uids)) {
            if (other != uids.at(i))
                member->send(QStringLiteral("watch"), {{"uid", other}});
        }
        members.push_back(std::move(member));
    }
    for (int i = 0; i < n; ++i) {
        for (const QString& other : qAsConst(uids)) {
            if (other != uids.at(i) && !members[size_t(i)]->waitForFrames(other, kFrames, kStartMs)) {
                std::fprintf(stderr, "bench_classroom: a reference member sees no pictures:\n%s\n",
                    qPrintable(members[size_t(i)]->errors()));
                return false;
            }
        }
    }
    std::vector<qint64> pids;
    for (auto& member : members)
        pids.push_back(member->pid());
    const std::vector<double> cpu = cpuOver(pids, measureMs());
    double mib = 0.0;
    for (qint64 pid : pids)
        mib = qMax(mib, ProcessStats::residentMiB(pid));
    const QString prefix = QStringLiteral("%1 bare media channel").arg(QLatin1String(label));
    print(prefix + QStringLiteral(" memory after a minute"), mib, "MiB");
    print(prefix + QStringLiteral(" cpu over a minute"), largest(cpu), "% of one core");
    const QByteArray reference = prefix.toUtf8();
    Bench::ratio(qUtf8Printable(QStringLiteral("%1 client memory after a minute").arg(QLatin1String(label))),
        client.mostMiB / qMax(0.1, mib), reference.constData());
    Bench::ratio(
        qUtf8Printable(QStringLiteral("%1 client cpu over the first minute").arg(QLatin1String(label))),
        client.mostCpu / qMax(0.1, largest(cpu)), reference.constData());
    for (auto& member : members)
        member->stop();
    return true;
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
    qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
    StandInApi api;
    // Three more students in the lesson make a class of five.
    const std::vector<Account> more = {
        {QStringLiteral("13800000011"), QStringLiteral("norvale-ada"), QStringLiteral("10011")},
        {QStringLiteral("13800000012"), QStringLiteral("norvale-ben"), QStringLiteral("10012")},
        {QStringLiteral("13800000013"), QStringLiteral("norvale-cai"), QStringLiteral("10013")},
    };
    for (const Account& account : more) {
        const StandInApi::Account student {account.phone, account.password, account.uid,
            QStringLiteral("Student %1").arg(account.uid), account.uid + QStringLiteral("@norvale.test"),
            account.phone, false};
        if (!api.addStudent(student, {kClassId})) {
            std::fprintf(
                stderr, "bench_classroom: the stand-in took no student %s\n", qPrintable(account.uid));
            return 1;
        }
    }
    JanusServer janus;
    // The lesson's room admits the media credentials the stand-in issues to its members.
    janus.addRoom(kClassId, api.mediaCredentials(kClassId));
    janus.addRoom(QStringLiteral("reference2"));
    janus.addRoom(QStringLiteral("reference5"));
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
    if (!StandInClient::start(api)) {
        std::fprintf(stderr, "bench_classroom: the stand-in API did not start\n");
        return 1;
    }

    std::vector<Account> two = {
        {StandInApi::demoStudent().username, StandInApi::demoStudent().password,
            StandInApi::demoStudent().id},
        {QStringLiteral("13800000003"), QStringLiteral("norvale-mia"), QStringLiteral("10002")},
    };
    std::vector<Account> five = two;
    five.insert(five.end(), more.begin(), more.end());

    bool ok = true;
    ClassFigures twoFigures;
    ClassFigures fiveFigures;
    const bool twoMeasured = measureClass("class of 2", two, janus, &twoFigures);
    const bool fiveMeasured = measureClass("class of 5", five, janus, &fiveFigures);
    ok = twoMeasured && fiveMeasured;
    if (twoMeasured)
        ok = measureReference("class of 2", 2, janus, twoFigures) && ok;
    if (fiveMeasured)
        ok = measureReference("class of 5", 5, janus, fiveFigures) && ok;
    return ok ? 0 : 1;
}
