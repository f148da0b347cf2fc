#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>

// Work that outside input can make big (decoding a picture, reading a document) runs on the shared
// thread pool; its result comes back to the thread of a context object. When the context is gone
// by the time the work ends, the result is dropped: done never runs for a dead object.
namespace OffThread {

namespace detail {
struct Guard
{
    QMutex mutex;
    QObject* context = nullptr;
};
} // namespace detail

template <typename T> void run(QObject* context, std::function<T()> work, std::function<void(T)> done)
{
    auto guard = std::make_shared<detail::Guard>();
    guard->context = context;
    // Cleared under the lock while the context dies, so nothing is posted to it afterwards; what
    // was posted before goes with the object's posted events.
    const QMetaObject::Connection watch = QObject::connect(context, &QObject::destroyed, [guard] {
        QMutexLocker lock(&guard->mutex);
        guard->context = nullptr;
    });
    QThreadPool::globalInstance()->start([guard, watch, work = std::move(work), done = std::move(done)] {
        T result = work();
        QMutexLocker lock(&guard->mutex);
        if (!guard->context)
            return;
        QMetaObject::invokeMethod(
            guard->context,
            [watch, done, result = std::move(result)] {
                QObject::disconnect(watch);
                done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace OffThread
