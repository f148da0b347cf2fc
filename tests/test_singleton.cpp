/*
 * Checks that threads racing for one Singleton share a single constructed object, and that
 * callOnce runs one callback per state variable.
 */
#include "mgr/singleton.h"
#include "mgr/singletonmgrbase.h"

#include <QAtomicInt>
#include <QThread>
#include <QtTest>
#include <vector>

namespace {
QAtomicInt g_constructed;

class SlowManager : public SingletonMgrBase
{
public:
    SlowManager()
    {
        // Atomic, because a broken Singleton could run this constructor in several threads at
        // once.
        g_constructed.ref();
        QThread::msleep(50); // widen the window in which other threads ask for it
    }
};
} // namespace

class TestSingleton : public QObject
{
    Q_OBJECT
private slots:
    void manyThreadsGetOneInstance()
    {
        constexpr int threadCount = 16;
        std::vector<SlowManager*> seen(threadCount, nullptr);
        std::vector<QThread*> threads;
        // Each thread writes only its own element of the presized vector, so no lock is needed; i
        // is captured by value because the loop changes it.
        for (int i = 0; i < threadCount; ++i)
            threads.push_back(QThread::create([&seen, i] { seen[i] = Singleton<SlowManager>::instance(); }));
        for (QThread* thread : threads)
            thread->start();
        for (QThread* thread : threads) {
            QVERIFY2(thread->wait(10000), "a thread asking for the manager never returned");
            delete thread;
        }
        QCOMPARE(g_constructed.loadAcquire(), 1);
        for (SlowManager* pointer : seen)
            QCOMPARE(pointer, Singleton<SlowManager>::instance());
    }

    void callOnceRunsOnlyFirstCallback()
    {
        QAtomicInt state(CallOnceNotRun);
        int runs = 0;
        // The second call reuses state, so it must find CallOnceDone and leave runs at 1.
        callOnce([&] { ++runs; }, state);
        callOnce([&] { ++runs; }, state);
        QCOMPARE(runs, 1);
        QCOMPARE(state.loadAcquire(), int(CallOnceDone));
    }
};

QTEST_GUILESS_MAIN(TestSingleton)
#include "test_singleton.moc"
