/*
 * Remembers how many lines LogCollector held at the start and returns those that follow, so
 * several captures can overlap without disturbing one another.
 */
#include "support/messagecapture.h"

#include "support/logcollector.h"

MessageCapture::MessageCapture()
{
    LogCollector::install();
    m_start = LogCollector::allLines().size();
}

QStringList MessageCapture::messages() const
{
    return LogCollector::allLines().mid(m_start);
}

void MessageCapture::clear()
{
    // Only moves the start forward; the collector keeps its lines.
    m_start = LogCollector::allLines().size();
}

bool MessageCapture::contains(const QString& text) const
{
    const QStringList lines = messages();
    for (const QString& line : lines) {
        if (line.contains(text))
            return true;
    }
    return false;
}
