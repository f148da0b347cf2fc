#pragma once

#include "mgr/baseapplication.h"

// The teacher role: the common managers, then the teacher's own; the teacher login window and lobby.
class TeacherApplication : public BaseApplication
{
public:
    void init() override;
    baseloginwidget* createLoginWidget() override;
    BaseCourseMainWidget* createLobby(WindowNavigator* navigator) override;
};
