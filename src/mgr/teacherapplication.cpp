#include "mgr/teacherapplication.h"

#include "widget/login/teacherloginwidget.h"

void TeacherApplication::init()
{
    BaseApplication::init();
    initManagers(managers(ManagerList::Teacher));
}

baseloginwidget* TeacherApplication::createLoginWidget()
{
    return new teacherloginwidget(nullptr);
}
