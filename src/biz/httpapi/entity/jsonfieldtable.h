#pragma once

#include "utility/jsonutil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <type_traits>

// The readers of the API records. Every record lists its members once, in a table of (JSON key,
// member) pairs, and reads them with the tolerant rules shared by all replies:
// - an absent key leaves the member as it is;
// - int / qint64 / double / QString members use the JsonUtil readers (numbers and texts convert);
// - a string list is emptied, then filled with every array element read as text;
// - a nested record reads a value that is not an object as an empty object;
// - a list of records is emptied, then every array element is read into a fresh record.
namespace EntityJson {

inline void readValue(const QJsonValue& value, int& out)
{
    JsonUtil::readInt(value, out);
}
inline void readValue(const QJsonValue& value, qint64& out)
{
    JsonUtil::readInt64(value, out);
}
inline void readValue(const QJsonValue& value, double& out)
{
    JsonUtil::readDouble(value, out);
}
inline void readValue(const QJsonValue& value, QString& out)
{
    JsonUtil::readString(value, out);
}
inline void readValue(const QJsonValue& value, QStringList& out)
{
    JsonUtil::stringListFromJson(value, out);
}

template <typename Record> void readRecord(const QJsonValue& value, Record& out)
{
    if (value.isUndefined())
        return;
    out.readJson(value.isObject() ? value.toObject() : QJsonObject());
}

template <typename Record>
auto readValue(const QJsonValue& value, Record& out) -> decltype(out.readJson(QJsonObject()), void())
{
    readRecord(value, out);
}

template <typename Record> void readValue(const QJsonValue& value, QList<Record>& out)
{
    JsonUtil::readList(value, out, &readRecord<Record>);
}

// One row of a record's field table.
template <typename Record> struct Field
{
    const char* key;
    void (*read)(Record& record, const QJsonValue& value);
};

template <typename MemberPointer> struct MemberOf;
template <typename Record, typename Type> struct MemberOf<Type Record::*>
{
    using RecordType = Record;
};

template <auto Member> Field<typename MemberOf<decltype(Member)>::RecordType> field(const char* key)
{
    using Record = typename MemberOf<decltype(Member)>::RecordType;
    return {key, [](Record& record, const QJsonValue& value) { readValue(value, record.*Member); }};
}

template <typename Record, std::size_t N>
void readFields(const QJsonObject& json, Record& record, const Field<Record> (&fields)[N])
{
    for (const Field<Record>& row : fields)
        row.read(record, json.value(QLatin1String(row.key)));
}

} // namespace EntityJson

// A table row whose JSON key is the member's own name; `Self` is the record being read.
#define ENTITY_FIELD(member) EntityJson::field<&Self::member>(#member)

// A list of records carries credentials when its element does.
namespace JsonUtilDetail {
template <typename T> struct CarriesCredentials<QList<T>, void> : CarriesCredentials<T>
{
};
} // namespace JsonUtilDetail
