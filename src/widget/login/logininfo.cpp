/*
 * Converts the login form to and from JSON and keeps it in the settings under LOGIN_INFO_KEY. The
 * JSON methods copy the password as it stands, so LoginInfoStore does the protecting: write()
 * before toJson(), read() after the parse.
 */
#include "widget/login/logininfo.h"

#include "utility/constants.h"
#include "utility/jsonutil.h"
#include "utility/passwordprotector.h"
#include "utility/settingsutil.h"

#include <QJsonDocument>
#include <QtDebug>

void LoginInfo::readJson(const QJsonObject& object)
{
    JsonUtil::readString(object.value(QLatin1String("username")), username);
    JsonUtil::readString(object.value(QLatin1String("password")), password);
    JsonUtil::readInt(object.value(QLatin1String("shouldRememberPassword")), shouldRememberPassword);
    JsonUtil::readInt(object.value(QLatin1String("shouldAutoLogin")), shouldAutoLogin);
    JsonUtil::readString(object.value(QLatin1String("avatarUrl")), avatarUrl);
}

QJsonObject LoginInfo::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("username"), username);
    object.insert(QLatin1String("password"), password);
    object.insert(QLatin1String("shouldRememberPassword"), shouldRememberPassword);
    object.insert(QLatin1String("shouldAutoLogin"), shouldAutoLogin);
    object.insert(QLatin1String("avatarUrl"), avatarUrl);
    return object;
}

bool LoginInfoStore::read(LoginInfo& info)
{
    const QString json = SettingsUtil::value(LOGIN_INFO_KEY, QString()).toString();
    if (json.isEmpty())
        return false;
    // Parsing goes into a local copy, so the caller's info stays untouched whenever false is
    // returned.
    LoginInfo stored;
    if (!fromJson(json, stored))
        return false;
    QString password;
    if (!PasswordProtector::unprotect(stored.password, password))
        password.clear();
    stored.password = password;
    info = stored;
    return true;
}

void LoginInfoStore::write(const LoginInfo& info)
{
    // The password is emptied in a copy first and filled only by protect(), so with
    // shouldRememberPassword at 0 the stored JSON carries an empty password.
    LoginInfo stored = info;
    stored.password.clear();
    if (info.shouldRememberPassword == 1 && !PasswordProtector::protect(info.password, stored.password)) {
        qWarning("writeLoginInfo: the password cannot be protected and is not remembered");
        // Whatever the failed call left in the field is dropped.
        stored.password.clear();
    }
    SettingsUtil::setValue(
        LOGIN_INFO_KEY, QString::fromUtf8(QJsonDocument(stored.toJson()).toJson(QJsonDocument::Compact)));
}
