#pragma once

#include <QObject>
#include <QString>

class QTimer;

// The whiteboard's countdown, without the board: the teacher's own (started and stopped with the
// board's button, stopped quietly when a student leaves) and the one a student's board follows
// (started and stopped by the teacher's messages, halted when the teacher leaves). It counts its
// seconds down on its own timer, one a tick, and ends at zero. The board shows what it says and
// tells the lesson.
class BoardCountdown : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    static constexpr int kDefaultSeconds = 60;

    // What a press of the teacher's button did.
    enum class Press
    {
        Started, // a countdown of seconds() began
        Stopped, // the running countdown stopped
        NothingChosen, // no seconds to count: nothing began
    };

    // tickMs: the length of one tick (a second, except in tests).
    explicit BoardCountdown(QObject* parent = nullptr, int tickMs = kTickMs);

    // The seconds of a choice such as "60S" (the text without its last character); 0 for a text
    // that is no number.
    static int secondsFromChoice(const QString& choice);

    // The seconds left (or, before a start, to count).
    int seconds() const { return m_seconds; }
    // The teacher's own countdown runs.
    bool isRunning() const { return m_running; }
    // The timer runs (either kind of countdown).
    bool isTicking() const;

    // The seconds to count from the teacher's choice; a countdown that ticks goes on from them.
    void setSeconds(int seconds);
    // The teacher's button: stops the own countdown when it runs, else starts one of seconds().
    Press press();
    // A student left: the own countdown stops without a word. False when none ran.
    bool stopOwn();
    // The teacher's countdown of seconds reached this (a student's) board: it ticks from there.
    void follow(int seconds);
    // The teacher stopped the countdown or left: the timer stops, the seconds stay.
    void halt();

public slots:
    // One tick: a second less (signal_ticked); at zero the countdown ends (signal_ended).
    void tick();

signals:
    void signal_ticked(int secondsLeft);
    void signal_ended();

private:
    QTimer* m_timer;
    int m_seconds = kDefaultSeconds;
    bool m_running = false;
};
