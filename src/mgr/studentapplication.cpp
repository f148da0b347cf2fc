#include "mgr/studentapplication.h"

#include "widget/login/studentloginwidget.h"

void StudentApplication::init()
{
    BaseApplication::init();
    initManagers(managers(ManagerList::Student));
}

baseloginwidget* StudentApplication::createLoginWidget()
{
    return new studentloginwidget(nullptr);
}
