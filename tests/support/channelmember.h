#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class JanusServer;
class QProcess;

// A member of a media channel in a child process (a helper program) inside the Janus
// fixture's member network: commands go to it as JSON lines, its live events come back as
// {name, args}. Test sources: a moving picture and a tone or silence.
class ChannelMember
{
public:
    struct Event
    {
        QString name;
        QJsonArray args;
        // For "live" events: the live event's name and payload.
        QString liveName() const { return args.at(0).toString(); }
        QJsonValue payload() const { return args.at(1); }
    };
    using Match = std::function<bool(const Event&)>;

    ChannelMember();
    ~ChannelMember();

    // Starts the helper (livemember: the channel alone; liveengineclient: the whole engine) in the
    // server's member network and waits until it is ready.
    bool start(const JanusServer& server, const QStringList& extraEnvironment = {},
        const QString& helper = QStringLiteral("livemember"));
    void send(const QString& command, const QJsonObject& fields = {});
    // join with a moving test picture and, when tone, a sine tone (else silence).
    void join(const QString& room, const QString& pin, const QString& uid, bool tone = false);

    // Waits (bounded) for an event; events are kept, so one that came earlier is found at once.
    Event waitFor(const QString& name, int timeoutMs = 15000, const Match& match = {});
    // Waits for a live event by its name, optionally with a payload test.
    Event waitForLive(const QString& liveName, int timeoutMs = 15000,
        const std::function<bool(const QJsonValue&)>& payload = {});
    QVector<Event> liveEvents(const QString& liveName);
    // Events named name received so far.
    QVector<Event> events(const QString& name);
    // Pictures received from uid so far (as last reported).
    qint64 framesFrom(const QString& uid);
    // Waits until more than `after` pictures of uid have arrived.
    bool waitForFrames(const QString& uid, qint64 after, int timeoutMs = 15000);
    // What the member hears now (0-255).
    int heardLevel();

    void stop();
    void kill();
    qint64 pid() const;
    QString errors();

private:
    void readEvents();

    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    QVector<Event> m_events;
    QString m_stderr;
};
