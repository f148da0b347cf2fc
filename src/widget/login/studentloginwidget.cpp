#include "widget/login/studentloginwidget.h"

studentloginwidget::studentloginwidget(QWidget* parent)
    : baseloginwidget(parent)
{
}
