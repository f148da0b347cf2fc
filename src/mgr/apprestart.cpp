/*
 * Logs and stores the restart flag and the lesson id, each set independently of the other.
 */
#include "mgr/apprestart.h"

#include <QtDebug>

void AppRestart::setAppRestart(bool restarted)
{
    qInfo("setAppRestart, value:%d", restarted ? 1 : 0);
    m_isAppRestart = restarted;
}

void AppRestart::setCurClassId(const QString& classId)
{
    qInfo("setCurClassId, classId:%s", qUtf8Printable(classId));
    m_curClassId = classId;
}
