/*
 * Checks how live events are carried: the KxAny payload with its typed cast, and the dispatcher
 * that calls the handlers registered for an event's name. The ordering, removal and exception
 * tests build a dispatcher of their own, so their handlers stay apart from the shared one. The
 * thread test uses the ZoLiveUtils instance, which passes events raised on another thread to the
 * GUI thread. A Listener is registered for as long as it lives, so its dispatcher has to outlive
 * it and is created first.
 */
#include "live/kxany.h"
#include "live/kxeventdispatcher.h"
#include "live/zoliveerror.h"
#include "live/zoliveutils.h"

#include <QThread>
#include <QVariantMap>
#include <QtTest>

namespace {
// A registrant in the usual shape: registers in its constructor, removes in its destructor.
class Listener
{
public:
    Listener(KxEventDispatcher* dispatcher, const QString& event)
        : m_dispatcher(dispatcher)
        , m_event(event)
    {
        m_dispatcher->registEventHandle(m_event, &Listener::onEvent, this);
    }
    // Also runs for a listener already removed during a dispatch, so removing a handler that is no
    // longer there must do no harm.
    ~Listener() { m_dispatcher->removeEventHandle(m_event, &Listener::onEvent, this); }

    void onEvent(const QString& type, const KxAny& data)
    {
        ++calls;
        lastType = type;
        lastThread = QThread::currentThread();
        // The type is checked first because kxAnyCast throws for any other. An event without text
        // leaves lastText as it was.
        if (data.type() == typeid(QString))
            lastText = kxAnyCast<QString>(data);
        if (removeSelfOnCall)
            m_dispatcher->removeEventHandle(m_event, &Listener::onEvent, this);
        if (other)
            m_dispatcher->removeEventHandle(m_event, &Listener::onEvent, other);
    }

    int calls = 0;
    QString lastType;
    QString lastText;
    QThread* lastThread = nullptr;
    bool removeSelfOnCall = false;
    // Not owned. If set, this listener is unregistered from inside onEvent, while the dispatcher
    // is still going through its handlers.
    Listener* other = nullptr;

private:
    KxEventDispatcher* m_dispatcher;
    QString m_event;
};
} // namespace

class TestLiveEvents : public QObject
{
    Q_OBJECT
private slots:
    void castReturnsTheHeldValueAndRefusesOtherTypes()
    {
        QVariantMap map;
        map.insert(QStringLiteral("message"), QStringLiteral("hello"));
        const KxAny mapPayload(map);
        QCOMPARE(kxAnyCast<QVariantMap>(mapPayload).value(QStringLiteral("message")).toString(),
            QStringLiteral("hello"));
        // A string literal is stored as a QString, so it is read back as one and not as a char
        // pointer.
        QCOMPARE(kxAnyCast<QString>(KxAny("text")), QStringLiteral("text"));
        QCOMPARE(kxAnyCast<ZoLiveError>(KxAny(ZoLiveError {17, QStringLiteral("join failed")})).code, 17);

        // A copy is deep and independent of the original.
        KxAny copy = mapPayload;
        copy = KxAny(5);
        QCOMPARE(kxAnyCast<int>(copy), 5);
        QCOMPARE(kxAnyCast<QVariantMap>(mapPayload).size(), 1);

        // Text, a bool and an empty payload: each must throw, rather than give an empty map that a
        // handler would take for real data.
        for (const KxAny& wrong : {KxAny(QStringLiteral("text")), KxAny(true), KxAny()}) {
            try {
                kxAnyCast<QVariantMap>(wrong);
                QFAIL("a payload of another type was read as a map");
            } catch (const std::exception& error) {
                QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("error type"));
            }
        }
    }

    void handlersRunInRegistrationOrderAndRemovalStopsThem()
    {
        KxEventDispatcher dispatcher;
        // Held by pointer so that it can be destroyed, and thereby unregistered, in the middle of
        // the test.
        auto first = std::make_unique<Listener>(&dispatcher, QStringLiteral("E"));
        Listener second(&dispatcher, QStringLiteral("E"));
        Listener unrelated(&dispatcher, QStringLiteral("OTHER"));
        dispatcher.dispatchEvent(QStringLiteral("E"), KxAny("one"));
        QCOMPARE(first->calls, 1);
        QCOMPARE(second.calls, 1);
        QCOMPARE(second.lastType, QStringLiteral("E"));
        QCOMPARE(second.lastText, QStringLiteral("one"));
        QCOMPARE(unrelated.calls, 0);

        // Both listeners bind the same member function, so their keys are equal; removing one must
        // leave the other registered.
        first.reset();
        QCOMPARE(dispatcher.handleCount(QStringLiteral("E")), 1);
        dispatcher.dispatchEvent(QStringLiteral("E"), KxAny("two"));
        QCOMPARE(second.calls, 2);
    }

    void removalDuringDispatch_data()
    {
        QTest::addColumn<bool>("removeSelf");
        QTest::addColumn<bool>("removeLater");
        QTest::newRow("handler-removes-itself") << true << false;
        QTest::newRow("handler-removes-a-later-one") << false << true;
    }

    void removalDuringDispatch()
    {
        QFETCH(bool, removeSelf);
        QFETCH(bool, removeLater);
        KxEventDispatcher dispatcher;
        Listener first(&dispatcher, QStringLiteral("ZOLIVE_ENGIN_INIT"));
        Listener second(&dispatcher, QStringLiteral("ZOLIVE_ENGIN_INIT"));
        first.removeSelfOnCall = removeSelf;
        if (removeLater)
            first.other = &second;
        // first is registered first and so runs first. If it removes itself, second must not be
        // skipped; if it removes second, that one must not run even in this dispatch. After two
        // dispatches the calls are 1 and 2 in the first case, 2 and 0 in the other.
        dispatcher.dispatchEvent(QStringLiteral("ZOLIVE_ENGIN_INIT"), KxAny());
        QCOMPARE(first.calls, 1);
        QCOMPARE(second.calls, removeLater ? 0 : 1);
        dispatcher.dispatchEvent(QStringLiteral("ZOLIVE_ENGIN_INIT"), KxAny());
        QCOMPARE(first.calls, removeSelf ? 1 : 2);
        QCOMPARE(second.calls, removeLater ? 0 : 2);
    }

    void aThrowingHandlerIsLoggedAndTheOthersStillRun()
    {
        KxEventDispatcher dispatcher;
        int reached = 0;
        KxEventHandle throwing;
        throwing.key = QStringLiteral("throwing");
        // The cast is there only to throw: the event carries an int, not a map.
        throwing.callable = [](const QString&, const KxAny& data) { kxAnyCast<QVariantMap>(data); };
        KxEventHandle counting;
        counting.key = QStringLiteral("counting");
        counting.callable = [&reached](const QString&, const KxAny&) { ++reached; };
        dispatcher.registEventHandle(QStringLiteral("E"), throwing);
        dispatcher.registEventHandle(QStringLiteral("E"), counting);
        // Has to be set up before the dispatch. It also fails the test if the message does not
        // appear, so it checks the logging as well as hiding it.
        QTest::ignoreMessage(
            QtCriticalMsg, QRegularExpression(QStringLiteral("live event handler failed.*error type")));
        dispatcher.dispatchEvent(QStringLiteral("E"), KxAny(42));
        QCOMPARE(reached, 1);
    }

    void eventsRaisedOnAnotherThreadArriveOnTheGuiThread()
    {
        Listener listener(ZoLiveUtils::instance(), QStringLiteral("ZOLIVE_NETWORK_STATUS"));
        QThread* raiser = QThread::create([] {
            ZoLiveUtils::instance()->dispatchEvent(QStringLiteral("ZOLIVE_NETWORK_STATUS"), KxAny("down"));
        });
        raiser->start();
        QVERIFY(raiser->wait(5000));
        delete raiser;
        // wait() above blocks this thread without running its event loop. The queued event is
        // delivered only while this line processes events, by which time the raising thread has
        // been deleted.
        QTRY_COMPARE_WITH_TIMEOUT(listener.calls, 1, 5000);
        QCOMPARE(listener.lastThread, QThread::currentThread());
        QCOMPARE(listener.lastText, QStringLiteral("down"));
    }
};

// No widget is used here, so an application object without a GUI is enough; the thread test needs
// only its event loop.
QTEST_GUILESS_MAIN(TestLiveEvents)
#include "test_liveevents.moc"
