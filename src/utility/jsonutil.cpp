#include "utility/jsonutil.h"

#include "utility/logtext.h"

#include <QtDebug>
#include <cmath>
#include <limits>

namespace {

// A JSON number as an int when it is integral and fits, else 0.
int integralOrZero(double number)
{
    if (!std::isfinite(number) || std::floor(number) != number)
        return 0;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

qint64 integral64OrZero(double number)
{
    if (!std::isfinite(number) || std::floor(number) != number)
        return 0;
    if (number < -9.2e18 || number > 9.2e18)
        return 0;
    return static_cast<qint64>(number);
}

template <typename List> QJsonArray writeListElements(const List& list)
{
    QJsonArray array;
    for (const auto& element : list)
        array.append(element);
    return array;
}

} // namespace

namespace JsonUtil {

// clang-format off
// | reader     | string                          | number                                  | null, bool, array, object |
// |------------|---------------------------------|-----------------------------------------|---------------------------|
// | readInt    | its decimal value, 0 if none    | the number if integral and in range, 0  | 0                         |
// | readInt64  | its decimal value, 0 if none    | the number if integral and in range, 0  | 0                         |
// | readDouble | 0                               | the number                              | 0                         |
// | readString | the string                      | integral as readInt64, in decimal, else "0" | empty text            |
// An absent field (undefined value) leaves the output as it was in every reader. readString takes
// the 64-bit range so that a large numeric id is not read as "0".
// clang-format on
void readInt(const QJsonValue& value, int& out)
{
    if (value.isUndefined())
        return;
    if (value.isString()) {
        bool ok = false;
        const int parsed = value.toString().toInt(&ok, 10);
        out = ok ? parsed : 0;
    } else if (value.isDouble()) {
        out = integralOrZero(value.toDouble());
    } else {
        out = 0;
    }
}

void readInt64(const QJsonValue& value, qint64& out)
{
    if (value.isUndefined())
        return;
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok, 10);
        out = ok ? parsed : 0;
    } else if (value.isDouble()) {
        out = integral64OrZero(value.toDouble());
    } else {
        out = 0;
    }
}

void readDouble(const QJsonValue& value, double& out)
{
    if (value.isUndefined())
        return;
    out = value.isDouble() ? value.toDouble() : 0.0;
}

void readString(const QJsonValue& value, QString& out)
{
    if (value.isUndefined())
        return;
    if (value.isString())
        out = value.toString();
    else if (value.isDouble())
        out = QString::number(integral64OrZero(value.toDouble()));
    else
        out.clear();
}

void intListFromJson(const QJsonValue& value, QVector<int>& out)
{
    readList(value, out, &readInt);
}

void stringListFromJson(const QJsonValue& value, QStringList& out)
{
    readList(value, out, &readString);
}

QJsonArray intListToJson(const QVector<int>& list)
{
    return writeListElements(list);
}

QJsonArray stringListToJson(const QStringList& list)
{
    return writeListElements(list);
}

void logParseError(const QJsonParseError& error, const QString& json, bool hideText, const QString& typeName)
{
    if (hideText) {
        const QString placeholder = typeName.isEmpty() ? QStringLiteral("<hidden>")
                                                       : QStringLiteral("<hidden %1 text>").arg(typeName);
        qCritical("parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(placeholder));
        return;
    }
    qCritical(
        "parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(LogText::cut(json)));
}

} // namespace JsonUtil
