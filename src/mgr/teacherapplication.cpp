/*
 * Supplies the teacher role's managers, login window and lobby; init lets the base class set up
 * before it starts the teacher's own managers.
 */
#include "mgr/teacherapplication.h"

#include "widget/login/teacherloginwidget.h"
#include "widget/teacher/teachercoursemainwidget.h"

void TeacherApplication::init()
{
    BaseApplication::init();
    initManagers(managers(ManagerList::Teacher));
}

baseloginwidget* TeacherApplication::createLoginWidget()
{
    return new teacherloginwidget(nullptr);
}

BaseCourseMainWidget* TeacherApplication::createLobby(WindowNavigator* navigator)
{
    return new TeacherCourseMainWidget(navigator, nullptr);
}
