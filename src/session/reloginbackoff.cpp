/*
 * Spaces out login attempts with a doubling wait. schedule works out the wait and starts the
 * timer, whose timeout leads through fire to the login callback. Nothing repeats by itself:
 * another attempt needs another call of schedule.
 */
#include "session/reloginbackoff.h"

#include <QtDebug>

QtReloginTimer::QtReloginTimer(QObject* parent)
    : ReloginTimer(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReloginTimer::signal_timeout);
}

void QtReloginTimer::start(int ms)
{
    m_timer.start(ms);
}

void QtReloginTimer::stop()
{
    m_timer.stop();
}

int ReloginBackoff::nextDelay(int delayMs)
{
    // Widened to 64 bits so that doubling a large int cannot overflow. 64000 gives 128000, but
    // 128000 would give 256000, past 180000, so 2000 follows.
    const qint64 doubled = static_cast<qint64>(delayMs) * 2;
    return doubled > kMaxDelayMs ? kRestartDelayMs : static_cast<int>(doubled);
}

ReloginBackoff::ReloginBackoff(const QString& name, Login login, const TimerFactory& timers, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_login(std::move(login))
    , m_timer(timers ? timers() : std::make_unique<QtReloginTimer>())
{
    connect(m_timer.get(), &ReloginTimer::signal_timeout, this, &ReloginBackoff::fire);
}

ReloginBackoff::~ReloginBackoff()
{
    m_timer->stop();
}

int ReloginBackoff::schedule()
{
    if (m_stopped) {
        qInfo().noquote() << QStringLiteral("relogin %1 not scheduled: the lesson was left").arg(m_name);
        return 0;
    }
    m_delayMs = nextDelay(m_delayMs);
    qWarning("relogin %s %d milliseconds later", qUtf8Printable(m_name), m_delayMs);
    m_timer->start(m_delayMs);
    return m_delayMs;
}

void ReloginBackoff::stop()
{
    m_stopped = true;
    m_timer->stop();
}

void ReloginBackoff::fire()
{
    // A timer supplied by the factory might still signal after stop; the flag keeps that from
    // logging in.
    if (m_stopped)
        return;
    if (m_login)
        m_login();
}
