#pragma once

#include "biz/httpapi/entity/jsonfieldtable.h"

#include <QJsonObject>
#include <QString>

// One reply of the operator's API: {"errorCode", "errorMsg", "data"}; errorCode 200 is success.
// T is the record, or the QList of records, that the endpoint returns in "data".
template <typename T> struct HttpEntity
{
    int errorCode = 0;
    QString errorMsg;
    T data {};

    // A reply whose payload carries credentials is never copied into a parse-error log line.
    static constexpr bool kJsonCarriesCredentials = JsonUtilDetail::CarriesCredentials<T>::value;

    static QString jsonTypeName()
    {
        const QString inner = JsonUtilDetail::TypeName<T>::get();
        return QStringLiteral("HttpEntity<%1>").arg(inner.isEmpty() ? QStringLiteral("?") : inner);
    }

    void readJson(const QJsonObject& json)
    {
        using Self = HttpEntity<T>;
        static const EntityJson::Field<Self> fields[] = {
            ENTITY_FIELD(errorCode),
            ENTITY_FIELD(errorMsg),
            ENTITY_FIELD(data),
        };
        EntityJson::readFields(json, *this, fields);
    }
};

// A list names itself after its element.
namespace JsonUtilDetail {
template <typename T> struct TypeName<QList<T>, void>
{
    static QString get()
    {
        const QString inner = TypeName<T>::get();
        return inner.isEmpty() ? QString() : QStringLiteral("QList<%1>").arg(inner);
    }
};
} // namespace JsonUtilDetail
