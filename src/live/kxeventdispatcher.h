#pragma once

#include "live/kxany.h"
#include "platform/moduleapi.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// One registration: the key names the handler function, the callable runs it. owner is the object
// the handler is bound to (null for a free callable): two objects of one class registering the same
// member function have the same key but are told apart by their owner, so removing one never
// removes the other.
struct KxEventHandle
{
    using Callable = std::function<void(const QString& eventType, const KxAny& data)>;

    QString key;
    Callable callable;
    const void* owner = nullptr;

    bool operator==(const KxEventHandle& other) const { return key == other.key && owner == other.owner; }
};

// Delivers named events with a KxAny payload to the handles registered for the name. Handlers run
// synchronously on the thread the dispatcher lives on (the GUI thread); an event raised on any other
// thread is handed over to that thread first. A handler may remove itself or any other handle while
// an event is being dispatched; a removed handle is not called again, a handle registered during a
// dispatch is first called for the next event.
class NORVALE_MODULE_API KxEventDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit KxEventDispatcher(QObject* parent = nullptr);
    ~KxEventDispatcher() override;

    void registEventHandle(const QString& eventType, const KxEventHandle& handle);
    void removeEventHandle(const QString& eventType, const KxEventHandle& handle);

    template <typename C>
    void registEventHandle(
        const QString& eventType, void (C::*handler)(const QString&, const KxAny&), C* object)
    {
        registEventHandle(eventType, makeHandle(handler, object));
    }
    template <typename C>
    void removeEventHandle(
        const QString& eventType, void (C::*handler)(const QString&, const KxAny&), C* object)
    {
        removeEventHandle(eventType, makeHandle(handler, object));
    }

    // Calls every handle registered for eventType with the payload. A handler that throws is logged;
    // the others still run.
    void dispatchEvent(const QString& eventType, const KxAny& data);

    int handleCount(const QString& eventType) const;

    // The key of a member-function handler: its address in "%p" form. One function has one key
    // whatever object it is bound to.
    template <typename F> static QString handlerKey(F handler)
    {
        static_assert(sizeof(F) >= sizeof(void*), "a member-function pointer holds at least an address");
        void* address = nullptr;
        std::memcpy(&address, &handler, sizeof(address));
        return QString::asprintf("%p", address);
    }

    template <typename C>
    static KxEventHandle makeHandle(void (C::*handler)(const QString&, const KxAny&), C* object)
    {
        KxEventHandle handle;
        handle.key = handlerKey(handler);
        handle.owner = object;
        handle.callable = [handler, object](const QString& eventType, const KxAny& data) {
            (object->*handler)(eventType, data);
        };
        return handle;
    }

private:
    struct Entry
    {
        KxEventHandle handle;
        bool removed = false; // guarded by m_mutex
    };
    void dispatchHere(const QString& eventType, const KxAny& data);

    mutable QMutex m_mutex;
    QHash<QString, std::vector<std::shared_ptr<Entry>>> m_handles;
};
