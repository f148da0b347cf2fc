#pragma once

#include "support/mosquittobroker.h"
#include "support/testsupport.h"

#include <QString>
#include <QStringList>
#include <QtTest>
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

// The opening of a lesson test's initTestCase(): skips the test where the lesson's servers cannot run
// here, starts from empty user folders and gives every member this process starts virtual devices.
// A macro, as QSKIP and QVERIFY must return from the test function itself.
#define LESSON_SERVERS_PREPARE_TEST()                                                                        \
    do {                                                                                                     \
        const QString unavailable_ = LessonServers::unavailableReason();                                     \
        if (!unavailable_.isEmpty())                                                                         \
            QSKIP(qPrintable(unavailable_));                                                                 \
        QVERIFY(TestSupport::resetUserFolders());                                                            \
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");                                                       \
    } while (false)
