/*
 * Runs a member of a media channel in a child process and turns the events it prints into answers
 * for a test. After start has succeeded, commands go out as JSON objects and the base class
 * collects what comes back. The queries read the output that has arrived and then scan the whole
 * event list, while the waits look for an event that passes their own test.
 */
#include "support/channelmember.h"

#include "support/janusserver.h"
#include "support/testsupport.h"

#include <QProcess>

ChannelMember::ChannelMember()
    : HelperProcess(15000, Waiting::OutputOnly)
{
}

bool ChannelMember::start(
    const JanusServer& server, const QStringList& extraEnvironment, const QString& helper)
{
    auto process = std::make_unique<ParentBoundProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NORVALE_LIVE_JANUS_URL"), server.url());
    // No sound device in tests: the mix is played into a clocked sink.
    environment.insert(QStringLiteral("NORVALE_LIVE_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
    // Applied after the settings above, so an entry can replace them. The split is at the first
    // equals sign: "A=b=c" sets A to "b=c".
    for (const QString& entry : extraEnvironment) {
        const int equals = entry.indexOf(QLatin1Char('='));
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    process->setProcessEnvironment(environment);
    server.prepareMemberProcess(*process, TestSupport::helperPath(helper), {});
    return startReady(std::move(process));
}

void ChannelMember::send(const QString& command, const QJsonObject& fields)
{
    QJsonObject object = fields;
    // Inserted last, so the command wins over a "cmd" among the fields.
    object.insert(QStringLiteral("cmd"), command);
    send(object);
}

// Both sources are live, so they deliver at the pace of a clock as a camera or microphone would.
// Without tone the member still sends audio, only silent.
void ChannelMember::join(const QString& room, const QString& key, const QString& uid, bool tone)
{
    send(QStringLiteral("join"),
        {{"room", room}, {"key", key}, {"uid", uid},
            {"video",
                "videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=15/1"},
            {"audio",
                tone ? "audiotestsrc is-live=true wave=sine freq=440 volume=0.5"
                     : "audiotestsrc is-live=true wave=silence"}});
}

ChannelMember::Event ChannelMember::waitForLive(
    const QString& liveName, int timeoutMs, const std::function<bool(const QJsonValue&)>& payload)
{
    return waitFor(QStringLiteral("live"), timeoutMs, [&](const Event& event) {
        return event.liveName() == liveName && (!payload || payload(event.payload()));
    });
}

QVector<ChannelMember::Event> ChannelMember::liveEvents(const QString& liveName)
{
    readEvents();
    QVector<Event> found;
    for (const Event& event : allEvents()) {
        if (event.name == QLatin1String("live") && event.liveName() == liveName)
            found.append(event);
    }
    return found;
}

// Reports carry running totals, so the largest one counts, not the sum: reports of 30 and 45 give
// 45. A uid without a report gives 0.
qint64 ChannelMember::framesFrom(const QString& uid)
{
    readEvents();
    qint64 count = 0;
    for (const Event& event : allEvents()) {
        if (event.name == QLatin1String("frames") && event.args.at(0).toString() == uid)
            count = qMax(count, qint64(event.args.at(1).toDouble()));
    }
    return count;
}

// An event with an empty name from waitFor stands for a time-out and becomes false.
bool ChannelMember::waitForFrames(const QString& uid, qint64 after, int timeoutMs)
{
    return !waitFor(QStringLiteral("frames"), timeoutMs, [&](const Event& event) {
        return event.args.at(0).toString() == uid && qint64(event.args.at(1).toDouble()) > after;
    }).name.isEmpty();
}

// Counts the answers already there before asking: with two old ones, it waits up to 5 s for a
// third. Returns -1, outside the range of levels, when none comes.
int ChannelMember::heardLevel()
{
    const auto answers = [this] {
        QVector<int> levels;
        for (const Event& event : allEvents()) {
            if (event.name == QLatin1String("heard"))
                levels.append(event.args.at(0).toInt());
        }
        return levels;
    };
    readEvents();
    const int before = answers().size();
    send(QStringLiteral("heard"));
    // Only an answer to this question counts.
    waitFor(QStringLiteral("heard"), 5000, [&](const Event&) { return answers().size() > before; });
    const QVector<int> levels = answers();
    return levels.size() > before ? levels.last() : -1;
}
