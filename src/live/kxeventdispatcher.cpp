/*
 * Keeps a list of handler entries for each event name and calls them in registration order with
 * the event's payload. An event raised on another thread is first queued to the dispatcher's own
 * thread. There dispatchHere copies the list under m_mutex and calls the handlers with the mutex
 * released. The lists and the removed flags are shared between threads and touched only under that
 * mutex.
 */
#include "live/kxeventdispatcher.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <exception>

KxEventDispatcher::KxEventDispatcher(QObject* parent)
    : QObject(parent)
{
}

KxEventDispatcher::~KxEventDispatcher() = default;

void KxEventDispatcher::registEventHandle(const QString& eventType, const KxEventHandle& handle)
{
    if (!handle.callable) {
        qCritical().noquote() << "registEventHandle: a handle without a callable, event:" << eventType;
        return;
    }
    QMutexLocker locker(&m_mutex);
    auto& entries = m_handles[eventType];
    for (const auto& entry : entries) {
        // Equality compares key and owner, not the callable, so a second registration of one
        // member function on one object is dropped and the handler runs once per event.
        if (entry->handle == handle) {
            qWarning().noquote() << "registEventHandle: already registered, event:" << eventType
                                 << "key:" << handle.key;
            return;
        }
    }
    auto entry = std::make_shared<Entry>();
    entry->handle = handle;
    entries.push_back(std::move(entry));
}

void KxEventDispatcher::removeEventHandle(const QString& eventType, const KxEventHandle& handle)
{
    QMutexLocker locker(&m_mutex);
    auto found = m_handles.find(eventType);
    if (found == m_handles.end())
        return;
    auto& entries = found.value();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // The flag reaches a dispatch that already holds this entry in its snapshot; erasing it
        // from the list alone would not stop that call.
        if ((*it)->handle == handle) {
            (*it)->removed = true;
            entries.erase(it);
            break;
        }
    }
    if (entries.empty())
        m_handles.erase(found);
}

int KxEventDispatcher::handleCount(const QString& eventType) const
{
    QMutexLocker locker(&m_mutex);
    const auto found = m_handles.constFind(eventType);
    return found == m_handles.constEnd() ? 0 : int(found.value().size());
}

void KxEventDispatcher::dispatchEvent(const QString& eventType, const KxAny& data)
{
    // The queued lambda holds copies of the name and payload, since the caller's references may be
    // gone when it runs.
    if (QThread::currentThread() != thread()) {
        // Handlers update widgets and unlocked state: they run on the dispatcher's own thread.
        QMetaObject::invokeMethod(
            this, [this, eventType, data] { dispatchHere(eventType, data); }, Qt::QueuedConnection);
        return;
    }
    dispatchHere(eventType, data);
}

void KxEventDispatcher::dispatchHere(const QString& eventType, const KxAny& data)
{
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_handles.constFind(eventType);
        if (found == m_handles.constEnd())
            return;
        snapshot = found.value();
    }
    // No lock is held during a call, so a handler may register or remove handles without
    // deadlocking on the non-recursive mutex. With A, B and C in the snapshot, A removing C sets
    // C's flag, and C is skipped when its turn comes.
    for (const auto& entry : snapshot) {
        {
            QMutexLocker locker(&m_mutex);
            if (entry->removed)
                continue;
        }
        try {
            entry->handle.callable(eventType, data);
        } catch (const std::exception& error) {
            qCritical().noquote() << "live event handler failed, event:" << eventType
                                  << "key:" << entry->handle.key << "error:" << error.what();
        } catch (...) {
            qCritical().noquote() << "live event handler failed, event:" << eventType
                                  << "key:" << entry->handle.key;
        }
    }
}
