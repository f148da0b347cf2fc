#include "utility/logtext.h"

namespace LogText {

QString cut(const QString& text)
{
    if (text.size() <= kMaxLoggedChars)
        return text;
    return text.left(kMaxLoggedChars) + QStringLiteral("...<cut, %1 chars>").arg(text.size());
}

QString cutUtf8(const QByteArray& utf8)
{
    if (utf8.size() <= kMaxLoggedChars)
        return QString::fromUtf8(utf8);
    return QString::fromUtf8(utf8.left(kMaxLoggedChars))
        + QStringLiteral("...<cut, %1 bytes>").arg(utf8.size());
}

} // namespace LogText
