#pragma once

#include <QString>

// True when text can stand as one level of an MQTT topic without changing the topic's shape: not
// empty, and free of the level separator "/", the wildcards "+" and "#", and NUL.
inline bool isSafeTopicLevel(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') || c.unicode() == 0)
            return false;
    }
    return true;
}
