#pragma once

#include <QJsonObject>
#include <QString>

// The login form as it is saved under "login/info": compact JSON with the keys "username",
// "password", "shouldRememberPassword", "shouldAutoLogin" and "avatarUrl". In the store the password
// is kept only in its protected form (PasswordProtector), and only while "Remember me" was checked.
struct LoginInfo
{
    static constexpr bool kJsonCarriesCredentials = true;

    QString username;
    QString password; // in memory: clear text; in the stored JSON: the protected text
    int shouldRememberPassword = 0;
    int shouldAutoLogin = 0;
    QString avatarUrl;

    void readJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

// Reads and writes the saved login form, protecting the password on the way in and out.
class LoginInfoStore
{
public:
    // False when nothing is stored or the stored text is not JSON; a password that cannot be read back
    // leaves the password empty (the rest is still read).
    static bool read(LoginInfo& info);
    // Stores the form; the password only while shouldRememberPassword is 1, and only protected. A
    // password that cannot be protected is left out, never stored in clear text.
    static void write(const LoginInfo& info);
};
