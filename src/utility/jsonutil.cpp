#include "utility/jsonutil.h"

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

} // namespace

namespace JsonUtil {

// | reader     | string                         | number                         | null, bool, array, object
// | | readInt    | its decimal value, 0 if none   | the number if integral, else 0 | 0 | | readDouble | 0 |
// the number                     | 0                         | | readString | the string | integral as
// readInt, in decimal| empty text                |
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
    if (value.isUndefined())
        return;
    out.clear();
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue& element : array) {
        int number = 0;
        readInt(element, number);
        out.append(number);
    }
}

void stringListFromJson(const QJsonValue& value, QStringList& out)
{
    if (value.isUndefined())
        return;
    out.clear();
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue& element : array) {
        QString text;
        readString(element, text);
        out.append(text);
    }
}

QJsonArray intListToJson(const QVector<int>& list)
{
    QJsonArray array;
    for (int number : list)
        array.append(number);
    return array;
}

QJsonArray stringListToJson(const QStringList& list)
{
    QJsonArray array;
    for (const QString& text : list)
        array.append(text);
    return array;
}

void logParseError(const QJsonParseError& error, const QString& json, bool hideText, const QString& typeName)
{
    if (hideText) {
        const QString placeholder = typeName.isEmpty() ? QStringLiteral("<hidden>")
                                                       : QStringLiteral("<hidden %1 text>").arg(typeName);
        qCritical("parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(placeholder));
        return;
    }
    qCritical("parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(json));
}

} // namespace JsonUtil
