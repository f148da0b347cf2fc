/*
 * Measures lines of text in a font to find the widest, and cuts a pair at its separator; both
 * helpers leave their outputs untouched when they return false.
 */
#include "utility/stringutility.h"

#include <QFontMetrics>
#include <QtDebug>

bool StringUtility::getLongestLine(const QFont& font, const QStringList& lines, int& width, int& index)
{
    if (lines.isEmpty()) {
        qWarning("lines is empty.");
        return false;
    }
    const QFontMetrics metrics(font);
    int bestWidth = 0;
    int bestIndex = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineWidth = metrics.horizontalAdvance(lines.at(i));
        // Strictly greater, so the first of equally wide lines wins; if no line has any width, the
        // result is width 0 and index 0.
        if (lineWidth > bestWidth) {
            bestWidth = lineWidth;
            bestIndex = i;
        }
    }
    width = bestWidth;
    index = bestIndex;
    qInfo().noquote()
        << QStringLiteral("maxWide:%1 maxIndex:%2 LongestText:%3").arg(width).arg(index).arg(lines.at(index));
    return true;
}

bool StringUtility::splitPair(const QString& text, const QString& separator, QString& key, QString& value)
{
    const int pos = text.indexOf(separator, 0, Qt::CaseSensitive);
    // An empty separator would be found at position 0, hence its own test.
    if (pos < 0 || separator.isEmpty()) {
        qCritical("style:%s doesn't contain : sign", qUtf8Printable(text));
        return false;
    }
    // Only the first separator cuts: "a: b:c" split at ":" gives "a" and "b:c".
    key = text.left(pos).trimmed();
    value = text.mid(pos + separator.size()).trimmed();
    return true;
}
