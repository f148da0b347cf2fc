#pragma once

#include "support/helperprocess.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class JanusServer;

// A member of a media channel in a child process (a helper program) inside the Janus
// fixture's member network: commands go to it as JSON lines, its live events come back as
// {name, args}. Test sources: a moving picture and a tone or silence. Its waits only read the
// helper's output, 15 s unless told.
class ChannelMember : public HelperProcess
{
public:
    ChannelMember();

    // Starts the helper (livemember: the channel alone; liveengineclient: the whole engine) in the
    // server's member network and waits until it is ready.
    bool start(const JanusServer& server, const QStringList& extraEnvironment = {},
        const QString& helper = QStringLiteral("livemember"));
    using HelperProcess::send;
    void send(const QString& command, const QJsonObject& fields = {});
    // join with a moving test picture and, when tone, a sine tone (else silence).
    // key: the member's credential for the room (JanusServer::admit).
    void join(const QString& room, const QString& key, const QString& uid, bool tone = false);

    // Waits for a live event by its name, optionally with a payload test.
    Event waitForLive(const QString& liveName, int timeoutMs = 15000,
        const std::function<bool(const QJsonValue&)>& payload = {});
    QVector<Event> liveEvents(const QString& liveName);
    // Pictures received from uid so far (as last reported).
    qint64 framesFrom(const QString& uid);
    // Waits until more than `after` pictures of uid have arrived.
    bool waitForFrames(const QString& uid, qint64 after, int timeoutMs = 15000);
    // What the member hears now (0-255).
    int heardLevel();
};
