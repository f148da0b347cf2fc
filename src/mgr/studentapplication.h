#pragma once

#include "mgr/baseapplication.h"

// The student role: the common managers, then the student's own; the student login window and lobby.
class StudentApplication : public BaseApplication
{
public:
    void init() override;
    baseloginwidget* createLoginWidget() override;
    BaseCourseMainWidget* createLobby(WindowNavigator* navigator) override;
};
