// A hostile member's floods, as they reach another member's client: this process is a student of
// the lesson publishing on the lesson's MQTT topic with its own client, the boardpeer helper is the
// teacher's board (the client's board, message layer and transports in a process of its own,
// ending on SIGTERM as the client does). For each flood: 50,000 ordinary strokes, 20 strokes of
// 70,000 points, 5 strokes of pen width 2,000,000, 5 board texts of 300,000 characters, 20,000
// joins under invented names; the receiving client's longest interface stall (the longest gap of
// its event loop from the flood's start until it has taken in a marker sent after it) and its
// memory growth (its peak resident memory over what it held before). Then the time SIGTERM takes to
// end the receiving client in the middle of a flood.
//
// NORVALE_BENCH_QUICK=1: the short form (fewer messages of each kind). Exits non-zero when a figure
// could not be measured.

#include "biz/im/mqtt/mqttimsdk.h"
#include "boardbenchlesson.h"
#include "mgr/singleton.h"
#include "support/boardflood.h"
#include "support/impeer.h"
#include "support/lessontransports.h"
#include "support/memberlistbuilder.h"
#include "support/processstats.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <cstdio>
#include <functional>

namespace {
const QString kClassId = QStringLiteral("7401");
const QString kSelf = QStringLiteral("1001"); // the hostile student: this process
const QString kPeer = QStringLiteral("2002"); // the teacher whose client is flooded
constexpr int kFloodPage = 0; // the page the board shows
constexpr int kMarkerPage = 2; // where the markers land (a page the floods leave alone)

struct Sizes
{
    int ordinaryStrokes = 50000;
    int longStrokes = 20;
    int widePens = 5;
    int longTexts = 5;
    int joins = 20000;
    int terminationFlood = 50000;
    int waitMs = 600000; // for the client to take in one flood
};

Sizes sizes(bool quick)
{
    Sizes s;
    if (quick) {
        s.ordinaryStrokes = 5000;
        s.longStrokes = 3;
        s.widePens = 2;
        s.longTexts = 2;
        s.joins = 2000;
        s.terminationFlood = 5000;
        s.waitMs = 120000;
    }
    return s;
}

bool fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

int failed(const char* what)
{
    fail(what);
    return 1;
}

QJsonArray membersJson()
{
    return QJsonArray {QJsonObject {{"uid", kPeer}, {"type", 2}}, QJsonObject {{"uid", kSelf}, {"type", 1}}};
}

bool enterLesson()
{
    MemberListBuilder::fromJson(kClassId, kSelf, membersJson()).fill();
    LessonTransports transports(kClassId, kSelf);
    if (!transports.enter())
        return fail(qPrintable(transports.error()));
    return true;
}

template <typename T> void publish(const T& payload, IMMsgType type, const QString& sender = kSelf)
{
    BoardFlood::publish(payload, type, sender);
}

class Bench
{
public:
    Bench(ImPeer& peer, const Sizes& sizes)
        : m_peer(peer)
        , m_sizes(sizes)
    {
    }

    // The command's answer, bounded; an empty event when none came.
    ImPeer::Event ask(const QString& name, std::initializer_list<QPair<QString, QJsonValue>> fields = {},
        int timeoutMs = 10000)
    {
        const int id = ++m_lastId;
        QJsonObject command = ImPeer::command(name, fields);
        command.insert(QStringLiteral("id"), id);
        m_peer.send(command);
        return m_peer.waitFor(
            name, timeoutMs, [id](const ImPeer::Event& e) { return e.args.at(0).toInt() == id; });
    }

    int count(int page, int timeoutMs = 10000)
    {
        const ImPeer::Event event = ask(QStringLiteral("count"), {{"page", page}}, timeoutMs);
        return event.name.isEmpty() ? -1 : event.args.at(1).toInt();
    }

    // Waits (bounded) until the board keeps `expected` drawings on the page.
    bool waitCount(int page, int expected, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        do {
            const int now = count(page, int(qBound<qint64>(1000, deadline.remainingTime(), 600000)));
            if (now == expected)
                return true;
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        return false;
    }

    // Sends `messages` through `send` (one a call), then a marker stroke; prints the longest stall
    // and the memory growth of the receiving client until it had taken the marker in.
    bool flood(const char* name, int messages, const std::function<void(int)>& send)
    {
        BoardFlood::settle(10000);
        QTest::qWait(300); // what came before settles
        const qint64 pid = m_peer.pid();
        const qint64 before = ProcessStats::statusKiB(pid, "VmRSS:");
        QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
            return fail("cannot reset the peak memory mark of the receiving client");
        refs.close();
        if (ask(QStringLiteral("stall.reset")).name.isEmpty())
            return fail("the receiving client did not answer");
        QElapsedTimer sending;
        sending.start();
        for (int i = 0; i < messages; ++i) {
            send(i);
            if (i % 200 == 199)
                QCoreApplication::processEvents();
        }
        BoardFlood::settle(m_sizes.waitMs);
        const double sentMs = sending.elapsed();
        // The marker, after the flood on the same topic: once it is on the board, so is the flood.
        // Sent a second later, when the sender's share of messages has grown back.
        QTest::qWait(1000);
        publish(BoardFlood::stroke(kClassId, kMarkerPage, 2, 3), IMMsgType::WBDraw);
        ++m_markers;
        const bool done = waitCount(kMarkerPage, m_markers, m_sizes.waitMs);
        const ImPeer::Event stall = ask(QStringLiteral("stall"), {}, m_sizes.waitMs);
        const qint64 peak = ProcessStats::statusKiB(pid, "VmHWM:");
        const int kept = count(kFloodPage);
        if (!done || stall.name.isEmpty()) {
            std::fprintf(stderr, "%s: the receiving client did not take the flood in within %d ms\n", name,
                m_sizes.waitMs);
            return false;
        }
        std::printf("%s sent in: %.0f ms\n", name, sentMs);
        std::printf("%s longest interface stall: %.1f ms\n", name, stall.args.at(1).toDouble());
        std::printf("%s memory growth: %.1f MiB\n", name, (peak - before) / 1024.0);
        std::printf("%s drawings kept: %d\n", name, kept);
        std::fflush(stdout);
        // The flood's drawings go (an erasure takes the sender's own off the page) before the next.
        QTest::qWait(1000);
        ErasureData erasure;
        erasure.classid = kClassId;
        erasure.mtlid = QStringLiteral("m1");
        erasure.toPage = kFloodPage + 1;
        publish(erasure, IMMsgType::WBErasure);
        if (!waitCount(kFloodPage, 0, m_sizes.waitMs))
            return fail("the flood's drawings did not go");
        return true;
    }

    // SIGTERM to the receiving client in the middle of a flood: how long until it has ended.
    bool termination()
    {
        BoardFlood::settle(10000);
        QTest::qWait(1000);
        BoardFlood::strokes(kClassId, kSelf, kFloodPage, m_sizes.terminationFlood);
        QTest::qWait(300); // the flood is arriving
        int exitCode = -1;
        const qint64 took = m_peer.terminate(10000, &exitCode);
        if (took < 0)
            return fail("SIGTERM did not end the receiving client within 10 s (killed)");
        std::printf("sigterm during flood to end: %lld ms\n", static_cast<long long>(took));
        std::printf("sigterm during flood exit code: %d\n", exitCode);
        return true;
    }

private:
    ImPeer& m_peer;
    Sizes m_sizes;
    int m_lastId = 0;
    int m_markers = 0;
};

// This process's own log lines (one or more per message sent) would only slow the flood down.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(message.left(500)));
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    const bool quick = qEnvironmentVariableIntValue("NORVALE_BENCH_QUICK") == 1;
    const Sizes size = sizes(quick);

    BoardBenchLesson signedIn;
    if (!signedIn.start(kSelf, kPeer, kClassId) || !enterLesson())
        return 1;
    const QString pdf = signedIn.pdf();

    ImPeer peer(QStringLiteral("boardpeer"));
    if (!peer.start())
        return failed("the boardpeer helper did not start");
    // Its log in files, as the client writes it (a pipe to this process would hold it up).
    peer.send(ImPeer::command(QStringLiteral("log.files"), {{"id", 0}}));
    const ImPeer::Event logging = peer.waitFor(QStringLiteral("log.files"));
    if (logging.name.isEmpty() || !logging.args.at(1).toBool())
        return failed("the receiving client's log files did not open");
    peer.send(ImPeer::command(
        QStringLiteral("user"), {{"uid", kPeer}, {"classId", kClassId}, {"members", membersJson()}}));
    if (!peer.enterLesson(kPeer, kClassId))
        return failed("the receiving client did not enter the lesson");
    peer.send(ImPeer::command(QStringLiteral("board"), {{"pdf", pdf}, {"width", 1280}, {"height", 800}}));
    if (peer.waitFor(QStringLiteral("board.page"), 15000).name.isEmpty())
        return failed("the receiving client's board did not open");

    Bench bench(peer, size);
    bool ok = true;
    ok = bench.flood(qPrintable(QStringLiteral("%1 ordinary strokes").arg(size.ordinaryStrokes)),
             size.ordinaryStrokes,
             [](int) { publish(BoardFlood::stroke(kClassId, kFloodPage, 30, 3), IMMsgType::WBDraw); })
        && ok;
    ok = bench.flood(qPrintable(QStringLiteral("%1 strokes of 70000 points").arg(size.longStrokes)),
             size.longStrokes,
             [](int) { publish(BoardFlood::stroke(kClassId, kFloodPage, 70000, 3), IMMsgType::WBDraw); })
        && ok;
    ok = bench.flood(qPrintable(QStringLiteral("%1 strokes of pen width 2000000").arg(size.widePens)),
             size.widePens,
             [](int) { publish(BoardFlood::stroke(kClassId, kFloodPage, 1000, 2000000), IMMsgType::WBDraw); })
        && ok;
    ok = bench.flood(qPrintable(QStringLiteral("%1 board texts of 300000 characters").arg(size.longTexts)),
             size.longTexts,
             [](int) { publish(BoardFlood::text(kClassId, kFloodPage, 300000), IMMsgType::WBText); })
        && ok;
    ok = bench.flood(qPrintable(QStringLiteral("%1 joins under invented names").arg(size.joins)), size.joins,
             [](int i) {
                 EmptyData join;
                 join.classid = kClassId;
                 publish(join, IMMsgType::JoinChannel, QStringLiteral("invented%1").arg(i));
             })
        && ok;
    ok = bench.termination() && ok;
    Singleton<MqttImSdk>::instance()->destory();
    return ok ? 0 : 1;
}
