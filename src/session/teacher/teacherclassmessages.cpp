/*
 * Builds the teacher's orders to the lesson and hands them to the message layer. Each function
 * fills one message type, takes class id and sender from the lesson it is given, and keeps no
 * state between calls. The switch order differs in taking its sender from the member list's
 * current user. resendToJoinedMember combines three of the others to bring a newcomer up to date.
 */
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

QString teacherUid(const LessonPtr& lesson)
{
    // A null lesson gives an empty sender, so the lesson-wide functions can be called without one.
    return lesson ? lesson->teacherUid() : QString();
}

QString currentUid()
{
    return UserList::instance()->getCurUser().uid;
}
} // namespace

namespace TeacherClassMessages {

void sendPage(const LessonPtr& lesson, int toPage)
{
    TurnToPageData page;
    page.classid = lessonClassId(lesson);
    page.prePage = 0;
    page.toPage = toPage;
    layer()->sendMsg(page, IMMsgType::WBPage, teacherUid(lesson));
}

void sendSharingDesktop(const LessonPtr& lesson, bool sharing)
{
    SharingDesktop desktop;
    desktop.status = sharing ? 1 : 0;
    desktop.classid = lessonClassId(lesson);
    layer()->sendMsg(desktop, IMMsgType::ShareingDesktop, teacherUid(lesson));
}

void sendHighlight(const LessonPtr& lesson, const QString& uid, bool highlight)
{
    HighlightPerson person;
    person.classid = lessonClassId(lesson);
    person.uid = uid;
    person.highlight = highlight ? 1 : 0;
    layer()->sendMsg(person, IMMsgType::HighlightPerson, teacherUid(lesson));
}

// Goes through the member list and addresses each message to one student. With a teacher, a
// student with flags 0 and a student with flags 6, one message goes out and the result is 1.
// Students with flags 0 get nothing, so this cannot switch a function back on.
int sendWithdrawnPermissions(const LessonPtr& lesson)
{
    const UserList* members = lesson ? lesson->members() : nullptr;
    if (!members)
        return 0;
    const QString classId = lesson->classId();
    const QString sender = lesson->ownUid();
    int sent = 0;
    for (int i = 0; i < members->getUserCount(); ++i) {
        const UserInfo member = members->getUserInfoByIdx(i);
        if (member.userType != kStudentType || member.disabledFunctions == 0)
            continue;
        FunctionControl control;
        control.classid = classId;
        // The whole flag value travels in a single message, with enabled 0 applying to all of it.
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

void resendToJoinedMember(const LessonPtr& lesson, int currentPage, bool sharing)
{
    // Nothing is sent when sharing is off, so a newcomer is not told that it stopped.
    if (sharing)
        sendSharingDesktop(lesson, true);
    sendWithdrawnPermissions(lesson);
    // The board counts from 0 and the message from 1: board page 0 is sent as page 1.
    sendPage(lesson, currentPage + 1);
}

} // namespace TeacherClassMessages
