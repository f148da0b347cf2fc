#include "support/lessonservers.h"

#include "standin-server/standinapi.h"
#include "support/janusserver.h"
#include "support/networknamespace.h"
#include "support/standinclient.h"

LessonServers::LessonServers() = default;

LessonServers::~LessonServers() = default;

QString LessonServers::unavailableReason()
{
    return JanusServer::unavailableReason();
}

bool LessonServers::start(const QStringList& classIds, QString* error)
{
    QString problem;
    m_janus = std::make_unique<JanusServer>();
    for (const QString& classId : classIds) {
        // The stand-in's first key generation: the lesson's media key is its room's pin.
        if (!m_janus->addRoom(classId, QStringLiteral("dummy-media-key-%1-1").arg(classId))) {
            problem = QStringLiteral("no media room for lesson ") + classId;
            break;
        }
    }
    // From the move on, this process, its threads and its children live in the members' network.
    const bool started = problem.isEmpty() && m_janus->start(&problem)
        && NetworkNamespace::enter(m_janus->memberNamespace(), &problem);
    if (started) {
        m_janus->exportToEnvironment();
        m_broker.setOpen(true);
    }
    if (started && m_broker.start(&problem)) {
        m_broker.exportToEnvironment();
        m_api = std::make_unique<StandInApi>();
        if (m_api->start()) {
            StandInClient::pointAt(m_api->origin());
            return true;
        }
        problem = QStringLiteral("the stand-in API did not start");
    }
    if (error)
        *error = problem;
    return false;
}
