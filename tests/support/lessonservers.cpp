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
    // The stand-in issues each member's media credential; the media server admits those.
    m_api = std::make_unique<StandInApi>();
    for (const QString& classId : classIds) {
        if (!m_janus->addRoom(classId, m_api->mediaCredentials(classId))) {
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
        if (StandInClient::start(*m_api, &problem))
            return true;
    }
    if (error)
        *error = problem;
    return false;
}
