#pragma once

#include <QString>

struct ImMsgInfo;

// Who may give the orders that the service side addresses to one member of a lesson. Every such
// message names its addressee; only the signed-in user's own messages are acted on. The orders that
// end or restart the lesson or the program (RefreshApp) are obeyed only from the operator's server
// (im/server_uid) or from the lesson's teacher: any member can put any sender id on a message, but
// a student's client never speaks for those two.
class MemberOrderCheck
{
public:
    // uid is the signed-in user's id (false before a sign-in).
    static bool isForMe(const QString& uid);
    // The message's sender is the operator's server or the teacher of the member list.
    static bool isFromServerOrTeacher(const ImMsgInfo& info);
    // Both of the above; logs why an order is refused.
    static bool mayObey(const ImMsgInfo& info, const QString& addressee, const char* what);
};
