#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class StringUtility
{
public:
    // The pixel width of the widest line in `font` and its index (the first of equal widths).
    // False, with width and index untouched, when there are no lines.
    static bool getLongestLine(const QFont& font, const QStringList& lines, int& width, int& index);
    // Splits "key <separator> value" at the first separator; both parts trimmed. False, with key
    // and value untouched, when the separator is missing.
    static bool splitPair(const QString& text, const QString& separator, QString& key, QString& value);
};
