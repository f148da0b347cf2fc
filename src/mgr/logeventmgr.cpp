/*
 * Fills the role and compiled-in version into the event type; any role but 1 gives "teacher".
 */
#include "mgr/logeventmgr.h"

#include "role/buildrole.h"
#include "utility/constants.h"

QString LogEventMgr::getEventType() const
{
    return QStringLiteral("win/%1/%2/event")
        .arg(isStudentApp() == 1 ? QStringLiteral("student") : QStringLiteral("teacher"),
            QStringLiteral(APP_VERSION));
}
