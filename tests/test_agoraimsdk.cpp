/*
 * Exercises the signalling wrapper against a real broker, watching its signals, its channel state
 * and its records of sent messages. The setup starts the broker, initialises the shared wrapper
 * and logs it in as 1001; the broker tests then reuse that login and whatever channel state the
 * previous one left. Other clients are child processes that take commands and hand back events.
 * The closing tests build wrappers of their own, to feed in logout codes, to see an unusable SDK
 * fail and to watch the network thread end.
 */
#include "biz/im/agora/agoraimsdk.h"
#include "mgr/singleton.h"
#include "support/impeer.h"
#include "support/messagecapture.h"
#include "support/mosquittobroker.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kChannel = QStringLiteral("lesson-7001");
// Must be a number in text form, because the login signal delivers the account as a uint32_t.
const QString kOwnAccount = QStringLiteral("1001");
} // namespace

// The signalling wrapper of this process against another client in a child process, both through
// our signalling SDK and a real broker.
class TestAgoraIMSdk : public QObject
{
    Q_OBJECT
private:
    MosquittoBroker m_broker;
    // Points to the singleton and is not owned here.
    AgoraIMSdk* m_sdk = nullptr;

    bool startPeer(ImPeer& peer, const QString& account, bool join)
    {
        return peer.start() && peer.enterSignalling(account, join ? kChannel : QString());
    }

    // Logs this process in and joins the lesson's channel (again, if needed).
    bool enterChannel()
    {
        // The spy exists before the join is asked for, so the signal cannot slip past it. When the
        // wrapper is already in a channel no join is sent, and the comparison at the end tells
        // whether it is the right one.
        QSignalSpy joined(m_sdk, &AgoraIMSdk::signal_onChannelJoined);
        if (!m_sdk->isInChannel()) {
            m_sdk->joinChannel(kChannel);
            if (!joined.wait(10000))
                return false;
        }
        return m_sdk->getChannelId() == kChannel;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // 1001 is the account of this process; 2002 and 3003 belong to the child clients.
        for (const char* uid : {"1001", "2002", "3003"})
            ImPeer::admit(m_broker, QLatin1String(uid));
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        // Comes before init and login so that both run with this broker's settings in the
        // environment.
        m_broker.exportToEnvironment();
        m_sdk = Singleton<AgoraIMSdk>::instance();
        m_sdk->init();
        QVERIFY(m_sdk->hasSdk());

        QSignalSpy loggedIn(m_sdk, &AgoraIMSdk::signal_onLoginSuccess);
        QSignalSpy network(m_sdk, &AgoraIMSdk::signal_networkStatusChanged);
        m_sdk->login(kOwnAccount, QLatin1String(ImPeer::kSignallingKey));
        QVERIFY(loggedIn.wait(10000));
        QCOMPARE(loggedIn.first().at(0).value<uint32_t>(), 1001u);
        // The network signal may come after the login signal, so it is polled for; exactly one is
        // accepted.
        QTRY_COMPARE_WITH_TIMEOUT(network.count(), 1, 5000);
        QCOMPARE(network.first().at(0).toBool(), true);
    }

    void aSecondInitChangesNothing()
    {
        // The announced message has to appear, which shows that the second call was noticed and
        // turned away.
        QTest::ignoreMessage(QtCriticalMsg, "agoraAPI is already inited");
        m_sdk->init();
        QVERIFY(m_sdk->hasSdk());
    }

    void sendingOutsideAChannelRecordsNothing()
    {
        m_sdk->leaveChannel();
        QVERIFY(!m_sdk->isInChannel());
        QTest::ignoreMessage(QtCriticalMsg, "not in channel");
        QCOMPARE(m_sdk->sendChannelMsg(QStringLiteral("lost")), QString());
        QTest::ignoreMessage(QtCriticalMsg, "not in channel");
        // The same "not in channel" message is expected here, so the resend is refused for the
        // missing channel and not for the unknown id.
        QVERIFY(!m_sdk->reSendChannelMsg(QStringLiteral("{00000000-0000-0000-0000-000000000000}")));
    }

    void channelMessagesTravelBothWaysAndAreConfirmed()
    {
        QVERIFY(enterChannel());
        ImPeer peer;
        // Set up before the peer starts, because the peer joins the channel while startPeer runs.
        QSignalSpy userJoined(m_sdk, &AgoraIMSdk::signal_onChannelUserJoined);
        QVERIFY2(startPeer(peer, QStringLiteral("2002"), true), qPrintable(peer.errors()));
        QTRY_VERIFY_WITH_TIMEOUT(!userJoined.isEmpty(), 10000);
        QCOMPARE(userJoined.first().at(0).toString(), QStringLiteral("2002"));
        // The filter skips events about other accounts. An event with an empty name stands for
        // none having arrived in time, so this checks that the peer learns of this process being
        // in the channel.
        QVERIFY(
            !peer.waitFor(QStringLiteral("sig.userJoined"), 10000,
                     [](const ImPeer::Event& event) { return event.args.at(0).toString() == kOwnAccount; })
                 .name.isEmpty());

        QSignalSpy confirmed(m_sdk, &AgoraIMSdk::signal_onMessageSendSuccess);
        // The Chinese characters make the comparison on the other side a check of the text
        // encoding too.
        const QString text = QStringLiteral("{\"hello\":\"全班\"}");
        const QString msgId = m_sdk->sendChannelMsg(text);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\{[0-9a-f-]{36}\\}$")).match(msgId).hasMatch(),
            qPrintable(msgId));
        AgoraMsgRecord record;
        // The record can be read as soon as the send returns, before the confirmation. For a
        // channel message its peerId holds the channel name.
        QVERIFY(m_sdk->getSentMsg(msgId, record));
        QCOMPARE(record.peerId, kChannel);
        QCOMPARE(record.content, text);

        const ImPeer::Event received = peer.waitFor(QStringLiteral("sig.channelMessage"));
        QCOMPARE(received.args.at(0).toString(), kChannel);
        QCOMPARE(received.args.at(1).toString(), kOwnAccount);
        QCOMPARE(received.args.at(2).toString(), text);
        QTRY_VERIFY_WITH_TIMEOUT(!confirmed.isEmpty(), 10000);
        // The confirmation carries the id the send returned, which is how a sender matches the
        // two.
        QCOMPARE(confirmed.first().at(0).toString(), msgId);

        QSignalSpy incoming(m_sdk, &AgoraIMSdk::signal_onMessageChannelReceive);
        peer.send(ImPeer::command(QStringLiteral("sig.send"), {{"text", "from the peer"}}));
        QTRY_VERIFY_WITH_TIMEOUT(!incoming.isEmpty(), 10000);
        QCOMPARE(incoming.first().at(1).toString(), QStringLiteral("2002"));
        QCOMPARE(incoming.first().at(2).toString(), QStringLiteral("from the peer"));
        // Leaves time for a second delivery of the same message to show up before the count is
        // checked.
        QTest::qWait(200);
        QCOMPARE(incoming.count(), 1);

        QSignalSpy userLeft(m_sdk, &AgoraIMSdk::signal_onChannelUserLeaved);
        peer.send(ImPeer::command(QStringLiteral("sig.leave")));
        QTRY_VERIFY_WITH_TIMEOUT(!userLeft.isEmpty(), 10000);
        QCOMPARE(userLeft.first().at(0).toString(), QStringLiteral("2002"));
    }

    // A long message arrives whole; the wrapper's log lines carry only its first few kilobytes.
    void aLongMessageArrivesWholeAndIsCutInTheLog()
    {
        QVERIFY(enterChannel());
        ImPeer peer;
        QVERIFY2(startPeer(peer, QStringLiteral("2002"), true), qPrintable(peer.errors()));
        QSignalSpy incoming(m_sdk, &AgoraIMSdk::signal_onMessageChannelReceive);
        // Capturing starts after the peer has joined, so the lines checked are those around the
        // message itself.
        MessageCapture logs;
        // At 30000 characters the text is far above the 4096 limit tested below, so a line that
        // carried it whole would fail.
        const QString text(30000, QLatin1Char('z'));
        peer.send(ImPeer::command(QStringLiteral("sig.send"), {{"text", text}}));
        QTRY_VERIFY_WITH_TIMEOUT(!incoming.isEmpty(), 10000);
        QCOMPARE(incoming.first().at(2).toString(), text);
        // Without this check the loop would also pass if nothing had been logged.
        QVERIFY(logs.contains(QStringLiteral("onMessageChannelReceive")));
        for (const QString& line : logs.messages())
            QVERIFY2(line.size() < 4096, qPrintable(line.left(200)));
    }

    void aPeerMessageReachesOnlyItsTarget()
    {
        QVERIFY(enterChannel());
        ImPeer target;
        ImPeer bystander;
        QVERIFY2(startPeer(target, QStringLiteral("2002"), true), qPrintable(target.errors()));
        // The bystander sits in the same channel, so only the addressing of the message can keep
        // it away.
        QVERIFY2(startPeer(bystander, QStringLiteral("3003"), true), qPrintable(bystander.errors()));
        const QString msgId = m_sdk->sendPeerMsg(QStringLiteral("2002"), QStringLiteral("only for you"));
        AgoraMsgRecord record;
        // For a peer message the record's peerId is the target account, where a channel message
        // has the channel name.
        QVERIFY(m_sdk->getSentMsg(msgId, record));
        QCOMPARE(record.peerId, QStringLiteral("2002"));
        const ImPeer::Event received = target.waitFor(QStringLiteral("sig.peerMessage"));
        QCOMPARE(received.args.at(0).toString(), kOwnAccount);
        QCOMPARE(received.args.at(1).toString(), QStringLiteral("only for you"));
        // Something sent afterwards on the channel reaches the bystander: by then the peer message
        // would have too.
        m_sdk->sendChannelMsg(QStringLiteral("marker"));
        QVERIFY(!bystander.waitFor(QStringLiteral("sig.channelMessage")).name.isEmpty());
        QVERIFY(bystander.events(QStringLiteral("sig.peerMessage")).isEmpty());
    }

    void leavingClearsTheChannelAtOnce()
    {
        QVERIFY(enterChannel());
        QSignalSpy left(m_sdk, &AgoraIMSdk::signal_onChannelLeaved);
        m_sdk->leaveChannel();
        // No event loop runs between the call and this check, so the state has to be cleared by
        // the call itself and not by the confirmation, which is awaited further down.
        QVERIFY(!m_sdk->isInChannel());
        QCOMPARE(m_sdk->getChannelId(), QString());
        // A second leave is harmless and only logs a warning.
        QTest::ignoreMessage(QtWarningMsg, "already not in channel");
        m_sdk->leaveChannel();
        QTRY_COMPARE_WITH_TIMEOUT(left.count(), 1, 10000);
        QCOMPARE(left.first().at(0).toString(), kChannel);
    }

    // Runs last of the broker tests: the login of this process ends here.
    void aFailedSendKeepsItsRecordUntilResentAfterAKick()
    {
        QVERIFY(enterChannel());
        QSignalSpy kicked(m_sdk, &AgoraIMSdk::signal_onKicked);
        QSignalSpy network(m_sdk, &AgoraIMSdk::signal_networkStatusChanged);
        // The account signs in elsewhere: the operator gives the login a new key, which ends this
        // connection and admits that login only (under the same client id).
        QString error;
        QVERIFY2(m_broker.replacePassword(kOwnAccount, QStringLiteral("key-of-the-login-elsewhere"), &error),
            qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(kicked.count(), 1, 10000);
        // Being kicked is not reported as a change of the network status, so the two can be told
        // apart.
        QCOMPARE(network.count(), 0);

        // The wrapper still believes it is in the channel; the SDK refuses the send.
        QSignalSpy failed(m_sdk, &AgoraIMSdk::signal_onMessageSendError);
        // The send still returns an id although it is bound to fail; the failure follows as a
        // signal carrying that id.
        const QString msgId = m_sdk->sendChannelMsg(QStringLiteral("after the kick"));
        QVERIFY(!msgId.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(failed.first().at(0).toString(), msgId);
        AgoraMsgRecord record;
        // The record outlives the failed send, which is what makes the later resend by id
        // possible.
        QVERIFY(m_sdk->getSentMsg(msgId, record));
        // The old key has to be valid again before the login below, which uses it.
        QVERIFY2(m_broker.replacePassword(kOwnAccount, QLatin1String(ImPeer::kSignallingKey), &error),
            qPrintable(error));

        QSignalSpy loggedIn(m_sdk, &AgoraIMSdk::signal_onLoginSuccess);
        m_sdk->login(kOwnAccount, QLatin1String(ImPeer::kSignallingKey));
        QVERIFY(loggedIn.wait(10000));
        // The wrapper still counts itself as in the channel from before the kick, so enterChannel
        // would skip the join. Leaving first forces a real join under the new login.
        m_sdk->leaveChannel();
        QVERIFY(enterChannel());
        ImPeer peer;
        // The peer starts only now, so the text it receives can come only from the resend.
        QVERIFY2(startPeer(peer, QStringLiteral("2002"), true), qPrintable(peer.errors()));
        QSignalSpy confirmed(m_sdk, &AgoraIMSdk::signal_onMessageSendSuccess);
        QVERIFY(m_sdk->reSendChannelMsg(msgId));
        QCOMPARE(peer.waitFor(QStringLiteral("sig.channelMessage")).args.at(2).toString(),
            QStringLiteral("after the kick"));
        QTRY_VERIFY_WITH_TIMEOUT(!confirmed.isEmpty(), 10000);
        // The resend is confirmed under the original id; no new one is given out.
        QCOMPARE(confirmed.first().at(0).toString(), msgId);
    }

    // Each row gives a logout code and how often each of three signals must fire. The code 7
    // stands for one the wrapper has no case of its own for: like 102 it counts as a lost
    // connection.
    void logoutCodesBecomeTheirSignals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("normal");
        QTest::addColumn<int>("kicked");
        QTest::addColumn<int>("disconnected");
        QTest::newRow("normal-101") << 101 << 1 << 0 << 0;
        QTest::newRow("kicked-103") << 103 << 0 << 1 << 0;
        QTest::newRow("lost-102") << 102 << 0 << 0 << 1;
        QTest::newRow("other-code") << 7 << 0 << 0 << 1;
    }

    void logoutCodesBecomeTheirSignals()
    {
        QFETCH(int, code);
        QFETCH(int, normal);
        QFETCH(int, kicked);
        QFETCH(int, disconnected);
        AgoraIMSdk wrapper; // never initialised: only its callback side is driven
        QSignalSpy normalSpy(&wrapper, &AgoraIMSdk::signal_onNormalLogut);
        QSignalSpy kickedSpy(&wrapper, &AgoraIMSdk::signal_onKicked);
        QSignalSpy disconnectedSpy(&wrapper, &AgoraIMSdk::signal_onDisconnected);
        QSignalSpy network(&wrapper, &AgoraIMSdk::signal_networkStatusChanged);
        wrapper.onLogout(code);
        QCOMPARE(normalSpy.count(), normal);
        QCOMPARE(kickedSpy.count(), kicked);
        QCOMPARE(disconnectedSpy.count(), disconnected);
        // The network signal is expected just as often as the disconnect signal, so a normal
        // logout (101) and a kick (103) must leave it silent.
        QCOMPARE(network.count(), disconnected);
        if (disconnected) {
            QCOMPARE(disconnectedSpy.first().at(0).toInt(), code);
            QCOMPARE(network.first().at(0).toBool(), false);
        }
    }

    void aMissingSdkIsALoggedFailure()
    {
        // The variable is set only around init and removed before the first check, so a failing
        // check cannot leave it behind for the next test, which needs a working SDK.
        qputenv("NORVALE_IM_APP_ID", "not-an-application-id");
        AgoraIMSdk wrapper;
        QTest::ignoreMessage(
            QtCriticalMsg, QRegularExpression(QStringLiteral("getAgoraSDKInstanceWin failed")));
        wrapper.init();
        qunsetenv("NORVALE_IM_APP_ID");
        QVERIFY(!wrapper.hasSdk());
        QSignalSpy failed(&wrapper, &AgoraIMSdk::signal_onLoginFailed);
        // Three critical messages are announced for one failed login; the test fails if one of
        // them is not logged.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("not available")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("sig_login_failure")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("slot_onLoginFailed")));
        wrapper.login(QStringLiteral("1001"), QStringLiteral("key"));
        // wait counts only signals that arrive after it is called. The failure must therefore be
        // delivered later through the event loop, and not from inside login.
        QVERIFY(failed.wait(5000));
        QTest::ignoreMessage(QtCriticalMsg, "not in channel");
        // Even without an SDK a send ends at the channel check and returns an empty id.
        QCOMPARE(wrapper.sendChannelMsg(QStringLiteral("x")), QString());
    }

    void theNetworkThreadIsJoinedBeforeTheWrapperGoes()
    {
        // Held by pointer so that the test decides when the wrapper is destroyed.
        auto wrapper = std::make_unique<AgoraIMSdk>();
        // A second SDK loop in this process must not touch the broker while the main one runs, so
        // this one never logs in; it only has to start and end cleanly.
        wrapper->init();
        QVERIFY(wrapper->hasSdk());
        QVERIFY(wrapper->isNetworkThreadRunning());
        wrapper->stop();
        // The thread must have ended by the time stop returns, with no waiting here; only then is
        // the wrapper destroyed.
        QVERIFY(!wrapper->isNetworkThreadRunning());
        wrapper.reset();
    }
};

// Runs under a QCoreApplication, which supplies the event loop the spies and timeouts need without
// a display.
QTEST_GUILESS_MAIN(TestAgoraIMSdk)
#include "test_agoraimsdk.moc"
