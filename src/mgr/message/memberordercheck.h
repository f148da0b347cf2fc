#pragma once

#include <QString>

struct ImMsgInfo;

// Who may give the orders that the teacher or the service side gives in a lesson. Every such
// message names its addressee; only the signed-in user's own messages are acted on. A sender counts
// only when a transport verified it (ImMsgInfo::isVerified: the signalling service binds a message
// to the account that published it); the name written in a message proves nothing. The orders that
// end or restart the lesson or the program (RefreshApp) are obeyed only from the operator's server
// (im/server_uid) or from the lesson's teacher, system messages (SendSysMsg) only from the server.
class MemberOrderCheck
{
public:
    // uid is the signed-in user's id (false before a sign-in).
    static bool isForMe(const QString& uid);
    // The message's verified sender is the teacher of the member list.
    static bool isFromTeacher(const ImMsgInfo& info);
    // The message's verified sender is the operator's server.
    static bool isFromServer(const ImMsgInfo& info);
    // The message's verified sender is the operator's server or the teacher of the member list.
    static bool isFromServerOrTeacher(const ImMsgInfo& info);
    // "verified by signalling" or "not verified", for log lines.
    static QString verificationText(const ImMsgInfo& info);
    // Both of the above; logs why an order is refused.
    static bool mayObey(const ImMsgInfo& info, const QString& addressee, const char* what);
};
