#pragma once

#include "widget/login/baseloginwidget.h"

// The student's login window: phone number and password, Chinese texts; no network, help or
// forgot-password button.
class studentloginwidget : public baseloginwidget
{
    Q_OBJECT
public:
    explicit studentloginwidget(QWidget* parent = nullptr);

    void init() override;

protected:
    void forgotPassword() override;
    void goToHelpCenter() override;
};
