/*
 * Checks TimeUtil's clock texts, day counts and duration texts, and mapToString, with the
 * machine's time zone changed under them. The zone-dependent tests are data-driven: a row carries
 * a POSIX zone text, and the test function puts it into TZ through a TimeZoneScope before it calls
 * TimeUtil. The scope's destructor puts the old zone back when the function returns, also after a
 * failed check, so rows do not affect one another. Fixed instants are compared with literal texts,
 * the current time with QDateTime readings.
 */
#include "utility/timeutil.h"

#include <QtTest>
#include <ctime>

namespace {

// Switches the process's time zone for one scope. POSIX zone texts need no zone database.
class TimeZoneScope
{
public:
    // Both members are filled before the body overwrites TZ. The flag is needed because qgetenv
    // returns an empty array for an unset variable as well as for an empty one.
    explicit TimeZoneScope(const QByteArray& zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone, so changing the variable alone is not
        // enough for local-time conversions; tzset makes it read TZ again.
        tzset();
    }
    ~TimeZoneScope()
    {
        // An unset TZ means the system's own zone, so it has to be removed again rather than set
        // to an empty text.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// 2024-03-05 00:00:00 UTC.
constexpr uint kMidnightUtc = 1709596800;

// The number in a POSIX zone text counts hours west of Greenwich, so its sign is the reverse of
// the usual UTC offset: CST-8 is UTC+8 and shows 08:00, EST5 is UTC-5 and shows 19:00 of the day
// before.
void addZoneRows()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("localAtMidnightUtc"); // "hh:mm" of kMidnightUtc in that zone
    QTest::newRow("utc") << QByteArray("UTC0") << QStringLiteral("00:00");
    QTest::newRow("beijing") << QByteArray("CST-8") << QStringLiteral("08:00");
    QTest::newRow("new-york") << QByteArray("EST5") << QStringLiteral("19:00");
    QTest::newRow("kiritimati") << QByteArray("LINT-14") << QStringLiteral("14:00");
    QTest::newRow("baker-island") << QByteArray("AOE12") << QStringLiteral("12:00");
    QTest::newRow("kathmandu") << QByteArray("NPT-5:45") << QStringLiteral("05:45");
}

} // namespace

class TestTimeUtil : public QObject
{
    Q_OBJECT
private slots:
    void utc8TextsIgnoreTheMachineZone_data() { addZoneRows(); }

    void utc8TextsIgnoreTheMachineZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, localAtMidnightUtc);
        TimeZoneScope scope(zone);

        QCOMPARE(TimeUtil::formatTimeUtc8(QStringLiteral("hh:mm"), kMidnightUtc), QStringLiteral("08:00"));
        QCOMPARE(TimeUtil::formatUtc(QStringLiteral("yyyy-MM-dd hh:mm"), kMidnightUtc),
            QStringLiteral("2024-03-05 00:00"));
        // 16:30 UTC is already the next day at UTC+8.
        const qint64 halfPastFourUtc = (qint64(kMidnightUtc) + 16 * 3600 + 30 * 60) * 1000;
        // This call takes milliseconds where the ones above take seconds. The cast to qint64 comes
        // before the multiplication by 1000, which would wrap in 32 bits.
        QCOMPARE(TimeUtil::formatMSecsUtc8(QStringLiteral("yyyy-MM-dd hh:mm"), halfPastFourUtc),
            QStringLiteral("2024-03-06 00:30"));
        // Local time does follow the zone, which shows the switch of zone really happened.
        QCOMPARE(TimeUtil::formatTime(QStringLiteral("hh:mm"), kMidnightUtc), localAtMidnightUtc);
    }

    void nowTexts_data() { addZoneRows(); }

    void nowTexts()
    {
        QFETCH(QByteArray, zone);
        TimeZoneScope scope(zone);
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm");
        // A minute may turn between the reads: take the reference before and after.
        const auto expectNow = [&](const QString& actual, const std::function<QString()>& reference) {
            const QString before = reference();
            const QString after = reference();
            QVERIFY2(actual == before || actual == after,
                qPrintable(QStringLiteral("%1 is neither %2 nor %3").arg(actual, before, after)));
        };
        // The reference adds eight hours to UTC, so it does not depend on the zone set for the
        // row.
        expectNow(TimeUtil::formatNowUtc8(format),
            [&] { return QDateTime::currentDateTimeUtc().addSecs(8 * 3600).toString(format); });
        // Zero seconds stands for the current time here, not for 1970.
        expectNow(
            TimeUtil::formatUtc(format, 0), [&] { return QDateTime::currentDateTimeUtc().toString(format); });
        expectNow(
            TimeUtil::formatTime(format, 0), [&] { return QDateTime::currentDateTime().toString(format); });
        // secs 0 gives the machine's local time, not UTC+8.
        expectNow(TimeUtil::formatTimeUtc8(format, 0),
            [&] { return QDateTime::currentDateTime().toString(format); });
        // The second may tick over between the two reads, hence the tolerance of one.
        const qint64 secs = TimeUtil::currentSecs();
        QVERIFY(qAbs(secs - QDateTime::currentSecsSinceEpoch()) <= 1);
    }

    // The day count is the number of calendar days to the target's local date, not 24-hour spans.
    void calendarDays_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QTime>("localNow");
        // Distance from localNow in seconds, not a timestamp.
        QTest::addColumn<uint>("secs");
        QTest::addColumn<qint64>("days");
        for (const QByteArray& zone : {QByteArray("UTC0"), QByteArray("CST-8"), QByteArray("EST5")}) {
            const QByteArray name = zone + '-';
            QTest::newRow(name + "23h-plus-1d") << zone << QTime(23, 0) << 86400u << qint64(1);
            QTest::newRow(name + "23h-plus-25h") << zone << QTime(23, 0) << 90000u << qint64(2);
            // 23:00 plus one hour is 00:00 of the next date: one day, though only an hour has
            // passed.
            QTest::newRow(name + "23h-plus-1h") << zone << QTime(23, 0) << 3600u << qint64(1);
            QTest::newRow(name + "01h-plus-1d") << zone << QTime(1, 0) << 86400u << qint64(1);
            // 01:00 plus 47 hours is 00:00 two dates later: two days, though less than 48 hours.
            QTest::newRow(name + "01h-plus-47h") << zone << QTime(1, 0) << 169200u << qint64(2);
            QTest::newRow(name + "00h-plus-23h59") << zone << QTime(0, 0) << 86399u << qint64(0);
        }
    }

    void calendarDays()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QTime, localNow);
        QFETCH(uint, secs);
        QFETCH(qint64, days);
        TimeZoneScope scope(zone);
        // Built after the zone switch, because Qt::LocalTime is resolved in the zone the process
        // has at that moment.
        const QDateTime now(QDate(2024, 3, 5), localNow, Qt::LocalTime);
        QCOMPARE(TimeUtil::calendarDaysAhead(now, secs), days);
    }

    // The unit texts come from the text table beside the program (student build: Chinese).
    void durationPicksOneUnit_data()
    {
        QTest::addColumn<uint>("secs");
        QTest::addColumn<QString>("text");
        QTest::newRow("0s") << 0u << QStringLiteral("0秒");
        QTest::newRow("59s") << 59u << QStringLiteral("59秒");
        QTest::newRow("60s") << 60u << QStringLiteral("1分钟");
        QTest::newRow("3599s") << 3599u << QStringLiteral("59分钟");
        QTest::newRow("3600s") << 3600u << QStringLiteral("1小时");
        QTest::newRow("86399s") << 86399u << QStringLiteral("23小时");
        QTest::newRow("86400s") << 86400u << QStringLiteral("1天");
        QTest::newRow("10-days") << 864000u << QStringLiteral("10天");
    }

    // The largest unit that fits is used and the remainder dropped: 3599 seconds is 59 minutes,
    // and 86399 seconds is 23 hours.
    void durationPicksOneUnit()
    {
        QFETCH(uint, secs);
        QFETCH(QString, text);
        TimeZoneScope scope("UTC0"); // whole days stay whole days
        QCOMPARE(TimeUtil::formatDuration(secs), text);
    }

    // QMap iterates by key, so "a" comes first although "b" is listed first, and entries follow
    // each other with no separator. The value "%1" must come through literally, which chained
    // QString::arg calls could break by filling it with the next text.
    void mapToStringJoinsEntriesInKeyOrder()
    {
        QCOMPARE(mapToString({}), QString());
        const QMap<QString, QString> map {
            {QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("%1")}};
        QCOMPARE(mapToString(map), QStringLiteral("key:a, value:%1key:b, value:2"));
    }
};

QTEST_GUILESS_MAIN(TestTimeUtil)
#include "test_timeutil.moc"
