/*
 * Runs the emitter methods of SignalQueueMgr and checks that each writes its log line and reaches
 * its listeners before it returns. The data table pairs an emitter with the signal, log line and
 * arguments it must produce, and one test body runs the rows. All tests use the same singleton, so
 * spies and connections are kept local to a test and end with it.
 */
#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "support/messagecapture.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

using Emitter = std::function<void(SignalQueueMgr*)>;
// Needed for the emitter column; the std::function takes both a pointer to a member function and a
// lambda.
Q_DECLARE_METATYPE(Emitter)

class TestSignalQueueMgr : public QObject
{
    Q_OBJECT
private slots:
    void emitterLogsAndDeliversAtOnce_data()
    {
        QTest::addColumn<Emitter>("emitter");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QVariantList>("arguments");

        // Puts one row together. Arguments default to an empty list, which is what a spy records
        // for a signal without parameters.
        auto row = [](const char* name, Emitter emitter, const char* signal, const char* log,
                       const QVariantList& arguments = {}) {
            QTest::newRow(name) << emitter << QByteArray(signal) << QString::fromLatin1(log) << arguments;
        };
        row("videoPlayerStart", &SignalQueueMgr::signalVideoPlayerStart, SIGNAL(signal_videoplayer_start()),
            "signalVideoPlayerStart");
        row("audioListWidgetClosed", &SignalQueueMgr::signalAudioListWidgetClosed,
            SIGNAL(signal_audio_list_widget_closed()), "signalAudioListWidgetClosed");
        row("classWidgetClosed", &SignalQueueMgr::signalClassWidgetClosed,
            SIGNAL(signal_class_widget_closed()), "signalClassWidgetClosed");
        row("classWidgetOpened", &SignalQueueMgr::signalClassWidgetOpened,
            SIGNAL(signal_class_widget_opened()), "signalClassWidgetOpened");
        // An emitter with parameters is wrapped in a lambda that fixes their values; the last
        // entry repeats them as the signal must carry them.
        row("classroomClose",
            [](SignalQueueMgr* hub) { hub->signalClassroomClose(QStringLiteral("981"), true); },
            SIGNAL(signal_classroom_close(QString, bool)), "signalClassroomClose",
            {QStringLiteral("981"), true});
        row("classroomOpen",
            [](SignalQueueMgr* hub) { hub->signalClassroomOpen(QStringLiteral("982"), false); },
            SIGNAL(signal_classroom_open(QString, bool)), "signalClassroomOpen",
            {QStringLiteral("982"), false});
        row("audioPlay", &SignalQueueMgr::signalAudioPlay, SIGNAL(signal_audio_play()), "signalAudioPlay");
        row("onLoginOk", &SignalQueueMgr::signalOnLoginOk, SIGNAL(signal_on_login_ok()), "signalOnLoginOk");
        row("studentVideoPlay", &SignalQueueMgr::signalStudentVideoPlay, SIGNAL(signal_student_video_play()),
            "signalStudentVideoPlay");
        row("switchMode 2", [](SignalQueueMgr* hub) { hub->signalSwitchMode(2); },
            SIGNAL(signal_switchClassMode(int)), "signalSwitchMode, mode:2", {2});
        // The log shows the bool as a number, so false is expected as 0 and true, in the next row,
        // as 1.
        row("playingVideo false", [](SignalQueueMgr* hub) { hub->signalplayingVideo(false); },
            SIGNAL(signal_playingVideo(bool)), "signalplayingVideo, bPlaying:0", {false});
        row("playingVideo true", [](SignalQueueMgr* hub) { hub->signalplayingVideo(true); },
            SIGNAL(signal_playingVideo(bool)), "signalplayingVideo, bPlaying:1", {true});
        row("reEnterClassroom", &SignalQueueMgr::signalReEnterClassroom, SIGNAL(signal_classroom_reEnter()),
            "signalReEnterClassroom");
        row("logoutMqttToReEnterClassroom", &SignalQueueMgr::signalLogoutMqttToReEnterClassroom,
            SIGNAL(signal_logoutMqttToReEnterClassroom()), "signalLogoutMqttToReEnterClassroom");
        // The value is unsigned like the signal's parameter. It travels in the signal but is not
        // part of the log line.
        row("changeLike", [](SignalQueueMgr* hub) { hub->signalChangeLike(7u); },
            SIGNAL(signal_change_like(uint)), "signalChangeLike", {7u});
        row("mainAppClosed", &SignalQueueMgr::signalMainAppClosed, SIGNAL(signal_mainAppClosed()),
            "signalMainAppClosed");
    }

    void emitterLogsAndDeliversAtOnce()
    {
        QFETCH(Emitter, emitter);
        QFETCH(QByteArray, signal);
        QFETCH(QString, logLine);
        QFETCH(QVariantList, arguments);
        SignalQueueMgr* hub = Singleton<SignalQueueMgr>::instance();
        // The signal is looked up by its text at run time, so a misspelt signature shows up as an
        // invalid spy and not as a compile error.
        QSignalSpy spy(hub, signal.constData());
        QVERIFY(spy.isValid());
        MessageCapture capture;
        emitter(hub);
        QCOMPARE(spy.count(), 1); // delivered before the emitter returned: no queue
        QCOMPARE(spy.first(), arguments);
        // Compares the whole list, so a second line from the emitter would fail as well.
        QCOMPARE(capture.messages(), QStringList {logLine});
    }

    void listenersRunInConnectionOrderWithTheCallersKeyEvent()
    {
        SignalQueueMgr* hub = Singleton<SignalQueueMgr>::instance();
        // Lives on the stack, which is enough because the listeners run inside signalKeyEvent.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QStringList order;
        // Ties both connections to this test. It is declared after the event and the list, so it
        // is destroyed before them and the singleton keeps no lambda that refers to dead locals.
        QObject context;
        connect(hub, &SignalQueueMgr::signal_keyEvent, &context, [&](QKeyEvent* received) {
            // Compares addresses: the listener must get the caller's own event, not a copy. On a
            // mismatch QCOMPARE leaves just the lambda, "first" is not added and the order check
            // fails too.
            QCOMPARE(received, &event);
            order << QStringLiteral("first");
        });
        connect(hub, &SignalQueueMgr::signal_keyEvent, &context,
            [&](QKeyEvent*) { order << QStringLiteral("second"); });
        hub->signalKeyEvent(&event);
        QCOMPARE(order, (QStringList {"first", "second"}));
    }

    void emitterWithoutListenerOnlyLogs()
    {
        MessageCapture capture;
        // The arguments do not appear in the log line, and having nobody connected adds no warning
        // to it.
        Singleton<SignalQueueMgr>::instance()->signalClassroomClose(QStringLiteral("1"), false);
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("signalClassroomClose")});
    }
};

QTEST_GUILESS_MAIN(TestSignalQueueMgr)
#include "test_signalqueuemgr.moc"
