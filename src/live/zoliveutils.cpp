/*
 * Keeps the live engine's log hooks and its login and join parameters behind one mutex, and hands
 * out the process's single dispatcher. Setters and getters copy under the lock, so a caller on
 * another thread gets a whole set of values, not a half-written one.
 */
#include "live/zoliveutils.h"

#include "mgr/singleton.h"

#include <QCoreApplication>
#include <QMutexLocker>

// With no QCoreApplication yet, the object stays on its creating thread.
ZoLiveUtils::ZoLiveUtils()
{
    // Events are delivered on the GUI thread, whichever thread asked for the dispatcher first.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

ZoLiveUtils::~ZoLiveUtils() = default;

ZoLiveUtils* ZoLiveUtils::instance()
{
    return Singleton<ZoLiveUtils>::instance();
}

bool ZoLiveUtils::exists()
{
    return Singleton<ZoLiveUtils>::exists();
}

void ZoLiveUtils::setLogNormalFunc(LogFunc func)
{
    QMutexLocker locker(&m_mutex);
    m_logNormal = func;
}

void ZoLiveUtils::setLogErrorFunc(LogFunc func)
{
    QMutexLocker locker(&m_mutex);
    m_logError = func;
}

void ZoLiveUtils::logNormal(const QString& name, const QString& info) const
{
    LogFunc func = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        // Copied out so the hook runs unlocked: a hook that logs through this object again would
        // otherwise deadlock on the non-recursive mutex.
        func = m_logNormal;
    }
    if (func)
        func(name, info);
}

void ZoLiveUtils::logError(const QString& name, const QString& info) const
{
    LogFunc func = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        func = m_logError;
    }
    if (func)
        func(name, info);
}

void ZoLiveUtils::setInitParams(const ZoLiveInitParams& params)
{
    QMutexLocker locker(&m_mutex);
    m_initParams = params;
}

ZoLiveInitParams ZoLiveUtils::initParams() const
{
    QMutexLocker locker(&m_mutex);
    return m_initParams;
}

void ZoLiveUtils::setJoinParams(const ZoLiveJoinParams& params)
{
    QMutexLocker locker(&m_mutex);
    m_joinParams = params;
}

ZoLiveJoinParams ZoLiveUtils::joinParams() const
{
    QMutexLocker locker(&m_mutex);
    return m_joinParams;
}
