#pragma once

#include "widget/login/baseloginwidget.h"

// The teacher's login window: e-mail and password, English texts, a forgot-password button.
class teacherloginwidget : public baseloginwidget
{
    Q_OBJECT
public:
    explicit teacherloginwidget(QWidget* parent = nullptr);

    void init() override;

protected:
    void forgotPassword() override;
    void goToHelpCenter() override;
};
