#pragma once

#include "session/login/logincontroller.h"

// The teacher's sign-in: e-mail and password against the teacher login, the teacher record, and
// English texts.
class TeacherLoginController : public LoginController
{
    Q_OBJECT
public:
    using LoginController::LoginController;

    QString checkInput(const QString& account, const QString& password) const override;
    QString loginErrorText(const BaseEntity& result) const override;

protected:
    EntityNetworkReplyHolder* requestLogin(const QString& account, const QString& password) override;
    bool onWebLoginSuccess(const QString& response) override;
    QString avatarUrl() const override;
};
