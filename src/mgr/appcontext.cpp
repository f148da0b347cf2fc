/*
 * Resets the lesson's times and in-class flag, and converts begin-time text to seconds.
 */
#include "mgr/appcontext.h"

#include <limits>

void AppContext::clearClassInfo()
{
    m_isInClass = false;
    m_classBeginTime = 0;
    m_timeOffset = 0;
    m_classDuration = 0;
}

int AppContext::beginTimeFromText(const QString& text)
{
    bool ok = false;
    const uint seconds = text.trimmed().toUInt(&ok, 10);
    // 2147483647 passes; 2147483648 parses as uint but exceeds int, so it gives 0.
    if (!ok || seconds > static_cast<uint>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(seconds);
}
