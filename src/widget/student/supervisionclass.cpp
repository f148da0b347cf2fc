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
    setSupervisionClassFlag(true);
    // A missing marker reads as position -1, as the launcher of the supervision page has always
    // relied on: the token then starts at 5 and, without "&classId", runs to the end.
    const int tokenPos = arg.indexOf(QLatin1String("token="));
    const int classIdPos = arg.indexOf(QLatin1String("&classId"));
    setSupervisionToken(arg.mid(tokenPos + 6, classIdPos - tokenPos - 6));
    setSupervisionClassId(arg.mid(arg.indexOf(QLatin1String("classId=")) + 8));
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
