#include "widget/login/teacherloginwidget.h"

#include "ui_baseloginwidget.h"

teacherloginwidget::teacherloginwidget(QWidget* parent)
    : baseloginwidget(parent)
{
}

void teacherloginwidget::init()
{
    baseloginwidget::init();
    ui->editMobile->setPlaceholderText(QStringLiteral("Email"));
    ui->editPassword->setPlaceholderText(QStringLiteral("Password"));
    ui->chkRememberPassword->setText(QStringLiteral("Remember me"));
    ui->chkAutoLogin->setText(QStringLiteral("Auto login"));
    ui->btnLogin->setText(QStringLiteral("Login"));
}

QString teacherloginwidget::checkInput(const QString& account, const QString& password) const
{
    if (account.isEmpty())
        return QStringLiteral("empty email");
    if (password.isEmpty())
        return QStringLiteral("empty password");
    return QString();
}
