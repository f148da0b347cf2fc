/*
 * Loads the bounds for received drawings and tests single values against them. The fault methods
 * return a text for the log, and an empty one means accepted, so callers test isEmpty.
 */
#include "biz/whiteboard/wblimits.h"

#include "utility/startupconfig.h"

#include <climits>

namespace {
// Zero and negative settings fall back to the default, so a bound can be changed by configuration
// but not switched off.
int positiveValue(const char* key, int defaultValue)
{
    const int value = StartupConfig::intValue(QLatin1String(key), defaultValue);
    return value > 0 ? value : defaultValue;
}
} // namespace

WbLimits WbLimits::fromConfig()
{
    WbLimits limits;
    limits.maxStrokePoints = positiveValue("whiteboard/max_stroke_points", kDefaultMaxStrokePoints);
    limits.maxPenWidth = positiveValue("whiteboard/max_pen_width", kDefaultMaxPenWidth);
    limits.maxTextChars = positiveValue("whiteboard/max_text_chars", kDefaultMaxTextChars);
    limits.maxDrawingsPerPage = positiveValue("whiteboard/max_drawings_per_page", kDefaultMaxDrawingsPerPage);
    return limits;
}

QString WbLimits::strokeFault(int points, int penWidth) const
{
    // The bound itself is still allowed: with the default, 5000 points pass and 5001 do not.
    if (points > maxStrokePoints)
        return QStringLiteral("%1 points, more than %2").arg(points).arg(maxStrokePoints);
    if (penWidth < 0 || penWidth > maxPenWidth)
        return QStringLiteral("pen width %1, outside 0..%2").arg(penWidth).arg(maxPenWidth);
    return QString();
}

int WbLimits::maxStrokeDetailChars() const
{
    // A packed point is at most 11 characters and its comma; the other fields take far less than
    // the allowance.
    constexpr int kCharsPerPoint = 12;
    constexpr int kOtherFields = 1024;
    // The product is formed in 64 bits because a configured limit above about 178 million points
    // would overflow int; the cap then makes the result fit. The default gives 5000 * 12 + 1024 =
    // 61024.
    return int(qMin<qint64>(qint64(maxStrokePoints) * kCharsPerPoint + kOtherFields, INT_MAX));
}

QString WbLimits::textFault(int chars) const
{
    if (chars > maxTextChars)
        return QStringLiteral("%1 characters, more than %2").arg(chars).arg(maxTextChars);
    return QString();
}
