#pragma once

#include <QJsonObject>
#include <QString>

// The data of the login replies. The whole login reply is a secret: never log it.

struct StudentLoginDataEntity
{
    QString id;
    QString nickname;
    QString skype;
    QString qq;
    QString mobile;
    QString email;
    QString avatar;
    QString source;
    int sdk_type = 0;

    static constexpr bool kJsonCarriesCredentials = true;
    static QString jsonTypeName() { return QStringLiteral("StudentLoginDataEntity"); }
    void readJson(const QJsonObject& json);
};

struct TeacherLoginDataEntity
{
    QString id;
    QString nickname;
    QString skype;
    QString qq;
    QString email;
    QString avatar;
    QString source;
    int sdk_type = 0;

    static constexpr bool kJsonCarriesCredentials = true;
    static QString jsonTypeName() { return QStringLiteral("TeacherLoginDataEntity"); }
    void readJson(const QJsonObject& json);
};

// The "tencentinfo" object inside the data of a login reply. tx_sig is a credential of the live
// engine: never log it.
struct TencentInfo
{
    QString account_type;
    QString appid_at_3rd;
    QString identifier;
    QString tx_sig;

    static constexpr bool kJsonCarriesCredentials = true;
    static QString jsonTypeName() { return QStringLiteral("TencentInfo"); }
    void readJson(const QJsonObject& json);
};
