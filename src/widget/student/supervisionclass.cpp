#include "widget/student/supervisionclass.h"

#include "mgr/launchargument.h"

#include <QtDebug>

bool SupervisionClass::s_flag = false;
QString SupervisionClass::s_token;
QString SupervisionClass::s_classId;

void SupervisionClass::analysisSupervisionParameter(const QString& arg)
{
    qInfo("<supervision> start analysisSupervisionParameter");
    if (!arg.contains(QLatin1String("supervisionClass/")))
        return;
    // Only a whole argument is taken: "token=" with a token, then "&classId=" with a class id. Any
    // other leaves supervision off rather than reading a token or class id out of the wrong text.
    const int tokenPos = arg.indexOf(QLatin1String("token="));
    const int classIdPos = arg.indexOf(QLatin1String("&classId="));
    if (tokenPos < 0 || classIdPos < tokenPos + 6) {
        qWarning("<supervision> argument without token= or &classId= after it, supervision not started");
        return;
    }
    const QString token = arg.mid(tokenPos + 6, classIdPos - tokenPos - 6);
    const QString classId = arg.mid(classIdPos + 9);
    if (token.isEmpty() || classId.isEmpty()) {
        qWarning("<supervision> argument with an empty token or class id, supervision not started");
        return;
    }
    setSupervisionClassFlag(true);
    setSupervisionToken(token);
    setSupervisionClassId(classId);
    qInfo("<supervision> end analysisSupervisionParameter");
}

void SupervisionClass::setSupervisionClassFlag(const bool flag)
{
    qInfo("<supervision> set flag:%d", flag ? 1 : 0);
    s_flag = flag;
}

void SupervisionClass::setSupervisionToken(const QString& token)
{
    qInfo("<supervision> set token:");
    s_token = token;
}

void SupervisionClass::setSupervisionClassId(const QString& classId)
{
    // A malformed argument can leave the token inside the class id.
    qInfo("<supervision> set classId:%s", qUtf8Printable(LaunchArgument::withoutToken(classId)));
    s_classId = classId;
}

bool SupervisionClass::getSupervisionClassFlag()
{
    return s_flag;
}

QString SupervisionClass::getSupervisionToken()
{
    return s_token;
}

QString SupervisionClass::getSupervisionClassId()
{
    return s_classId;
}
