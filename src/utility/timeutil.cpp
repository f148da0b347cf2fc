/*
 * Turns epoch seconds and durations into display text through QDateTime, with the unit words taken
 * from the Translatelanguage table. The formatters differ in the zone they print; in those that
 * take seconds, 0 stands for the current moment, so the epoch itself cannot be printed through
 * them. From one day up, formatDuration hands over to formatDays, which counts date changes
 * instead of dividing.
 */
#include "utility/timeutil.h"

#include "utility/translatelanguage.h"

#include <QDateTime>

namespace {

constexpr qint64 kUtc8OffsetSecs = 8 * 3600;

QString unitText(const char* key, qint64 number)
{
    // A key without a text gives an empty string, and the number is then dropped with it.
    QString text
        = Translatelanguage::instance()->getText(QString::fromLatin1(key), Translatelanguage::ByRole);
    return text.replace(QStringLiteral("%1"), QString::number(number));
}

} // namespace

QString TimeUtil::formatTime(const QString& format, uint secs)
{
    if (secs == 0)
        return QDateTime::currentDateTime().toString(format);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime).toString(format);
}

QString TimeUtil::formatTimeUtc8(const QString& format, uint secs)
{
    if (secs == 0)
        return formatTime(format, static_cast<uint>(currentSecs()));
    // The eight hours are added to the instant and the sum is printed as UTC: 57600 (16:00 UTC)
    // becomes 86400, shown as 00:00 on 2 January 1970.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(secs) + kUtc8OffsetSecs, Qt::UTC)
        .toString(format);
}

QString TimeUtil::formatNowUtc8(const QString& format)
{
    return formatMSecsUtc8(format, QDateTime::currentMSecsSinceEpoch());
}

QString TimeUtil::formatMSecsUtc8(const QString& format, qint64 epochMSecs)
{
    return QDateTime::fromMSecsSinceEpoch(epochMSecs, Qt::OffsetFromUTC, static_cast<int>(kUtc8OffsetSecs))
        .toString(format);
}

QString TimeUtil::formatUtc(const QString& format, uint secs)
{
    if (secs == 0)
        return QDateTime::currentDateTimeUtc().toString(format);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(format);
}

qint64 TimeUtil::currentSecs()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000;
}

QString TimeUtil::formatDuration(uint secs)
{
    // Whole units, the remainder is dropped: 3599 gives 59 minutes, 7199 gives 1 hour.
    if (secs < 60)
        return unitText("second", secs);
    if (secs < 3600)
        return unitText("minute", secs / 60);
    if (secs < 86400)
        return unitText("hour", secs / 3600);
    return formatDays(secs);
}

QString TimeUtil::formatDays(uint secs)
{
    return unitText("day", calendarDaysAhead(QDateTime::currentDateTime(), secs));
}

qint64 TimeUtil::calendarDaysAhead(const QDateTime& now, uint secs)
{
    const QDate today = now.toLocalTime().date();
    // From 23:00, 90000 seconds (25 hours) normally reach 00:00 two dates later and give 2, where
    // 90000 / 86400 would give 1.
    const QDate target = now.addSecs(secs).toLocalTime().date();
    return today.daysTo(target);
}

QString mapToString(const QMap<QString, QString>& map)
{
    QString text;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        text += QStringLiteral("key:%1, value:%2").arg(it.key(), it.value());
    return text;
}
