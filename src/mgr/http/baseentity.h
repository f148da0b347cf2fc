#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// The result header of an API reply: errorCode 200 is success; any other value is the server's own
// code or, for a transport failure, the negated network error code with errorMsg "failed".
class BaseEntity
{
public:
    BaseEntity() = default;
    BaseEntity(int errorCode, const QString& errorMsg);

    QString toString() const;
    // Reads "errorCode" (a number or a text holding one) and "errorMsg"; an absent member keeps the
    // field as it is. Used through fromJson<BaseEntity>.
    void readJson(const QJsonObject& object);

    int errorCode = 0;
    QString errorMsg;
};

Q_DECLARE_METATYPE(BaseEntity)
