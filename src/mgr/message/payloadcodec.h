#pragma once

#include "utility/jsonutil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

// The shared JSON codec of the message payloads. A payload record lists its fields once, in order,
// as a static member
//     template <typename Self, typename Visit> static void fields(Self& self, Visit&& visit)
// calling visit("key", self.member) for each field; the writer and the reader below walk that one
// list, so both always use the same keys.
//
// Writing: int with the integer constructor, double with the double constructor, strings as
// strings, int and string lists as arrays, nested records as objects, record lists as arrays of
// objects. Reading: tolerant readers of JsonUtil; an absent key leaves its field as it is; a list
// key that is present replaces the list (a value that is not an array gives an empty list); each
// element of a record list is read into a fresh record.
namespace PayloadCodec {

struct Writer
{
    QJsonObject& object;

    void operator()(const char* key, int value) { object.insert(QLatin1String(key), value); }
    void operator()(const char* key, double value) { object.insert(QLatin1String(key), value); }
    void operator()(const char* key, const QString& value) { object.insert(QLatin1String(key), value); }
    void operator()(const char* key, const QVector<int>& value)
    {
        object.insert(QLatin1String(key), JsonUtil::intListToJson(value));
    }
    void operator()(const char* key, const QStringList& value)
    {
        object.insert(QLatin1String(key), JsonUtil::stringListToJson(value));
    }
    template <typename Record> void operator()(const char* key, const QVector<Record>& value);
    template <typename Record> void operator()(const char* key, const Record& value);
};

struct Reader
{
    const QJsonObject& object;

    void operator()(const char* key, int& value)
    {
        JsonUtil::readInt(object.value(QLatin1String(key)), value);
    }
    void operator()(const char* key, double& value)
    {
        JsonUtil::readDouble(object.value(QLatin1String(key)), value);
    }
    void operator()(const char* key, QString& value)
    {
        JsonUtil::readString(object.value(QLatin1String(key)), value);
    }
    void operator()(const char* key, QVector<int>& value)
    {
        JsonUtil::intListFromJson(object.value(QLatin1String(key)), value);
    }
    void operator()(const char* key, QStringList& value)
    {
        JsonUtil::stringListFromJson(object.value(QLatin1String(key)), value);
    }
    template <typename Record> void operator()(const char* key, QVector<Record>& value);
    template <typename Record> void operator()(const char* key, Record& value);
};

template <typename Record> QJsonValue write(const Record& record)
{
    QJsonObject object;
    Record::fields(record, Writer {object});
    return object;
}

// A value that is not an object reads as an empty object: every field keeps its value.
template <typename Record> void read(const QJsonValue& value, Record& record)
{
    const QJsonObject object = value.toObject();
    Record::fields(record, Reader {object});
}

template <typename Record> QJsonArray writeList(const QVector<Record>& list)
{
    QJsonArray array;
    for (const Record& record : list)
        array.append(write(record));
    return array;
}

// An absent value leaves `list` as it is; otherwise it is replaced by one fresh record per element.
template <typename Record> void readList(const QJsonValue& value, QVector<Record>& list)
{
    JsonUtil::readList(value, list, &read<Record>);
}

template <typename Record> void Writer::operator()(const char* key, const QVector<Record>& value)
{
    object.insert(QLatin1String(key), writeList(value));
}

template <typename Record> void Writer::operator()(const char* key, const Record& value)
{
    object.insert(QLatin1String(key), write(value));
}

template <typename Record> void Reader::operator()(const char* key, QVector<Record>& value)
{
    readList(object.value(QLatin1String(key)), value);
}

template <typename Record> void Reader::operator()(const char* key, Record& value)
{
    read(object.value(QLatin1String(key)), value);
}

} // namespace PayloadCodec

// Declares the writer `toJsonValue(const T&)` and the reader `fromJsonValue(const QJsonValue&, T&)`
// of a payload type; PAYLOAD_CODEC_DEFINE in one source file defines them over T::fields.
#define PAYLOAD_CODEC_DECLARE(T)                                                                             \
    QJsonValue toJsonValue(const T& data);                                                                   \
    void fromJsonValue(const QJsonValue& value, T& data);

#define PAYLOAD_CODEC_DEFINE(T)                                                                              \
    QJsonValue toJsonValue(const T& data)                                                                    \
    {                                                                                                        \
        return PayloadCodec::write(data);                                                                    \
    }                                                                                                        \
    void fromJsonValue(const QJsonValue& value, T& data)                                                     \
    {                                                                                                        \
        PayloadCodec::read(value, data);                                                                     \
    }
