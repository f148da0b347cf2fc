/*
 * Parses received JSON in full or, for texts too large for that, searches a small window at each
 * end for one string value. Failures of either kind come back as an empty object or string, so
 * callers need no error path.
 */
#include "biz/im/imtext.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cstring>

namespace ImText {

namespace {
constexpr qsizetype kPeekWindow = 4096;
constexpr int kMaxPeekedChars = 128;

QString peekIn(const QByteArray& window, const QByteArray& marker)
{
    const int at = window.indexOf(marker);
    if (at < 0)
        return QString();
    const int start = at + marker.size();
    const int end = window.indexOf('"', start);
    if (end < 0)
        return QString();
    return QString::fromUtf8(window.mid(start, qMin(end - start, kMaxPeekedChars)));
}
} // namespace

QJsonObject parseObject(const QByteArray& utf8)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical(
            "parse json error:%d, json:%s", static_cast<int>(error.error), qUtf8Printable(cutUtf8(utf8)));
        return QJsonObject();
    }
    return document.isObject() ? document.object() : QJsonObject();
}

QString peekString(const char* data, qsizetype size, const char* key)
{
    if (!data || size <= 0)
        return QString();
    const QByteArray marker = QByteArray("\"") + key + "\":\"";
    // Raw views: nothing of a large text is copied.
    const QByteArray head = QByteArray::fromRawData(data, int(qMin(size, kPeekWindow)));
    QString found = peekIn(head, marker);
    // The second window never overlaps the first: 5000 bytes leave a tail of 904 from byte 4096,
    // and 10000 bytes one of 4096 from byte 5904. A key between the two windows is not found.
    if (found.isEmpty() && size > kPeekWindow) {
        const qsizetype tail = qMin(size - kPeekWindow, kPeekWindow);
        found = peekIn(QByteArray::fromRawData(data + size - tail, int(tail)), marker);
    }
    return found;
}

} // namespace ImText
