/*
 * One timer serves both kinds of countdown, and m_running tells them apart: press() sets it, while
 * follow() leaves it alone. Each tick lowers the shared seconds until zero ends the countdown.
 */
#include "session/boardcountdown.h"

#include <QTimer>
#include <QtDebug>

BoardCountdown::BoardCountdown(QObject* parent, int tickMs)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(tickMs);
    connect(m_timer, &QTimer::timeout, this, &BoardCountdown::tick);
}

int BoardCountdown::secondsFromChoice(const QString& choice)
{
    bool ok = false;
    // "90S" gives 90; "S" and an empty text leave nothing to convert and give 0.
    const int seconds = choice.left(choice.size() - 1).toInt(&ok, 10);
    return ok ? seconds : 0;
}

bool BoardCountdown::isTicking() const
{
    return m_timer->isActive();
}

void BoardCountdown::setSeconds(int seconds)
{
    m_seconds = seconds;
}

BoardCountdown::Press BoardCountdown::press()
{
    if (m_running) {
        m_timer->stop();
        m_running = false;
        return Press::Stopped;
    }
    if (m_seconds <= 0)
        return Press::NothingChosen;
    m_timer->start();
    m_running = true;
    return Press::Started;
}

bool BoardCountdown::stopOwn()
{
    if (!m_running)
        return false;
    m_timer->stop();
    m_running = false;
    return true;
}

void BoardCountdown::follow(int seconds)
{
    m_seconds = seconds;
    m_timer->start();
}

void BoardCountdown::halt()
{
    m_timer->stop();
}

void BoardCountdown::tick()
{
    --m_seconds;
    // Sent before the test for zero, so the last second gives signal_ticked(0) and then
    // signal_ended, by which time the timer and m_running are already off.
    emit signal_ticked(m_seconds);
    if (m_seconds > 0)
        return;
    qInfo("count down timer stop");
    m_timer->stop();
    m_running = false;
    emit signal_ended();
}
