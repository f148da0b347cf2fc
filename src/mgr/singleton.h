#pragma once

#include <QAtomicInt>
#include <QAtomicPointer>
#include <QThread>
#include <cstdlib>

enum CallOnceState
{
    CallOnceNotRun = 0,
    CallOnceRunning = 1,
    CallOnceDone = 2,
};

// Runs callback exactly once per state word, however many threads call at the same time; every
// caller returns only after the callback has finished.
template <typename Callback> void callOnce(Callback&& callback, QAtomicInt& state)
{
    if (state.loadAcquire() == CallOnceDone)
        return;
    if (state.testAndSetOrdered(CallOnceNotRun, CallOnceRunning)) {
        callback();
        state.storeRelease(CallOnceDone);
        return;
    }
    while (state.loadAcquire() != CallOnceDone)
        QThread::yieldCurrentThread();
}

// The one instance of T, made on first use and deleted by an exit handler after main returns
// (handlers run in the reverse order in which creation began).
template <typename T> class Singleton
{
public:
    static T* instance()
    {
        callOnce(
            [] {
                std::atexit(&Singleton::destroy);
                s_instance.storeRelease(new T);
            },
            s_state);
        return s_instance.loadAcquire();
    }

    // True once the instance exists and has not been deleted yet; creates nothing.
    static bool exists() { return s_instance.loadAcquire() != nullptr; }

private:
    static void destroy()
    {
        T* old = s_instance.fetchAndStoreOrdered(nullptr);
        delete old;
    }

    static QAtomicInt s_state;
    static QAtomicPointer<T> s_instance;
};

template <typename T> QAtomicInt Singleton<T>::s_state(CallOnceNotRun);
template <typename T> QAtomicPointer<T> Singleton<T>::s_instance(nullptr);
