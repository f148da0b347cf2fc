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

bool MemberOrderCheck::isFromServerOrTeacher(const ImMsgInfo& info)
{
    if (info.uid.isEmpty())
        return false;
    if (info.uid == ImServerConfig::serverUid())
        return true;
    const QString teacherUid = UserList::instance()->getTeacher().uid;
    return !teacherUid.isEmpty() && info.uid == teacherUid;
}

bool MemberOrderCheck::mayObey(const ImMsgInfo& info, const QString& addressee, const char* what)
{
    if (!isForMe(addressee)) {
        qInfo("%s: this msg is not send to me.", what);
        return false;
    }
    if (!isFromServerOrTeacher(info)) {
        qWarning().noquote() << QStringLiteral(
            "%1 refused: the sender is neither the server nor the lesson's "
            "teacher, sender:")
                                    .arg(QLatin1String(what))
                             << ImText::cut(info.uid);
        return false;
    }
    return true;
}
