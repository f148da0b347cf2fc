// The whiteboard's countdown without a board: the teacher's own (button, a student leaving) and the
// one a student's board follows, tick by tick, to its end and on to a restart.

#include "session/boardcountdown.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Turns the answer into text so that it can stand in one list with the answers of stopOwn and be
// printed on a mismatch. The switch has no default, which lets the compiler warn about a new
// enumerator; the return after it covers a value outside the enum.
QString pressName(BoardCountdown::Press press)
{
    switch (press) {
    case BoardCountdown::Press::Started:
        return QStringLiteral("started");
    case BoardCountdown::Press::Stopped:
        return QStringLiteral("stopped");
    case BoardCountdown::Press::NothingChosen:
        return QStringLiteral("nothing");
    }
    return QString();
}
} // namespace

// Tests the countdown in two ways: scripts that call tick themselves, for exact state after each
// step, and one run on the real timer.
class TestBoardCountdown : public QObject
{
    Q_OBJECT
private slots:
    void secondsFromChoice_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("seconds");
        QTest::newRow("60S") << QStringLiteral("60S") << 60;
        QTest::newRow("6S") << QStringLiteral("6S") << 6;
        // The last character goes without a check that it is a unit, so "10" becomes "1" and gives
        // 1 second.
        QTest::newRow("last character dropped whatever it is") << QStringLiteral("10") << 1;
        QTest::newRow("unit alone") << QStringLiteral("S") << 0;
        QTest::newRow("empty") << QString() << 0;
        // Text without a number gives 0, the value for which press answers that nothing was
        // chosen.
        QTest::newRow("no number") << QStringLiteral("abcS") << 0;
    }
    void secondsFromChoice()
    {
        QFETCH(QString, choice);
        QFETCH(int, seconds);
        QCOMPARE(BoardCountdown::secondsFromChoice(choice), seconds);
    }

    // A script of steps ("choose:N" sets the teacher's choice, "press", "tick", "stopOwn",
    // "follow:N", "halt"); what presses and stopOwn answered, the seconds each tick left, how often
    // it ended, and where it stands at the end.
    void scripts_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<int>("ended");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("ticking");

        // From 3 the ticks leave 2, 1 and 0. The end is signalled on the tick that reaches 0, not
        // on one after it.
        QTest::newRow("the own countdown ends at zero")
            << QStringList {"choose:3", "press", "tick", "tick", "tick"} << QStringList {"started"}
            << QList<int> {2, 1, 0} << 1 << 0 << false << false;
        QTest::newRow("one tick short of the end it still runs")
            << QStringList {"choose:3", "press", "tick", "tick"} << QStringList {"started"}
            << QList<int> {2, 1} << 0 << 1 << true << true;
        // Stopping by a press keeps the 9 seconds left and does not count as an end, so the ended
        // column stays 0.
        QTest::newRow("a second press stops it")
            << QStringList {"choose:10", "press", "tick", "press"} << QStringList {"started", "stopped"}
            << QList<int> {9} << 0 << 9 << false << false;
        // Choosing again is needed because the choice and the seconds left are the same number,
        // which the ticks have used up. The single end belongs to the first run.
        QTest::newRow("restarts from the choice after its end")
            << QStringList {"choose:2", "press", "tick", "tick", "choose:2", "press"}
            << QStringList {"started", "started"} << QList<int> {1, 0} << 1 << 2 << true << true;
        // The new choice replaces the 4 seconds left from the stopped run, so the next tick leaves
        // 5.
        QTest::newRow("restarts from the choice after a stop")
            << QStringList {"choose:5", "press", "tick", "press", "choose:6", "press", "tick"}
            << QStringList {"started", "stopped", "started"} << QList<int> {4, 5} << 0 << 5 << true << true;
        QTest::newRow("no seconds chosen starts nothing")
            << QStringList {"choose:0", "press"} << QStringList {"nothing"} << QList<int>() << 0 << 0 << false
            << false;
        // stopOwn answers true because it stopped a countdown, and the 4 seconds stay with no end
        // signalled.
        QTest::newRow("a student leaving stops it quietly")
            << QStringList {"choose:5", "press", "tick", "stopOwn"} << QStringList {"started", "true"}
            << QList<int> {4} << 0 << 4 << false << false;
        QTest::newRow("a student leaving with none running")
            << QStringList {"choose:5", "stopOwn"} << QStringList {"false"} << QList<int>() << 0 << 5 << false
            << false;
        QTest::newRow("a followed countdown ticks to its end")
            << QStringList {"follow:2", "tick", "tick"} << QStringList() << QList<int> {1, 0} << 1 << 0
            << false << false;
        // isRunning speaks for the teacher's own countdown, isTicking for either kind. A followed
        // one is therefore ticking but not running, and stopOwn answers false and leaves it going.
        QTest::newRow("a followed countdown is no own one")
            << QStringList {"follow:4", "stopOwn"} << QStringList {"false"} << QList<int>() << 0 << 4 << false
            << true;
        QTest::newRow("a halted countdown keeps its seconds")
            << QStringList {"follow:5", "tick", "halt"} << QStringList() << QList<int> {4} << 0 << 4 << false
            << false;
        // The second follow drops the 4 seconds left and counts on from 8, so the next tick leaves
        // 7.
        QTest::newRow("a new follow restarts a running one")
            << QStringList {"follow:5", "tick", "follow:8", "tick"} << QStringList() << QList<int> {4, 7} << 0
            << 7 << false << true;
    }
    // Plays the steps in order on one fresh countdown, collecting the answers of press and stopOwn
    // as they come. The signals are gathered by spies and compared after the last step, together
    // with the final state.
    void scripts()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, answers);
        QFETCH(QList<int>, ticked);
        QFETCH(int, ended);
        QFETCH(int, seconds);
        QFETCH(bool, running);
        QFETCH(bool, ticking);

        // Ticks come from the script alone: the timer's own would come after an hour.
        BoardCountdown countdown(nullptr, 3600 * 1000);
        // The spies must be connected before the first step, since a spy does not see signals sent
        // earlier.
        QSignalSpy tickSpy(&countdown, &BoardCountdown::signal_ticked);
        QSignalSpy endSpy(&countdown, &BoardCountdown::signal_ended);
        QStringList said;
        for (const QString& step : script) {
            const QString name = step.section(QLatin1Char(':'), 0, 0);
            // For "choose:3" this is 3. A step without a colon has an empty second section, which
            // converts to 0 and is not used by that step.
            const int value = step.section(QLatin1Char(':'), 1).toInt();
            if (name == QLatin1String("choose"))
                countdown.setSeconds(value);
            else if (name == QLatin1String("press"))
                said << pressName(countdown.press());
            else if (name == QLatin1String("tick"))
                countdown.tick();
            else if (name == QLatin1String("stopOwn"))
                said << QVariant(countdown.stopOwn()).toString();
            else if (name == QLatin1String("follow"))
                countdown.follow(value);
            else if (name == QLatin1String("halt"))
                countdown.halt();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        QCOMPARE(said, answers);
        // Each tick signal carries the seconds left as its first argument, so the list shows the
        // course of the count and not just its length.
        QList<int> left;
        for (const QList<QVariant>& signal : qAsConst(tickSpy))
            left << signal.at(0).toInt();
        QCOMPARE(left, ticked);
        QCOMPARE(endSpy.count(), ended);
        QCOMPARE(countdown.seconds(), seconds);
        QCOMPARE(countdown.isRunning(), running);
        QCOMPARE(countdown.isTicking(), ticking);
    }

    // The timer counts by itself, one tick an interval, and stops at the end.
    void itsTimerCountsToTheEnd()
    {
        // With a 20 ms interval, three counts take about 60 ms, so the 5 second limit below leaves
        // ample room on a slow machine.
        BoardCountdown countdown(nullptr, 20);
        QSignalSpy tickSpy(&countdown, &BoardCountdown::signal_ticked);
        QSignalSpy endSpy(&countdown, &BoardCountdown::signal_ended);
        countdown.setSeconds(3);
        QCOMPARE(countdown.press(), BoardCountdown::Press::Started);
        QVERIFY(countdown.isTicking());
        QTRY_COMPARE_WITH_TIMEOUT(endSpy.count(), 1, 5000);
        // The ticks leave 2, 1 and 0, so the one that ends the countdown is counted too.
        QCOMPARE(tickSpy.count(), 3);
        QVERIFY(!countdown.isTicking() && !countdown.isRunning());
        QTest::qWait(100); // no tick after the end
        QCOMPARE(tickSpy.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestBoardCountdown)
#include "test_boardcountdown.moc"
