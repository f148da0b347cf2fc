#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>
#include <type_traits>

// Type-tolerant readers of one JSON field. An absent field (undefined value) leaves `out` as it is,
// so a record keeps its defaults; see the table in jsonutil.cpp for the other conversions.
namespace JsonUtil {
void readInt(const QJsonValue& value, int& out);
void readInt64(const QJsonValue& value, qint64& out);
void readDouble(const QJsonValue& value, double& out);
void readString(const QJsonValue& value, QString& out);

// List readers: an absent value leaves `out` as it is; any other value empties it and appends each
// element of the array, read with readInt or readString (a value that is not an array reads as an
// empty array).
void intListFromJson(const QJsonValue& value, QVector<int>& out);
void stringListFromJson(const QJsonValue& value, QStringList& out);
// List writers: one JSON number or string per element, in list order.
QJsonArray intListToJson(const QVector<int>& list);
QJsonArray stringListToJson(const QStringList& list);

// The list reader the ones above share: an absent value leaves `out` as it is; any other value
// empties it and appends each array element, read into a fresh element with `readElement`.
template <typename List, typename Element>
void readList(const QJsonValue& value, List& out, void (*readElement)(const QJsonValue&, Element&))
{
    if (value.isUndefined())
        return;
    out.clear();
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue& element : array) {
        Element read {};
        readElement(element, read);
        out.append(read);
    }
}

// Logs a reply text that could not be parsed; the text itself is left out when it carries
// credentials, and the line names the record type instead when one is given.
void logParseError(
    const QJsonParseError& error, const QString& json, bool hideText, const QString& typeName = QString());
} // namespace JsonUtil

namespace JsonUtilDetail {
template <typename T, typename = void> struct CarriesCredentials : std::false_type
{
};
template <typename T>
struct CarriesCredentials<T, std::void_t<decltype(T::kJsonCarriesCredentials)>>
    : std::integral_constant<bool, T::kJsonCarriesCredentials>
{
};

// The name a record gives itself for log lines (`static QString jsonTypeName()`), else empty.
template <typename T, typename = void> struct TypeName
{
    static QString get() { return QString(); }
};
template <typename T> struct TypeName<T, std::void_t<decltype(T::jsonTypeName())>>
{
    static QString get() { return T::jsonTypeName(); }
};
} // namespace JsonUtilDetail

// Parses a JSON text into a record through its field reader `void readJson(const QJsonObject&)`.
// A record whose texts carry credentials declares `static constexpr bool kJsonCarriesCredentials =
// true;` so a parse error never logs its text. An array at the top level reads as an empty object.
template <typename T> bool fromJson(const QString& json, T& out)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        JsonUtil::logParseError(
            error, json, JsonUtilDetail::CarriesCredentials<T>::value, JsonUtilDetail::TypeName<T>::get());
        return false;
    }
    out.readJson(document.isObject() ? document.object() : QJsonObject());
    return true;
}
