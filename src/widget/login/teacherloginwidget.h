#pragma once

#include "widget/login/baseloginwidget.h"

// The teacher's login window: e-mail and password, with English texts.
class teacherloginwidget : public baseloginwidget
{
    Q_OBJECT
public:
    explicit teacherloginwidget(QWidget* parent = nullptr);

    void init() override;

protected:
    QString checkInput(const QString& account, const QString& password) const override;
};
