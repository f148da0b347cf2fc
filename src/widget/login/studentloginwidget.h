#pragma once

#include "widget/login/baseloginwidget.h"

// The student's login window: phone number and password.
class studentloginwidget : public baseloginwidget
{
    Q_OBJECT
public:
    explicit studentloginwidget(QWidget* parent = nullptr);
};
