#pragma once

#include "session/login/logincontroller.h"

// The student's sign-in: phone number and password against the student login, the student record.
class StudentLoginController : public LoginController
{
    Q_OBJECT
public:
    using LoginController::LoginController;

protected:
    EntityNetworkReplyHolder* requestLogin(const QString& account, const QString& password) override;
    bool onWebLoginSuccess(const QString& response) override;
    QString avatarUrl() const override;
};
