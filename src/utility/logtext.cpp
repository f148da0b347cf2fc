/*
 * Prepares text for the log by shortening long texts and by hiding the values of secret names.
 * maskSecrets goes through a line from one separator to the next, takes the name before it and the
 * value after it, and lets isSecretName decide whether the value is replaced. Cutting and masking
 * are independent, so a caller that needs both must call both. The name tables are built on first
 * use and only read afterwards.
 */
#include "utility/logtext.h"

#include <QSet>
#include <QStringList>

namespace LogText {

QString cut(const QString& text)
{
    if (text.size() <= kMaxLoggedChars)
        return text;
    // The limit covers the kept text alone; the note comes on top and gives the original length.
    return text.left(kMaxLoggedChars) + QStringLiteral("...<cut, %1 chars>").arg(text.size());
}

QString cutUtf8(const QByteArray& utf8)
{
    if (utf8.size() <= kMaxLoggedChars)
        return QString::fromUtf8(utf8);
    // The cut counts bytes and may split a multi-byte character, which then shows as a replacement
    // character before the note. Cutting first avoids decoding the whole of a large text.
    return QString::fromUtf8(utf8.left(kMaxLoggedChars))
        + QStringLiteral("...<cut, %1 bytes>").arg(utf8.size());
}

QString placeholder()
{
    return QStringLiteral("***");
}

// Case and surrounding blanks do not matter. A name is secret if it is in the exact list or has
// one of the endings, so "X-Access-Token" is caught by "token".
bool isSecretName(const QString& name)
{
    static const QSet<QString> exact = {
        QStringLiteral("password"),
        QStringLiteral("passwd"),
        QStringLiteral("pwd"),
        QStringLiteral("token"),
        QStringLiteral("sign"),
        QStringLiteral("sig"),
        QStringLiteral("signature"),
        QStringLiteral("secret"),
        QStringLiteral("key"),
        QStringLiteral("session"),
        QStringLiteral("cookie"),
        QStringLiteral("phpsessid"),
        QStringLiteral("sessid"),
        QStringLiteral("sessionid"),
        QStringLiteral("session_id"),
        QStringLiteral("fastland_id"),
        QStringLiteral("authorization"),
        QStringLiteral("usersig"),
        QStringLiteral("appkey"),
        QStringLiteral("apikey"),
        QStringLiteral("accesskey"),
        QStringLiteral("secretkey"),
    };
    // A bare "key" or "sign" is missing here on purpose of precision: "room_key" is hidden, while
    // "monkey" and "design" stay readable.
    static const QStringList suffixes = {
        QStringLiteral("password"),
        QStringLiteral("token"),
        QStringLiteral("_key"),
        QStringLiteral("_sig"),
        QStringLiteral("_sign"),
        QStringLiteral("secret"),
        QStringLiteral("signature"),
        QStringLiteral("sessid"),
        QStringLiteral("sessionid"),
    };
    const QString lower = name.trimmed().toLower();
    if (exact.contains(lower))
        return true;
    for (const QString& suffix : suffixes) {
        if (lower.endsWith(suffix))
            return true;
    }
    return false;
}

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// The length of the "=" (1) or its percent-encoded form "%3D" (3) at position, 0 when there is none.
int separatorAt(const QString& text, int position)
{
    if (text.at(position) == QLatin1Char('='))
        return 1;
    if (text.at(position) == QLatin1Char('%') && position + 2 < text.size()
        && text.at(position + 1) == QLatin1Char('3') && text.at(position + 2).toUpper() == QLatin1Char('D'))
        return 3;
    return 0;
}

// The position must lie inside the text. A percent code other than %26 and %20 belongs to the
// value, so "a%2Bb" is hidden as a whole.
bool endsValue(const QString& text, int position)
{
    const QChar c = text.at(position);
    if (c.isSpace())
        return true;
    switch (c.unicode()) {
    case '"':
    case '\'':
    case '&':
    case '#':
    case ';':
    case ',':
    case '<':
    case '>':
    case ')':
    case ']':
    case '}':
        return true;
    case '%':
        // An encoded "&" ends the value of an encoded query; an encoded space ends it anywhere.
        return position + 2 < text.size()
            && ((text.at(position + 1) == QLatin1Char('2')
                && (text.at(position + 2) == QLatin1Char('6') || text.at(position + 2) == QLatin1Char('0'))));
    default:
        return false;
    }
}

} // namespace

QString maskSecrets(const QString& line)
{
    if (!line.contains(QLatin1Char('=')) && !line.contains(QLatin1String("%3D"), Qt::CaseInsensitive))
        return line;
    QString masked;
    int copied = 0; // line.left(copied) is in masked already
    int position = 0;
    while (position < line.size()) {
        const int separator = separatorAt(line, position);
        if (separator == 0) {
            ++position;
            continue;
        }
        // The walk back stops at copied, since the text before it has already been written out. In
        // "%26sig=x" it stops after the "%" with "26sig", which the step below shortens to "sig".
        int nameStart = position;
        while (nameStart > copied && isNameChar(line.at(nameStart - 1)))
            --nameStart;
        // A name after an encoded "?" or "&" ("%3Ftoken", "%26sig") starts after the code.
        if (nameStart > copied && line.at(nameStart - 1) == QLatin1Char('%') && position - nameStart > 2)
            nameStart += 2;
        const int valueStart = position + separator;
        int valueEnd = valueStart;
        while (valueEnd < line.size() && !endsValue(line, valueEnd))
            ++valueEnd;
        // With an empty name or an empty value there is nothing to hide.
        if (nameStart < position && valueEnd > valueStart
            && isSecretName(line.mid(nameStart, position - nameStart))) {
            // Copies everything since the last masked value, including the name and its separator.
            // "id=7&token=abc&x=1" gives "id=7&token=" and the placeholder here; copied then
            // points at the second "&", and the rest follows later.
            masked += line.midRef(copied, valueStart - copied);
            masked += placeholder();
            copied = valueEnd;
            position = valueEnd;
        } else {
            // Goes on at the start of the value, not its end, because a harmless value may contain
            // a secret one: in "url=a?token=b" the "token" is found on the next round.
            position = valueStart;
        }
    }
    // A masked value leaves copied above 0, so 0 means that nothing was hidden and the line can be
    // returned as it came.
    if (copied == 0)
        return line;
    masked += line.midRef(copied);
    return masked;
}

} // namespace LogText
