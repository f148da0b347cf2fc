#include "support/channelmember.h"

#include "support/janusserver.h"
#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

ChannelMember::ChannelMember() = default;

ChannelMember::~ChannelMember()
{
    stop();
}

bool ChannelMember::start(
    const JanusServer& server, const QStringList& extraEnvironment, const QString& helper)
{
    m_process = std::make_unique<ParentBoundProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NORVALE_LIVE_JANUS_URL"), server.url());
    // No sound device in tests: the mix is played into a clocked sink.
    environment.insert(QStringLiteral("NORVALE_LIVE_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
    for (const QString& entry : extraEnvironment) {
        const int equals = entry.indexOf(QLatin1Char('='));
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    m_process->setProcessEnvironment(environment);
    server.prepareMemberProcess(*m_process, TestSupport::helperPath(helper), {});
    m_process->start();
    if (!m_process->waitForStarted(10000))
        return false;
    return !waitFor(QStringLiteral("ready"), 20000).name.isEmpty();
}

void ChannelMember::send(const QString& command, const QJsonObject& fields)
{
    if (!m_process)
        return;
    QJsonObject object = fields;
    object.insert(QStringLiteral("cmd"), command);
    m_process->write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    m_process->waitForBytesWritten(1000);
}

void ChannelMember::join(const QString& room, const QString& pin, const QString& uid, bool tone)
{
    send(QStringLiteral("join"),
        {{"room", room}, {"pin", pin}, {"uid", uid},
            {"video",
                "videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=15/1"},
            {"audio",
                tone ? "audiotestsrc is-live=true wave=sine freq=440 volume=0.5"
                     : "audiotestsrc is-live=true wave=silence"}});
}

void ChannelMember::readEvents()
{
    if (!m_process)
        return;
    m_pending.append(m_process->readAllStandardOutput());
    m_stderr += QString::fromUtf8(m_process->readAllStandardError());
    int end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QJsonDocument document = QJsonDocument::fromJson(m_pending.left(end));
        m_pending.remove(0, end + 1);
        if (!document.isObject())
            continue;
        const QJsonObject object = document.object();
        m_events.append(Event {
            object.value(QLatin1String("event")).toString(), object.value(QLatin1String("args")).toArray()});
    }
}

ChannelMember::Event ChannelMember::waitFor(const QString& name, int timeoutMs, const Match& match)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readEvents();
        for (const Event& event : qAsConst(m_events)) {
            if (event.name == name && (!match || match(event)))
                return event;
        }
        if (deadline.hasExpired() || !m_process || m_process->state() != QProcess::Running)
            return Event();
        m_process->waitForReadyRead(50);
    }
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
    for (const Event& event : qAsConst(m_events)) {
        if (event.name == QLatin1String("live") && event.liveName() == liveName)
            found.append(event);
    }
    return found;
}

QVector<ChannelMember::Event> ChannelMember::events(const QString& name)
{
    readEvents();
    QVector<Event> found;
    for (const Event& event : qAsConst(m_events)) {
        if (event.name == name)
            found.append(event);
    }
    return found;
}

qint64 ChannelMember::framesFrom(const QString& uid)
{
    readEvents();
    qint64 count = 0;
    for (const Event& event : qAsConst(m_events)) {
        if (event.name == QLatin1String("frames") && event.args.at(0).toString() == uid)
            count = qMax(count, qint64(event.args.at(1).toDouble()));
    }
    return count;
}

bool ChannelMember::waitForFrames(const QString& uid, qint64 after, int timeoutMs)
{
    return !waitFor(QStringLiteral("frames"), timeoutMs, [&](const Event& event) {
        return event.args.at(0).toString() == uid && qint64(event.args.at(1).toDouble()) > after;
    }).name.isEmpty();
}

int ChannelMember::heardLevel()
{
    const auto answers = [this] {
        QVector<int> levels;
        for (const Event& event : qAsConst(m_events)) {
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

void ChannelMember::stop()
{
    if (!m_process)
        return;
    if (m_process->state() == QProcess::Running) {
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    readEvents();
    m_process.reset();
}

void ChannelMember::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    readEvents();
    m_process.reset();
}

qint64 ChannelMember::pid() const
{
    return m_process ? m_process->processId() : 0;
}

QString ChannelMember::errors()
{
    readEvents();
    return m_stderr;
}
