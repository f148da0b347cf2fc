/*
 * Supplies the student role's managers, login window and lobby; init lets the base class set up
 * before it starts the student's own managers.
 */
#include "mgr/studentapplication.h"

#include "widget/login/studentloginwidget.h"
#include "widget/student/coursemainwidget.h"

void StudentApplication::init()
{
    BaseApplication::init();
    initManagers(managers(ManagerList::Student));
}

baseloginwidget* StudentApplication::createLoginWidget()
{
    return new studentloginwidget(nullptr);
}

BaseCourseMainWidget* StudentApplication::createLobby(WindowNavigator* navigator)
{
    return new CourseMainWidget(navigator, nullptr);
}
