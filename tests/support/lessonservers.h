#pragma once

#include "support/mosquittobroker.h"

#include <QString>
#include <QStringList>
#include <memory>

class JanusServer;
class StandInApi;

// The servers of a lesson held by members in several processes on one machine: the private Janus
// server with one closed room per lesson (admitting the media credentials the stand-in issues to
// that lesson's members), this
// process (its threads and the children it starts from then on) moved into the members' network,
// an open MQTT broker, and the stand-in operator API with this process's client code pointed at it.
// Janus and the broker are exported to the environment, so the member processes find them too.
class LessonServers
{
public:
    LessonServers();
    ~LessonServers();

    // Why the lesson's media cannot run here (empty when it can): the media server needs root.
    static QString unavailableReason();

    // Starts them all with a media room for each of classIds; false with the reason.
    bool start(const QStringList& classIds, QString* error);
    // The servers (null before start()).
    JanusServer* janus() const { return m_janus.get(); }
    StandInApi* api() const { return m_api.get(); }

private:
    std::unique_ptr<JanusServer> m_janus;
    MosquittoBroker m_broker;
    std::unique_ptr<StandInApi> m_api;
};
