/*
 * Decides whether a received order may be acted on, by comparing the uids of the message with the
 * signed-in user, the member list's teacher and the configured server. The combined check tests
 * the addressee first and the sender second. Each test asks for the current uid again, so a
 * sign-in or a change of teacher takes effect with the next message.
 */
#include "mgr/message/memberordercheck.h"

#include "biz/im/imserverconfig.h"
#include "biz/im/imtext.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/message/messageentity.h"
#include "mgr/singleton.h"
#include "utility/userlist.h"

#include <QtDebug>

bool MemberOrderCheck::isForMe(const QString& uid)
{
    const QString ownUid = Singleton<GlobalCurrentUser>::instance()->getUserId();
    return !ownUid.isEmpty() && uid == ownUid;
}

bool MemberOrderCheck::isFromTeacher(const ImMsgInfo& info)
{
    if (!info.isVerified())
        return false;
    const QString teacherUid = UserList::instance()->getTeacher().uid;
    // While the member list has no teacher uid, nobody counts as the teacher.
    return !teacherUid.isEmpty() && info.uid == teacherUid;
}

bool MemberOrderCheck::isFromServer(const ImMsgInfo& info)
{
    // An empty server uid matches nobody, because isVerified() already demands a non-empty
    // info.uid.
    return info.isVerified() && info.uid == ImServerConfig::serverUid();
}

bool MemberOrderCheck::isFromServerOrTeacher(const ImMsgInfo& info)
{
    return isFromServer(info) || isFromTeacher(info);
}

QString MemberOrderCheck::verificationText(const ImMsgInfo& info)
{
    switch (info.verifiedBy) {
    case ImVerifiedBy::Signalling:
        return QStringLiteral("verified by signalling");
    case ImVerifiedBy::None:
        break;
    }
    return QStringLiteral("not verified");
}

bool MemberOrderCheck::mayObey(const ImMsgInfo& info, const QString& addressee, const char* what)
{
    // Tested first so that an order meant for another member ends in an info line and does not
    // raise the sender warning below.
    if (!isForMe(addressee)) {
        qInfo("%s: this msg is not send to me.", what);
        return false;
    }
    if (!isFromServerOrTeacher(info)) {
        qWarning().noquote() << QStringLiteral(
            "%1 refused: the sender is neither the server nor the lesson's "
            "teacher (%2), sender:")
                                    .arg(QLatin1String(what), verificationText(info))
                             << ImText::cut(info.uid);
        return false;
    }
    return true;
}
