#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

// Time and duration texts. Format strings are QDateTime patterns ("yyyy-MM-dd hh:mm:ss.zzz").
// UTC+8 is the wall time at the fixed offset +08:00, whatever the machine's time zone.
class TimeUtil
{
public:
    static QString formatTime(const QString& format, uint secs); // local time; 0 = now
    static QString formatTimeUtc8(const QString& format, uint secs); // UTC+8; 0 = now in local time
    static QString formatNowUtc8(const QString& format);
    static QString formatMSecsUtc8(const QString& format, qint64 epochMSecs);
    static QString formatUtc(const QString& format, uint secs); // UTC; 0 = now
    static qint64 currentSecs();
    // A duration as one translated unit: seconds, minutes, hours, or the days of formatDays.
    static QString formatDuration(uint secs);
    // The number of calendar days from today to the local day `secs` from now, in the "day" text.
    static QString formatDays(uint secs);
    // The calendar days from the local date of `now` to the local date of now + secs.
    static qint64 calendarDaysAhead(const QDateTime& now, uint secs);
};

// "key:<key>, value:<value>" for every entry in key order, joined with nothing between them.
QString mapToString(const QMap<QString, QString>& map);
