/*
 * Fills both the student and the teacher login and checks that the shared user id comes from the
 * teacher's, then that the event type names the teacher. The first check expects an empty id, so
 * it has to come before any login data is stored.
 */
#include "mgr/globalcurrentuser.h"
#include "mgr/logeventmgr.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/teachercurrentuser.h"

#include <QtTest>

// The role-dependent answers of the signed-in user and the event type, in the teacher build.
class TestAppStateTeacher : public QObject
{
    Q_OBJECT
private slots:
    void userIdFollowsTheTeacherRole()
    {
        QCOMPARE(Singleton<GlobalCurrentUser>::instance()->getUserId(), QString());
        StudentLoginDataEntity student;
        student.id = "s-1";
        // With the student stored first, an answer of "s-1" below would mean the wrong role was
        // asked; "t-1" is expected.
        Singleton<StudentCurrentUser>::instance()->setLoginData(student);
        TeacherLoginDataEntity teacher;
        teacher.id = "t-1";
        teacher.email = "t@example.org";
        Singleton<TeacherCurrentUser>::instance()->setLoginData(teacher);
        QCOMPARE(Singleton<GlobalCurrentUser>::instance()->getUserId(), QString("t-1"));
        QCOMPARE(Singleton<TeacherCurrentUser>::instance()->getLoginData().email, QString("t@example.org"));
    }

    void eventTypeNamesTeacher()
    {
        QCOMPARE(Singleton<LogEventMgr>::instance()->getEventType(), QString("win/teacher/1.8.1.9/event"));
    }
};

QTEST_GUILESS_MAIN(TestAppStateTeacher)
#include "test_appstate_teacher.moc"
