/*
 * Produces log copies of requests and replies with the secret values replaced, leaving the
 * originals untouched. Parameters, query texts and JSON members are all judged by name through
 * isSecretName(), so the forms agree on what is secret. JSON is walked by two functions that call
 * each other, one for objects and one for values. Text that cannot be taken apart as JSON passes
 * unmasked, so callers must flag replies that are secret as a whole.
 */
#include "mgr/http/httplogmask.h"

#include "utility/logtext.h"
#include "utility/timeutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

namespace {

// Declared ahead because objects and values mask each other recursively.
QJsonValue maskJsonValue(const QJsonValue& value);

QJsonObject maskJsonObject(const QJsonObject& object)
{
    QJsonObject masked;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A secret object or array is replaced as a whole, without looking inside. A null stays
        // null, so the log still shows that no value was there.
        if (HttpLogMask::isSecretName(it.key()) && !it.value().isNull() && !it.value().isUndefined())
            masked.insert(it.key(), HttpLogMask::placeholder());
        else
            masked.insert(it.key(), maskJsonValue(it.value()));
    }
    return masked;
}

QJsonValue maskJsonValue(const QJsonValue& value)
{
    if (value.isObject())
        return maskJsonObject(value.toObject());
    if (value.isArray()) {
        QJsonArray masked;
        const QJsonArray array = value.toArray();
        for (const QJsonValue& item : array)
            masked.append(maskJsonValue(item));
        return masked;
    }
    return value;
}

} // namespace

namespace HttpLogMask {

// Case and surrounding blanks are ignored, as header names may be written in any case.
bool isSecretHeader(const QByteArray& name)
{
    const QByteArray lower = name.trimmed().toLower();
    return lower == "cookie" || lower == "set-cookie" || lower == "authorization"
        || lower == "proxy-authorization";
}

QMap<QString, QString> maskParams(const QMap<QString, QString>& params)
{
    QMap<QString, QString> masked = params;
    for (auto it = masked.begin(); it != masked.end(); ++it) {
        if (isSecretName(it.key()))
            it.value() = placeholder();
    }
    return masked;
}

QString paramsToLogString(const QMap<QString, QString>& params)
{
    return mapToString(maskParams(params));
}

// Only the comparison uses the decoded name: pass%77ord=x is checked as "password", but its name
// is written back as it stood. Everything after the first "=" is replaced, and a piece without "="
// has no value to hide.
QString maskQueryText(const QString& query)
{
    QStringList pieces = query.split(QLatin1Char('&'));
    for (QString& piece : pieces) {
        const int equals = piece.indexOf(QLatin1Char('='));
        const QString rawName = equals < 0 ? piece : piece.left(equals);
        QString name = rawName;
        // Done before percent-decoding, otherwise a "+" that was written as %2B would become a
        // space too.
        name.replace(QLatin1Char('+'), QLatin1Char(' '));
        name = QUrl::fromPercentEncoding(name.toUtf8());
        if (equals >= 0 && isSecretName(name))
            piece = rawName + QLatin1Char('=') + placeholder();
    }
    return pieces.join(QLatin1Char('&'));
}

// Cuts out the text between "?" and "#": in p?a=1#x these stand at 1 and 5, so 3 characters from
// position 2 give a=1. The fragment is added back unchanged.
QString maskUrl(const QString& url)
{
    const int queryStart = url.indexOf(QLatin1Char('?'));
    if (queryStart < 0)
        return url;
    int fragmentStart = url.indexOf(QLatin1Char('#'), queryStart);
    if (fragmentStart < 0)
        fragmentStart = url.size();
    const QString query = url.mid(queryStart + 1, fragmentStart - queryStart - 1);
    return url.left(queryStart + 1) + maskQueryText(query) + url.mid(fragmentStart);
}

QString maskResponseText(const QString& response, bool wholeReplyIsSecret)
{
    if (wholeReplyIsSecret)
        return QStringLiteral("<hidden, %1 bytes>").arg(response.toUtf8().size());
    // Masking has to come before cutting, because a shortened text would no longer parse as JSON
    // and its secrets would stay readable.
    return LogText::cut(maskResponseJson(response));
}

// Masked JSON is written out anew in compact form, so its spacing can differ from the reply
// received.
QString maskResponseJson(const QString& response)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError) {
        if (document.isObject())
            return QString::fromUtf8(
                QJsonDocument(maskJsonObject(document.object())).toJson(QJsonDocument::Compact));
        if (document.isArray())
            return QString::fromUtf8(
                QJsonDocument(maskJsonValue(document.array()).toArray()).toJson(QJsonDocument::Compact));
    }
    return response;
}

// Looks at the path alone, so a query does not matter, and compares in lower case: v1/Login?x=1
// matches. A path ending in "/" has an empty last segment and does not.
bool isCredentialReplyUrl(const QString& url)
{
    const QString path = QUrl(url, QUrl::TolerantMode).path();
    const QString last = path.section(QLatin1Char('/'), -1).toLower();
    return last == QLatin1String("login") || last == QLatin1String("classinfo")
        || last == QLatin1String("getclassinfo") || last == QLatin1String("updatesdksig")
        || last == QLatin1String("fastlandtoken");
}

} // namespace HttpLogMask
