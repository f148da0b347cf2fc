#include "session/teacher/teacherclassmessages.h"

#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "utility/userlist.h"

#include <QtDebug>

namespace {
constexpr int kStudentType = 1;

SendAndReceiveMsg* layer()
{
    return Singleton<SendAndReceiveMsg>::instance();
}

QString teacherUid()
{
    return UserList::instance()->getTeacher().uid;
}

QString currentUid()
{
    return UserList::instance()->getCurUser().uid;
}
} // namespace

namespace TeacherClassMessages {

void sendPage(const QString& classId, int toPage)
{
    TurnToPageData page;
    page.classid = classId;
    page.prePage = 0;
    page.toPage = toPage;
    layer()->sendMsg(page, IMMsgType::WBPage, teacherUid());
}

void sendSharingDesktop(const QString& classId, bool sharing)
{
    SharingDesktop desktop;
    desktop.status = sharing ? 1 : 0;
    desktop.classid = classId;
    layer()->sendMsg(desktop, IMMsgType::ShareingDesktop, teacherUid());
}

void sendHighlight(const QString& classId, const QString& uid, bool highlight)
{
    HighlightPerson person;
    person.classid = classId;
    person.uid = uid;
    person.highlight = highlight ? 1 : 0;
    layer()->sendMsg(person, IMMsgType::HighlightPerson, teacherUid());
}

int sendWithdrawnPermissions(const QString& classId)
{
    const UserList* members = UserList::instance();
    const QString sender = currentUid();
    int sent = 0;
    for (int i = 0; i < members->getUserCount(); ++i) {
        const UserInfo member = members->getUserInfoByIdx(i);
        if (member.userType != kStudentType || member.disabledFunctions == 0)
            continue;
        FunctionControl control;
        control.classid = classId;
        control.type = member.disabledFunctions;
        control.uid = member.uid;
        control.enabled = 0;
        qInfo("permissions withdrawn from uid:%s stay off, type:%d", qUtf8Printable(member.uid),
            member.disabledFunctions);
        layer()->sendMsg(control, IMMsgType::FunctionControl, sender, member.uid);
        ++sent;
    }
    return sent;
}

void sendSwitchClass(const QString& nextClassId)
{
    SwitchClass next;
    next.classid = nextClassId;
    layer()->sendMsg(next, IMMsgType::SwitchClass, currentUid());
}

void resendToJoinedMember(const QString& classId, int currentPage, bool sharing)
{
    if (sharing)
        sendSharingDesktop(classId, true);
    sendWithdrawnPermissions(classId);
    sendPage(classId, currentPage + 1);
}

} // namespace TeacherClassMessages
