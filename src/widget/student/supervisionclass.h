#pragma once

#include <QString>

// The process-wide state of a supervision start: a staff member watches a lesson silently. Filled
// once from the first command-line argument before the login window shows, read afterwards.
class SupervisionClass
{
public:
    // When arg contains "supervisionClass/", then "token=" with a token and after it "&classId=" with
    // a class id, sets the flag, the token (between "token=" and "&classId") and the class id (after
    // "classId="); any other argument changes nothing. The token is never logged.
    static void analysisSupervisionParameter(const QString& arg);

    static void setSupervisionClassFlag(const bool flag);
    static void setSupervisionToken(const QString& token);
    static void setSupervisionClassId(const QString& classId);

    static bool getSupervisionClassFlag();
    static QString getSupervisionToken();
    static QString getSupervisionClassId();

private:
    static bool s_flag;
    static QString s_token;
    static QString s_classId;
};
