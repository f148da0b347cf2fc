// Stroke to paint: the time from a stroke's last point on this process's board to its paint on
// another member's board in another process, through a real local broker; beside the bare broker
// round trip (publish and receive a message of about a stroke's size) measured in the same run.
// The short form (NORVALE_BENCH_QUICK=1) measures 50 strokes.

#include "benchmode.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "boardbenchlesson.h"
#include "mgr/singleton.h"
#include "platform/tcpnodelay.h"
#include "session/lessoncontext.h"
#include "support/boarddriver.h"
#include "support/impeer.h"
#include "support/lessontransports.h"
#include "support/rawmqtt.h"
#include "utility/userlist.h"
#include "widget/widgetwhiteboard.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {
// Read from the environment before main() runs. The loop in main() draws both counts in one go,
// 320 strokes in the full run or 55 in the short one, and drops the first kWarmUp figures.
const int kWarmUp = Bench::scaled(20, 5);
const int kStrokes = Bench::scaled(300, 50);
constexpr int kBatch = 25; // strokes between two clears of the page, so paints stay alike
constexpr int kStrokePoints = 30;
const QString kClassId = QStringLiteral("7301");
const QString kSelf = QStringLiteral("1001");
const QString kPeer = QStringLiteral("2002");

// Nearest-rank percentile: the result is one of the measured values, not an interpolation. With 50
// values, p 95 gives 47.5, rounded up to rank 48, which is index 47. The vector is taken by value,
// so sorting leaves the caller's order alone.
double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // The bounds keep the index valid at the ends: p 0 would otherwise give -1. They need at least
    // one value, hence the early return above.
    const int index = qBound(0, int(std::ceil(p / 100.0 * values.size())) - 1, values.size() - 1);
    return values.at(index);
}

// The one roster for both processes: enterLesson() fills this process's user list from it and
// main() sends it to the peer. The order matters, because enterLesson() refers to the entries by
// index.
QJsonArray membersJson()
{
    return QJsonArray {QJsonObject {{"uid", kPeer}, {"type", 2}}, QJsonObject {{"uid", kSelf}, {"type", 1}}};
}

bool fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

// The bare broker round trip: a message published and received back by one plain client.
class RoundTrip
{
public:
    bool start(const QString& uri)
    {
        // Set before connecting, so no arrival can go unstamped. The time is taken in the hook
        // itself, which keeps the waking of measure() out of the figure.
        m_client.setArrivalHook([this](const RawMqtt::Message&) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_arrived = BoardDriver::monotonicNs();
            m_wake.notify_all();
        });
        if (!m_client.connect(uri, QStringLiteral("bench-roundtrip")) || !m_client.subscribe(m_topic))
            return false;
        const QUrl url(uri);
        // Comes after connect(), when the client's connection exists; the port is the one in the
        // broker's uri.
        TcpNoDelay::applyToConnectionsTo(QStringLiteral("127.0.0.1"), url.port());
        return true;
    }

    // Milliseconds from publishing to receiving; negative on a time-out.
    double measure(const QString& payload)
    {
        {
            // The old stamp must go before the publish, or the wait below would end at once on the
            // previous message. The lock is released again before publishing, so the hook can take
            // it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_arrived = 0;
        }
        const qint64 sent = BoardDriver::monotonicNs();
        m_client.publish(m_topic, payload);
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers a message that arrived before the wait began, as well as spurious
        // wake-ups.
        if (!m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_arrived != 0; }))
            return -1.0;
        m_client.clear();
        return (m_arrived - sent) / 1e6;
    }

private:
    RawMqtt m_client;
    const QString m_topic = QStringLiteral("tp/mirelo/signal/bench-roundtrip");
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Arrival time in nanoseconds, 0 while none has come; guarded by m_mutex.
    qint64 m_arrived = 0;
};

bool enterLesson()
{
    UserList* members = UserList::instance();
    for (const QJsonValue& value : membersJson()) {
        UserInfo info;
        info.uid = value.toObject().value("uid").toString();
        info.userType = value.toObject().value("type").toInt();
        members->addUserInfo(info);
    }
    // Indexes into the order of membersJson(): the peer (type 2) comes first and this process's
    // user (type 1) second.
    members->setTeacherIdx(0);
    members->setCurUserIdx(1);
    LessonTransports transports(kClassId, kSelf);
    if (!transports.enter())
        return fail(qPrintable(transports.error()));
    return true;
}

// The paint time (steady clock, ns) the peer reported for the n-th paint event that shows `count`
// drawings, waiting for it (0 on a time-out).
qint64 waitPainted(ImPeer& peer, int count, int& seen)
{
    // The peer's events accumulate, and seen counts the painted ones already dealt with, so only a
    // larger total means something new.
    const ImPeer::Event event = peer.waitFor(QStringLiteral("painted"), 10000,
        [&](const ImPeer::Event&) { return peer.events(QStringLiteral("painted")).size() > seen; });
    if (event.name.isEmpty())
        return 0;
    const QVector<ImPeer::Event> all = peer.events(QStringLiteral("painted"));
    for (int i = seen; i < all.size(); ++i) {
        // Paints that show another number of drawings are passed over, such as a repaint that
        // still shows 2 while the third stroke is awaited. Moving seen just past the match leaves
        // later paints for the next call.
        if (all.at(i).args.at(0).toInt() == count) {
            seen = i + 1;
            return all.at(i).args.at(2).toString().toLongLong();
        }
    }
    // Nothing matched, so all the paints looked at count as seen and the wait starts again. Each
    // such round has its own 10 seconds; the limit is not for the whole call.
    seen = all.size();
    return waitPainted(peer, count, seen);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BoardBenchLesson signedIn;
    // The order counts: enterLesson() is tried only once the broker is up and this user is signed
    // in.
    if (!signedIn.start(kSelf, kPeer, kClassId) || !enterLesson())
        return 1;
    const QString pdf = signedIn.pdf();

    WidgetWhiteBoard board;
    board.resize(800, 600);
    board.show();
    if (!QTest::qWaitForWindowExposed(&board))
        return 1;
    const auto lesson = BoardDriver::enterLesson(&board, UserList::instance(), kClassId);
    // The page image may come after openPdfFile() has returned, so the event loop runs until there
    // is one, for at most 10 seconds.
    if (!board.openPdfFile(pdf) || !QTest::qWaitFor([&] { return !board.pageImage().isNull(); }, 10000))
        return 1;
    board.on_btnPen_clicked();

    ImPeer peer(QStringLiteral("boardpeer"));
    if (!peer.start())
        return 1;
    peer.send(ImPeer::command(
        QStringLiteral("user"), {{"uid", kPeer}, {"classId", kClassId}, {"members", membersJson()}}));
    if (!peer.enterLesson(kPeer, kClassId))
        return 1;
    // The same document and the same size as the board in this process. No stroke is drawn until
    // the peer has reported its page.
    peer.send(ImPeer::command(QStringLiteral("board"), {{"pdf", pdf}, {"width", 800}, {"height", 600}}));
    if (peer.waitFor(QStringLiteral("board.page"), 15000).name.isEmpty())
        return 1;

    RoundTrip roundTrip;
    if (!roundTrip.start(signedIn.broker().uri()))
        return 1;
    const QString payload(900, QLatin1Char('x')); // about one stroke's message

    QVector<double> strokeMs;
    QVector<double> roundTripMs;
    // seen belongs to waitPainted() and carries over from call to call; onPage is the number of
    // drawings the peer's next paint should show.
    int seen = 0;
    int onPage = 0;
    for (int i = 0; i < kWarmUp + kStrokes; ++i) {
        if (onPage == kBatch) {
            // A student's erase takes only its own strokes off the peer's page.
            board.on_btnErase_clicked();
            board.clearPage(0);
            // Waiting for the empty page lets the count start again from 1 without a late paint of
            // the old page being taken for a new stroke. The erase is not timed.
            if (waitPainted(peer, 0, seen) == 0)
                return fail("the erase never reached the peer");
            onPage = 0;
        }
        // Lays the strokes out in rows of 8, with starting offsets 45 apart across and 130 down:
        // stroke 0 gets (30, 40), stroke 8 gets (30, 170) and the last of a batch, 24, gets (30,
        // 430).
        const QVector<QPoint> path = BoardDriver::strokePath(
            &board, kStrokePoints, QPoint(30 + (onPage % 8) * 45, 40 + (onPage / 8) * 130));
        const qint64 released = BoardDriver::drawStroke(&board, path);
        // Raised before the wait, since the awaited paint includes the stroke just drawn.
        ++onPage;
        const qint64 painted = waitPainted(peer, onPage, seen);
        if (painted == 0)
            return fail("a stroke never reached the peer");
        // Taken after each stroke's paint rather than in a block of its own, so both figures meet
        // the same load on the machine.
        const double rt = roundTrip.measure(payload);
        if (rt < 0)
            return fail("the round trip timed out");
        if (i >= kWarmUp) {
            // The two times come from different processes; their difference holds because both are
            // read from the steady clock of one machine.
            strokeMs.append((painted - released) / 1e6);
            roundTripMs.append(rt);
        }
    }

    const double strokeP50 = percentile(strokeMs, 50);
    const double strokeP95 = percentile(strokeMs, 95);
    const double rtP50 = percentile(roundTripMs, 50);
    const double rtP95 = percentile(roundTripMs, 95);
    std::printf("stroke to paint p50: %.3f ms\n", strokeP50);
    std::printf("stroke to paint p95: %.3f ms\n", strokeP95);
    std::printf("broker round trip p50: %.3f ms\n", rtP50);
    std::printf("broker round trip p95: %.3f ms\n", rtP95);
    // A ratio of the two percentiles, not a percentile of per-stroke ratios: 3 ms against 0.5 ms
    // prints 6.000x.
    std::printf("stroke to paint p50 ratio: %.3fx broker round trip p50\n", strokeP50 / rtP50);
    std::printf("stroke to paint p95 ratio: %.3fx broker round trip p95\n", strokeP95 / rtP95);
    peer.stop();
    // Done while the QApplication still exists, not left to the end of the process.
    Singleton<MqttImSdk>::instance()->destory();
    return 0;
}
