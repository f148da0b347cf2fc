/*
 * Drives the MQTT client of this process through login, join, send, leave and logout, and checks
 * its signals against what others see. Peers in child processes act as other members, while bare
 * MQTT connections watch topics or inject messages. The tests share one client object and, apart
 * from two that start a broker of their own, one broker. A test that logs in therefore ends with
 * leaveLesson() or with destory() and init(), so that the next one starts logged out. Results come
 * asynchronously, so spies are made before the call they watch, and a claim that nothing happens
 * is checked after a short fixed wait.
 */
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"
#include "support/impeer.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/mosquittobroker.h"
#include "support/rawmqtt.h"
#include "support/signedinstudent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kClassId = QStringLiteral("7001");
const QString kOwnUid = QStringLiteral("1001");
// The password under which user 1001 is registered at the broker. The last test searches the log
// for this exact text, so it has to be one that no log line would contain by chance.
const QString kSecret = QStringLiteral("phpsessid-0f1e2d3c4b5a");

// Text that is no JSON object, or has no numeric type, gives 0, so a comparison with 111, 112 or
// 113 fails instead of crashing.
int typeOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("type")).toInt();
}

// The longest log line of a capture.
int longestLine(const MessageCapture& logs)
{
    // Stays 0 for an empty capture.
    int longest = 0;
    for (const QString& line : logs.messages())
        longest = qMax(longest, int(line.size()));
    return longest;
}

// The bytes count the content field alone; the JSON around it comes on top. With sender 2002 and
// uuid u-long, 12000 gives a text of 12064 bytes. The filler is ASCII, so characters and UTF-8
// bytes agree.
QString textOfSize(int bytes, const QString& sender, const QString& uuid)
{
    QJsonObject object;
    object.insert(QStringLiteral("sender"), sender);
    object.insert(QStringLiteral("type"), 1);
    object.insert(QStringLiteral("uuid"), uuid);
    object.insert(
        QStringLiteral("data"), QJsonObject {{QStringLiteral("content"), QString(bytes, QLatin1Char('x'))}});
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Gives an empty string when the text has no sender or is no JSON object.
QString senderOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("sender")).toString();
}
} // namespace

// The MQTT client of this process (user 1001) against other clients in child processes, through a
// real broker.
class TestMqttImSdk : public QObject
{
    Q_OBJECT
private:
    SignedInStudent m_student;
    // A reference into m_student, so it has to be declared after it: members are initialised in
    // the order of their declaration.
    MosquittoBroker& m_broker = m_student.broker();
    // The process-wide singleton, set in initTestCase() and not owned here. destory() and init()
    // reset this same object, so the pointer stays valid across them.
    MqttImSdk* m_mqtt = nullptr;

    // Brings a peer client into the lesson: MQTT login, then join.
    bool startPeer(ImPeer& peer, const QString& uid)
    {
        // The peer is a separate process and sees nothing of the member list built here, so it is
        // handed one before it enters. On false the callers print peer.errors().
        if (!peer.start())
            return false;
        // The lesson's members as this process has them (initTestCase).
        peer.setUser(uid, kClassId,
            QJsonArray {QJsonObject {{"uid", "2002"}, {"type", 2}},
                QJsonObject {{"uid", kOwnUid}, {"type", 1}}, QJsonObject {{"uid", "3003"}, {"type", 1}}});
        return peer.enterMqttLesson(uid, kClassId);
    }

    // Logs this client in and joins the lesson, unless it already is.
    bool enterLesson()
    {
        if (!m_mqtt->isConnected()) {
            // The spy exists before login() is called, so a quick answer cannot be missed.
            QSignalSpy loggedIn(m_mqtt, &MqttImSdk::signal_loginSuccess);
            m_mqtt->login(kClassId, kOwnUid, kSecret);
            if (!loggedIn.wait(10000))
                return false;
        }
        if (!m_mqtt->isInChannel()) {
            QSignalSpy joined(m_mqtt, &MqttImSdk::signal_joinChannelSuccess);
            m_mqtt->joinChannel(kClassId, kOwnUid);
            // One join reports success twice. Waiting for the first signal alone would let a test
            // go on with the join half done.
            if (!QTest::qWaitFor([&] { return joined.count() == 2; }, 10000))
                return false;
        }
        return m_mqtt->isInChannel();
    }

    // Undoes enterLesson() in reverse order: first the channel, then the connection. A step whose
    // state is already reached is skipped, so calling this while logged out is harmless and
    // returns true. A step that takes longer than ten seconds gives false.
    bool leaveLesson()
    {
        if (m_mqtt->isInChannel()) {
            m_mqtt->leaveChannel();
            if (!QTest::qWaitFor([&] { return !m_mqtt->isInChannel(); }, 10000))
                return false;
        }
        if (m_mqtt->isConnected()) {
            QSignalSpy loggedOut(m_mqtt, &MqttImSdk::signal_logoutSuccess);
            m_mqtt->logout();
            if (!loggedOut.wait(10000))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Every uid that logs in needs an account at the broker: this process under kSecret, the
        // two peers through admit().
        m_broker.addUser(MqttImSdk::userNameFor(kOwnUid), kSecret);
        ImPeer::admit(m_broker, QStringLiteral("2002"));
        ImPeer::admit(m_broker, QStringLiteral("3003"));
        QVERIFY2(m_student.start(kOwnUid, kClassId, &error), qPrintable(error));
        // The lesson's members: only their joins are answered.
        MemberListBuilder()
            .classId(kClassId)
            .teacher(QStringLiteral("2002"))
            .student(kOwnUid)
            .own()
            .student(QStringLiteral("3003"))
            .fill();
        // The message layer builds the presence messages.
        Singleton<SendAndReceiveMsg>::instance();
        m_mqtt = Singleton<MqttImSdk>::instance();
        // Reset before init(), so that the tests start from a fresh client whatever the sign-in
        // above did with it.
        m_mqtt->destory();
        m_mqtt->init(kOwnUid);
    }

    // The account in initTestCase() is registered through the same userNameFor() that is checked
    // here, so a changed naming scheme would still log in. These literals are what would notice
    // it.
    void identityAndTopicsFollowTheRoleAndFields()
    {
        QCOMPARE(MqttImSdk::clientIdFor(kOwnUid), QStringLiteral("client_student_1001"));
        QCOMPARE(MqttImSdk::userNameFor(kOwnUid), QStringLiteral("username_student_1001"));
        QCOMPARE(MqttImSdk::serverTopic(), QStringLiteral("tp/mirelo/signal/server"));
    }

    void initAgainConnectsEachLibraryEventOnce()
    {
        // As after two sign-ins in one run.
        m_mqtt->destory();
        // Had destory() left the handlers of an earlier init() connected, the single login below
        // would be reported several times.
        m_mqtt->init(kOwnUid);
        m_mqtt->destory();
        m_mqtt->init(kOwnUid);
        QSignalSpy loggedIn(m_mqtt, &MqttImSdk::signal_loginSuccess);
        m_mqtt->login(kClassId, kOwnUid, kSecret);
        QVERIFY(loggedIn.wait(10000));
        // wait() returned at the first signal; the pause gives a second one time to show up before
        // the count is checked.
        QTest::qWait(200);
        QCOMPARE(loggedIn.count(), 1);
        QCOMPARE(loggedIn.first().at(0).toString(), kOwnUid);
        QVERIFY(leaveLesson());
    }

    void twoMembersSeeOnePresenceEachAndOwnEchoesAreDropped()
    {
        // Subscribes before the client joins, because a broker does not hand an ordinary message
        // to those who subscribe after it was published.
        RawMqtt watcher;
        QVERIFY(watcher.connect(m_broker.uri(), QStringLiteral("watcher-presence")));
        QVERIFY(watcher.subscribe(QStringLiteral("tp/mirelo/signal/#")));

        QSignalSpy arrived(m_mqtt, &MqttImSdk::signal_messageArrived);
        QSignalSpy joined(m_mqtt, &MqttImSdk::signal_channelUserJoined);
        QVERIFY(enterLesson());
        // Our own 111 came back from the broker and was dropped.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.messagesOn(m_mqtt->classTopic()).size(), 1, 5000);
        QCOMPARE(typeOf(watcher.messagesOn(m_mqtt->classTopic()).first().text), 111);
        // That the watcher has the message does not prove that it came back to this client yet, so
        // the echo gets a moment before its absence is checked.
        QTest::qWait(200);
        QCOMPARE(arrived.count(), 0);

        ImPeer peer;
        QVERIFY2(startPeer(peer, QStringLiteral("2002")), qPrintable(peer.errors()));
        QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 1, 10000);
        QCOMPARE(joined.first().at(0).toString(), QStringLiteral("2002"));
        // The peer joined second and so missed our 111. It learns of us from the 113 that this
        // client sends in answer to the peer's own 111.
        QCOMPARE(peer.waitFor(QStringLiteral("mqtt.userJoined")).args.at(0).toString(), kOwnUid);
        // Leaves time for a surplus arrival or a second answer, which the exact counts below would
        // then reveal.
        QTest::qWait(300);

        // This side saw the peer's 111 once; the peer saw our 113 answer once; both as arrivals.
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(typeOf(arrived.first().at(0).value<ReceivedEnvelope>().text), 111);
        QCOMPARE(joined.count(), 1);
        const auto peerArrivals = peer.events(QStringLiteral("mqtt.messageArrived"));
        QCOMPARE(peerArrivals.size(), 1);
        QCOMPARE(typeOf(peerArrivals.first().args.at(0).toString()), 113);
        QCOMPARE(senderOf(peerArrivals.first().args.at(0).toString()), kOwnUid);
        QCOMPARE(peer.events(QStringLiteral("mqtt.userJoined")).size(), 1);
        // The answer went to the peer's own topic only.
        const auto answers = watcher.messagesOn(m_mqtt->p2pTopic(QStringLiteral("2002")));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(typeOf(answers.first().text), 113);
        QVERIFY(leaveLesson());
    }

    void aClientThatVanishesLeavesItsLastWill()
    {
        QVERIFY(enterLesson());
        QSignalSpy left(m_mqtt, &MqttImSdk::signal_channelUserLeaved);
        QSignalSpy arrived(m_mqtt, &MqttImSdk::signal_messageArrived);
        ImPeer peer;
        QVERIFY2(startPeer(peer, QStringLiteral("2002")), qPrintable(peer.errors()));
        // The process dies without an MQTT disconnect, so the broker itself publishes the last
        // will that the client left with it when connecting.
        peer.kill();
        QTRY_COMPARE_WITH_TIMEOUT(left.count(), 1, 15000);
        QCOMPARE(left.first().at(0).toString(), QStringLiteral("2002"));
        QTRY_VERIFY_WITH_TIMEOUT(!arrived.isEmpty(), 5000);
        // The last arrival is the one to look at, because the spy was there before the peer joined
        // and holds its 111 as well.
        QCOMPARE(typeOf(arrived.last().at(0).value<ReceivedEnvelope>().text), 112);
        QVERIFY(leaveLesson());
    }

    void leavingAnnouncesTheLeaveBeforeUnsubscribing()
    {
        ImPeer peer;
        QVERIFY2(startPeer(peer, QStringLiteral("2002")), qPrintable(peer.errors()));
        QVERIFY(enterLesson());
        // Returns before the leave is complete. The peer has to hear of it first; isInChannel()
        // turns false some time later.
        m_mqtt->leaveChannel();
        QCOMPARE(peer.waitFor(QStringLiteral("mqtt.userLeft")).args.at(0).toString(), kOwnUid);
        QTRY_VERIFY_WITH_TIMEOUT(!m_mqtt->isInChannel(), 10000);
        QVERIFY(leaveLesson());
    }

    void aPeerMessageReachesOnlyItsTarget()
    {
        ImPeer target;
        ImPeer bystander;
        QVERIFY2(startPeer(target, QStringLiteral("2002")), qPrintable(target.errors()));
        QVERIFY2(startPeer(bystander, QStringLiteral("3003")), qPrintable(bystander.errors()));
        QVERIFY(enterLesson());
        const QString text = QStringLiteral("{\"sender\":\"1001\",\"type\":402,\"uuid\":\"u-peer\"}");
        // A positive return value is the token of the accepted message; -1 means that it was
        // refused.
        QVERIFY(m_mqtt->sendPeerMsg(QStringLiteral("2002"), text) > 0);
        // The filter is needed because the target also receives other messages, such as joins. An
        // event without a name means that the wait timed out.
        QVERIFY(!target
                     .waitFor(QStringLiteral("mqtt.messageArrived"), 10000,
                         [&](const ImPeer::Event& event) { return event.args.at(0).toString() == text; })
                     .name.isEmpty());
        // Shows that the bystander did not get the peer message without waiting blindly: the
        // marker goes to the whole class after it, so once the marker is there, a misdirected peer
        // message would be there too.
        const QString marker = QStringLiteral("{\"sender\":\"1001\",\"type\":1,\"uuid\":\"u-marker\"}");
        m_mqtt->sendMsg(marker);
        QVERIFY(!bystander
                     .waitFor(QStringLiteral("mqtt.messageArrived"), 10000,
                         [&](const ImPeer::Event& event) { return event.args.at(0).toString() == marker; })
                     .name.isEmpty());
        for (const auto& event : bystander.events(QStringLiteral("mqtt.messageArrived")))
            QVERIFY(event.args.at(0).toString() != text);
        // Announced before the call, so that the expected critical line is accepted; the test also
        // fails if the line does not come.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("refused: the peer uid")));
        // The slash would add a topic level and # is the MQTT wildcard, so such a uid must not
        // become part of a topic.
        QCOMPARE(m_mqtt->sendPeerMsg(QStringLiteral("2002/#"), text), -1);
        QVERIFY(leaveLesson());
    }

    void aSenderThatWouldReshapeATopicIsDropped()
    {
        QVERIFY(enterLesson());
        RawMqtt raw;
        QVERIFY(raw.connect(m_broker.uri(), QStringLiteral("raw-injector")));
        QVERIFY(raw.subscribe(QStringLiteral("tp/mirelo/signal/p2p/#")));
        QSignalSpy arrived(m_mqtt, &MqttImSdk::signal_messageArrived);
        QSignalSpy joined(m_mqtt, &MqttImSdk::signal_channelUserJoined);
        MessageCapture logs;
        // A 111 is normally answered on a topic built from the sender. This sender would add
        // levels and wildcards to it.
        const QString forged = QStringLiteral("{\"sender\":\"x/+/#\",\"type\":111,\"uuid\":\"u-forged\"}");
        QVERIFY(raw.publish(m_mqtt->classTopic(), forged));
        // The log line proves that the forged message was received and handled; without it the
        // zero counts below could just mean that it had not arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains(QStringLiteral("sender is not a valid uid")), 5000);
        QTest::qWait(200);
        QCOMPARE(arrived.count(), 0);
        QCOMPARE(joined.count(), 0);
        // This connection listens to everything below p2p, so an answer to any peer topic would
        // show here.
        QVERIFY(raw.messages().isEmpty());
        QVERIFY(leaveLesson());
    }

    // Joins under names that are no member of the lesson (a flood of them) get no answer, no
    // replay and no member joined; a member's joins are answered at most once a second.
    void onlyAMembersJoinIsAnsweredAndNotOverAndOver()
    {
        QVERIFY(enterLesson());
        RawMqtt raw;
        QVERIFY(raw.connect(m_broker.uri(), QStringLiteral("raw-joins")));
        QVERIFY(raw.subscribe(QStringLiteral("tp/mirelo/signal/p2p/#")));
        QSignalSpy joined(m_mqtt, &MqttImSdk::signal_channelUserJoined);
        MessageCapture logs;
        // The number goes into the uuid, so no two joins look like the same message sent twice.
        const auto join = [&](const QString& sender, int n) {
            return raw.publish(m_mqtt->classTopic(),
                QStringLiteral("{\"sender\":\"%1\",\"type\":111,\"uuid\":\"u-join-%2\",\"classId\":\"%3\"}")
                    .arg(sender)
                    .arg(n)
                    .arg(kClassId));
        };
        for (int i = 0; i < 300; ++i)
            QVERIFY(join(QStringLiteral("invented%1").arg(i), i));
        // Two joins of a real member directly after each other: the first is answered, the second
        // falls within the interval. Coming after the 300 strangers, they also show that the flood
        // does not block a member.
        QVERIFY(join(QStringLiteral("3003"), 1000));
        QVERIFY(join(QStringLiteral("3003"), 1001));
        QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains(QStringLiteral("answered")), 5000);
        QTest::qWait(300);
        QCOMPARE(joined.count(), 1);
        QCOMPARE(joined.first().at(0).toString(), QStringLiteral("3003"));
        // One answer, to the member's own topic.
        const auto answers = raw.messages();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().topic, m_mqtt->p2pTopic(QStringLiteral("3003")));
        // All 300 strangers are turned away, yet the log may mention it three times at most, so a
        // flood cannot fill the log. At least one line has to be there, or the refusals would go
        // unnoticed.
        int strangerLines = 0;
        for (const QString& line : logs.messages())
            strangerLines += line.contains(QStringLiteral("no member of the lesson")) ? 1 : 0;
        QVERIFY2(strangerLines >= 1 && strangerLines <= 3, qPrintable(QString::number(strangerLines)));
        // A second later the member's join is answered again.
        QTest::qWait(MqttImSdk::kJoinAnswerIntervalMs);
        // The interval runs from the answered join, which was already at least 300 ms old when the
        // wait began, so it is over by now.
        QVERIFY(join(QStringLiteral("3003"), 1002));
        QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, 5000);
        QVERIFY(leaveLesson());
    }

    void theServerFormPublishesOnlyOnTheServerTopic()
    {
        // The first check needs a client that is logged out, not one that merely lost its broker:
        // the latter would let a message wait instead of refusing it.
        QVERIFY(leaveLesson());
        QSignalSpy sent(m_mqtt, &MqttImSdk::signal_sendMsgSuccess);
        QTest::ignoreMessage(
            QtCriticalMsg, QRegularExpression(QStringLiteral("MQTTAsync_sendMessage error")));
        QCOMPARE(m_mqtt->sendMsgToServer(QStringLiteral("while disconnected")), -1);

        RawMqtt watcher;
        QVERIFY(watcher.connect(m_broker.uri(), QStringLiteral("watcher-server")));
        QVERIFY(watcher.subscribe(QStringLiteral("#")));
        QVERIFY(enterLesson());
        // Waits for the presence message before clearing; otherwise it could arrive after clear()
        // and be counted as the server message.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.messages().size(), 1, 5000); // our 111
        watcher.clear();
        const int token = m_mqtt->sendMsgToServer(QStringLiteral("{\"type\":610}"));
        QVERIFY(token > 0);
        // The confirmation of exactly this publish comes back with its token.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(sent.cbegin(), sent.cend(),
                [token](const QList<QVariant>& args) { return args.at(0).toInt() == token; }),
            5000);
        // The watcher is subscribed to #, so a single message in total means that no copy went to
        // the class topic or to a peer.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.messages().size(), 1, 5000);
        QCOMPARE(watcher.messages().first().topic, MqttImSdk::serverTopic());
        QVERIFY(leaveLesson());
    }

    void aLoginDuringALogoutRunsAfterIt()
    {
        QVERIFY(enterLesson());
        QStringList order;
        QMetaObject::Connection out = connect(
            m_mqtt, &MqttImSdk::signal_logoutSuccess, this, [&] { order << QStringLiteral("logout"); });
        QMetaObject::Connection in = connect(
            m_mqtt, &MqttImSdk::signal_loginSuccess, this, [&] { order << QStringLiteral("login"); });
        m_mqtt->logout();
        QVERIFY(m_mqtt->isDoingLogout());
        // The logout is still under way, so this login is only noted: isLoginInFuture() is true
        // while isDoingLogin() stays false. It starts once the logout has succeeded.
        m_mqtt->login(kClassId, kOwnUid, kSecret);
        QVERIFY(m_mqtt->isLoginInFuture());
        QVERIFY(!m_mqtt->isDoingLogin());
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 10000);
        // The lambdas write to the local list, so they are cut before leaveLesson() causes another
        // logout signal and before the list goes out of scope.
        disconnect(out);
        disconnect(in);
        QCOMPARE(order, (QStringList {QStringLiteral("logout"), QStringLiteral("login")}));
        QVERIFY(!m_mqtt->isLoginInFuture());
        QVERIFY(m_mqtt->isConnected());
        QVERIFY(leaveLesson());
    }

    // A lesson left again while the next lesson's login still waits for the earlier logout (the
    // teacher's next-lesson button, then the classroom closed at once): the waiting login is
    // dropped, the client stays out, and it can be destroyed and made again.
    void aLogoutDropsALoginThatWaitsForTheEarlierLogout()
    {
        QVERIFY(enterLesson());
        QSignalSpy loggedIn(m_mqtt, &MqttImSdk::signal_loginSuccess);
        QSignalSpy loggedOut(m_mqtt, &MqttImSdk::signal_logoutSuccess);
        m_mqtt->logout();
        m_mqtt->login(kClassId, kOwnUid, kSecret);
        QVERIFY(m_mqtt->isLoginInFuture());
        // No second disconnect is needed here, as one is already running; what this call changes
        // is that the waiting login is forgotten.
        m_mqtt->logout();
        QVERIFY(!m_mqtt->isLoginInFuture());
        QTRY_VERIFY_WITH_TIMEOUT(!loggedOut.isEmpty(), 10000);
        // Time for a login that was wrongly kept to start and succeed after the logout.
        QTest::qWait(300);
        QVERIFY(loggedIn.isEmpty());
        QVERIFY(!m_mqtt->isConnected());
        QVERIFY(!m_mqtt->isDoingLogin());
        // Resetting the client and entering once more shows that the dropped login left no flag
        // behind that would block a later one.
        m_mqtt->destory();
        m_mqtt->init(kOwnUid);
        QVERIFY(enterLesson());
        QVERIFY(leaveLesson());
    }

    void aSecondLoginWhileConnectingMakesNoSecondRequest()
    {
        QSignalSpy loggedIn(m_mqtt, &MqttImSdk::signal_loginSuccess);
        QSignalSpy failed(m_mqtt, &MqttImSdk::signal_loginFailure);
        m_mqtt->login(kClassId, kOwnUid, kSecret);
        QVERIFY(m_mqtt->isDoingLogin());
        // Arrives while the first login is connecting. It starts no request of its own, but its
        // class id replaces the stored one, so the topics follow 7002 afterwards.
        m_mqtt->login(QStringLiteral("7002"), kOwnUid, kSecret);
        QVERIFY(loggedIn.wait(10000));
        QTest::qWait(300);
        QCOMPARE(loggedIn.count(), 1);
        QCOMPARE(failed.count(), 0);
        // The stored fields were replaced by the second call.
        QCOMPARE(m_mqtt->classTopic(), QStringLiteral("tp/mirelo/signal/channel/7002/message"));
        QVERIFY(leaveLesson());
    }

    void aFailedConnectClearsTheLoginFlags()
    {
        // Started and stopped again so that the environment names an address where nothing listens
        // any more. It is exported while the broker still runs.
        MosquittoBroker gone;
        QString error;
        QVERIFY2(gone.start(&error), qPrintable(error));
        gone.exportToEnvironment();
        gone.stop();
        m_mqtt->destory();
        m_mqtt->init(kOwnUid);
        QSignalSpy failed(m_mqtt, &MqttImSdk::signal_loginFailure);
        m_mqtt->login(kClassId, kOwnUid, kSecret);
        QVERIFY(failed.wait(40000));
        // A flag left set would make the next login() look like one during a running login or
        // logout, and it would not start.
        QVERIFY(!m_mqtt->isDoingLogin());
        QVERIFY(!m_mqtt->isDoingLogout());
        QVERIFY(!m_mqtt->isLoginInFuture());
        // Points the client back at the shared broker, and resets it, for the tests that follow.
        m_broker.exportToEnvironment();
        m_mqtt->destory();
        m_mqtt->init(kOwnUid);
    }

    void anSslBrokerIsReachedOnlyWithItsTrustedCa_data()
    {
        QTest::addColumn<bool>("withCa");
        QTest::newRow("trusted-ca") << true;
        QTest::newRow("unknown-ca") << false;
    }

    void anSslBrokerIsReachedOnlyWithItsTrustedCa()
    {
        QFETCH(bool, withCa);
        MosquittoBroker tlsBroker;
        tlsBroker.addUser(MqttImSdk::userNameFor(kOwnUid), kSecret);
        QString error;
        QVERIFY2(tlsBroker.enableTls(&error), qPrintable(error));
        QVERIFY2(tlsBroker.start(&error), qPrintable(error));
        QVERIFY(tlsBroker.uri().startsWith(QLatin1String("ssl://")));
        qputenv("NORVALE_IM_MQTT_SCHEME", "ssl");
        tlsBroker.exportToEnvironment();
        // The broker's certificate comes from a CA of its own. Without this file the client has no
        // reason to accept it, and the login has to fail.
        if (withCa)
            qputenv("NORVALE_IM_MQTT_CA_FILE", tlsBroker.caFile().toUtf8());
        m_mqtt->destory();
        m_mqtt->init(kOwnUid);
        QSignalSpy loggedIn(m_mqtt, &MqttImSdk::signal_loginSuccess);
        QSignalSpy failed(m_mqtt, &MqttImSdk::signal_loginFailure);
        m_mqtt->login(kClassId, kOwnUid, kSecret);
        // Waits for exactly one outcome, success or failure, so that both rows share the code and
        // neither has to sit out a full timeout.
        QTRY_VERIFY_WITH_TIMEOUT(loggedIn.count() + failed.count() == 1, 30000);
        QCOMPARE(loggedIn.count(), withCa ? 1 : 0);
        if (withCa) {
            QSignalSpy joined(m_mqtt, &MqttImSdk::signal_joinChannelSuccess);
            m_mqtt->joinChannel(kClassId, kOwnUid);
            QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, 10000);
            QVERIFY(leaveLesson());
        }
        // Cleared before the reset below; otherwise the client would go on using ssl against the
        // shared broker.
        qunsetenv("NORVALE_IM_MQTT_SCHEME");
        qunsetenv("NORVALE_IM_MQTT_CA_FILE");
        m_broker.exportToEnvironment();
        m_mqtt->destory();
        m_mqtt->init(kOwnUid);
    }

    // A message above im/max_message_bytes is dropped with one line naming topic, sender and size;
    // a long one below it arrives, and no log line carries more than a few kilobytes of it.
    void aMessageAboveTheSizeLimitIsDroppedAndLongTextIsCutInTheLog()
    {
        QVERIFY(leaveLesson());
        qputenv("NORVALE_IM_MAX_MESSAGE_BYTES", "16384");
        m_mqtt->destory();
        m_mqtt->init(kOwnUid);
        // The limit has been taken over by the end of init(), so the variable can go at once. The
        // reset at the end of the test then brings the usual limit back.
        qunsetenv("NORVALE_IM_MAX_MESSAGE_BYTES");
        QVERIFY(enterLesson());
        RawMqtt raw;
        QVERIFY(raw.connect(m_broker.uri(), QStringLiteral("raw-large")));
        QSignalSpy arrived(m_mqtt, &MqttImSdk::signal_messageArrived);
        MessageCapture logs;
        // With a limit of 16384 bytes, 40000 is above it and 12000 below. The large one is
        // published first, so when the long one arrives the drop has already been decided.
        const QString tooLarge = textOfSize(40000, QStringLiteral("2002"), QStringLiteral("u-large"));
        const QString longText = textOfSize(12000, QStringLiteral("2002"), QStringLiteral("u-long"));
        QVERIFY(raw.publish(m_mqtt->classTopic(), tooLarge));
        QVERIFY(raw.publish(m_mqtt->classTopic(), longText));
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, 5000);
        // Compared in full: the cut applies to the log, not to the message that is handed on.
        QCOMPARE(arrived.first().at(0).value<ReceivedEnvelope>().text, longText);
        QCOMPARE(arrived.first().at(0).value<ReceivedEnvelope>().header.uuid, QStringLiteral("u-long"));
        int dropLines = 0;
        for (const QString& line : logs.messages()) {
            if (line.contains(QLatin1String("above the size limit"))) {
                ++dropLines;
                // The reported size is that of the whole text in UTF-8, including the JSON around
                // the 40000 characters.
                QVERIFY2(line.contains(m_mqtt->classTopic()) && line.contains(QLatin1String("sender:2002"))
                        && line.contains(QStringLiteral("bytes:%1").arg(tooLarge.toUtf8().size())),
                    qPrintable(line));
            }
        }
        QCOMPARE(dropLines, 1);
        // The long text alone has more than 12000 characters, so a line that carried it uncut
        // would exceed this bound.
        QVERIFY2(longestLine(logs) < 4096, qPrintable(QString::number(longestLine(logs))));
        m_mqtt->destory();
        m_mqtt->init(kOwnUid);
    }

    // A burst beyond the window waits in the client: at most 10 are in the library at a time, and
    // every message is confirmed under its own token and arrives, in order.
    void aBurstBeyondTheWindowIsQueuedAndEveryMessageConfirmed()
    {
        QVERIFY(enterLesson());
        RawMqtt watcher;
        QVERIFY(watcher.connect(m_broker.uri(), QStringLiteral("watcher-burst")));
        QVERIFY(watcher.subscribe(m_mqtt->classTopic()));
        QSignalSpy sent(m_mqtt, &MqttImSdk::signal_sendMsgSuccess);
        QSignalSpy failed(m_mqtt, &MqttImSdk::signal_sendMsgFailure);
        constexpr int kCount = 300;
        QSet<int> tokens;
        // The broker acknowledges nothing while frozen, so the window fills and the rest must queue,
        // however fast the library would otherwise be.
        QVERIFY(m_broker.pause());
        // sendMsg() gives out a token even for a message that has to queue, so the caller cannot
        // tell from the return value which ones are already with the library.
        for (int i = 0; i < kCount; ++i) {
            const int token
                = m_mqtt->sendMsg(QStringLiteral("{\"sender\":\"1001\",\"type\":1,\"uuid\":\"b%1\"}").arg(i));
            QVERIFY(token > 0);
            tokens.insert(token);
            QVERIFY(m_mqtt->sendsInFlight() <= MqttImSdk::kMaxInflight);
        }
        // A set drops duplicates, so its full size shows that no token was given out twice.
        QCOMPARE(tokens.size(), kCount);
        // With 10 in the library, at least 300 - 10 = 290 have to wait in the client.
        QVERIFY2(m_mqtt->sendsQueued() >= kCount - MqttImSdk::kMaxInflight,
            qPrintable(QString::number(m_mqtt->sendsQueued())));
        QVERIFY(m_broker.resume());
        // (Our presence 111 may be confirmed in the same stretch.)
        const auto confirmed = [&] {
            QSet<int> found;
            for (const auto& args : qAsConst(sent))
                found.insert(args.at(0).toInt());
            // A subset test: all tokens of the burst must be confirmed, while further ones, such
            // as that of the presence message, do no harm.
            return found.contains(tokens);
        };
        QTRY_VERIFY_WITH_TIMEOUT(confirmed(), 20000);
        QCOMPARE(failed.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.messages().size() >= kCount, 10000);
        int next = 0;
        for (const RawMqtt::Message& message : watcher.messages()) {
            // Picks the burst by its uuids and skips presence messages. The counter rises with
            // every match, so a gap, a repeat or a swap fails at once. The closing quote keeps b1
            // from matching b10.
            if (message.text.contains(QLatin1String("\"b")))
                QVERIFY2(
                    message.text.contains(QStringLiteral("\"b%1\"").arg(next++)), qPrintable(message.text));
        }
        QCOMPARE(next, kCount);
        QCOMPARE(m_mqtt->sendsInFlight(), 0);
        QVERIFY(leaveLesson());
    }

    // A program that ends while its publishes still wait for the broker ends cleanly: the client is
    // destroyed by the exit handlers, and the library reports the open publishes to it then.
    void endingWithPublishesOnTheirWayEndsCleanly()
    {
        // The client under test lives in the peer this time, because its whole process has to end.
        ImPeer peer;
        QVERIFY2(startPeer(peer, QStringLiteral("2002")), qPrintable(peer.errors()));
        QVERIFY(m_broker.pause());
        for (int i = 0; i < 200; ++i)
            peer.send(ImPeer::command(QStringLiteral("mqtt.send"),
                {{"text", QStringLiteral("{\"sender\":\"2002\",\"type\":1,\"uuid\":\"e%1\"}").arg(i)}}));
        // Waits until the peer has replied to all 200 commands, so the exit finds the publishes
        // handed over and still unconfirmed by the frozen broker.
        QTRY_COMPARE_WITH_TIMEOUT(peer.events(QStringLiteral("reply")).size(), 200, 10000);
        peer.send(ImPeer::command(QStringLiteral("exit")));
        const int exitCode = peer.waitForExit(15000);
        // Resumed before the exit code is checked, so that a failure there does not leave the
        // shared broker frozen for the following tests.
        QVERIFY(m_broker.resume());
        QVERIFY2(exitCode == 0,
            qPrintable(QStringLiteral("exit code %1; the end of its output: %2")
                           .arg(exitCode)
                           .arg(peer.errors().right(600))));
    }

    // After the broker restarts, a new login (with a fresh library client) works again.
    void aLoginAfterTheBrokerRestartedWorks()
    {
        QVERIFY(enterLesson());
        QSignalSpy lost(m_mqtt, &MqttImSdk::signal_connectionLost);
        QString error;
        QVERIFY2(m_broker.restart(&error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QVERIFY(!m_mqtt->isConnected());
        QSignalSpy loggedIn(m_mqtt, &MqttImSdk::signal_loginSuccess);
        // No logout comes in between: a lost connection alone must be enough for a new login to be
        // accepted.
        m_mqtt->login(kClassId, kOwnUid, kSecret);
        QVERIFY(loggedIn.wait(10000));
        RawMqtt watcher;
        QVERIFY(watcher.connect(m_broker.uri(), QStringLiteral("watcher-relogin")));
        QVERIFY(watcher.subscribe(QStringLiteral("tp/mirelo/signal/#")));
        // Sent before the class topic is joined again, it waits for the join.
        QVERIFY(m_mqtt->sendMsg(QStringLiteral("{\"type\":1}")) > 0);
        QSignalSpy joined(m_mqtt, &MqttImSdk::signal_joinChannelSuccess);
        m_mqtt->joinChannel(kClassId, kOwnUid);
        QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, 10000);
        // Counts exact matches, because the watcher also receives the presence messages of the
        // join.
        const auto plainTexts = [&] {
            int count = 0;
            for (const RawMqtt::Message& message : watcher.messages())
                count += message.text == QLatin1String("{\"type\":1}") ? 1 : 0;
            return count;
        };
        // Exactly one copy: the waiting message is neither lost in the change of library client
        // nor sent twice.
        QTRY_COMPARE_WITH_TIMEOUT(plainTexts(), 1, 5000);
        m_mqtt->leaveChannel();
        QTRY_VERIFY_WITH_TIMEOUT(!m_mqtt->isInChannel(), 10000);
        QVERIFY(leaveLesson());
    }

    // Sent while the broker is away, messages wait (bounded) and go out in order under their own
    // tokens once the class topic is joined again; a send beyond the bound is refused at once.
    void messagesSentWhileTheBrokerIsAwayGoOutWhenItIsBack()
    {
        QVERIFY(enterLesson());
        QSignalSpy lost(m_mqtt, &MqttImSdk::signal_connectionLost);
        m_broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QVERIFY(m_mqtt->isBrokerAway());
        // A small bound lets six sends reach it. It belongs to the shared client, so the usual
        // value is set again at the end.
        m_mqtt->setMaxWaitingWhileAway(5);
        QSignalSpy sent(m_mqtt, &MqttImSdk::signal_sendMsgSuccess);
        QSignalSpy failed(m_mqtt, &MqttImSdk::signal_sendMsgFailure);
        QList<int> tokens;
        for (int i = 0; i < 5; ++i) {
            tokens << m_mqtt->sendMsg(
                QStringLiteral("{\"sender\":\"1001\",\"type\":1,\"uuid\":\"w%1\"}").arg(i));
            QVERIFY(tokens.last() > 0);
        }
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("messages wait already")));
        // The sixth message finds five waiting and is refused with -1, without a token and so
        // without a later signal.
        QCOMPARE(m_mqtt->sendMsg(QStringLiteral("{\"uuid\":\"beyond\"}")), -1);
        QCOMPARE(m_mqtt->sendsWaitingWhileAway(), 5);

        QString error;
        QVERIFY2(m_broker.restart(&error), qPrintable(error));
        RawMqtt watcher;
        QVERIFY(watcher.connect(m_broker.uri(), QStringLiteral("watcher-away")));
        // Subscribed before the client joins, since the join is what releases the waiting
        // messages.
        QVERIFY(watcher.subscribe(m_mqtt->classTopic()));
        // Logged in again, nothing goes yet: the class topic is not joined.
        QSignalSpy loggedIn(m_mqtt, &MqttImSdk::signal_loginSuccess);
        m_mqtt->login(kClassId, kOwnUid, kSecret);
        QVERIFY(loggedIn.wait(10000));
        // Being connected is not enough to release them: all five still wait.
        QCOMPARE(m_mqtt->sendsWaitingWhileAway(), 5);
        QSignalSpy joined(m_mqtt, &MqttImSdk::signal_joinChannelSuccess);
        m_mqtt->joinChannel(kClassId, kOwnUid);
        QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, 10000);
        // The broker counts as away until the join is complete, not just until the login.
        QVERIFY(!m_mqtt->isBrokerAway());
        const auto confirmed = [&] {
            QSet<int> found;
            for (const auto& args : qAsConst(sent))
                found.insert(args.at(0).toInt());
            return found.contains(QSet<int>(tokens.cbegin(), tokens.cend()));
        };
        QTRY_VERIFY_WITH_TIMEOUT(confirmed(), 10000);
        QCOMPARE(failed.count(), 0);
        QStringList order;
        // The macro evaluates its condition again on every try, so the lambda is called in place
        // and rebuilds the list each time. Without clear() the messages of earlier tries would be
        // counted twice.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                order.clear();
                for (const RawMqtt::Message& message : watcher.messages()) {
                    if (message.text.contains(QLatin1String("\"w")))
                        order << message.text;
                }
                return order.size() >= 5;
            }(),
            10000);
        QCOMPARE(order.size(), 5);
        // The tokens prove that all were confirmed; this proves that w0 to w4 also went out in the
        // order in which they were sent.
        for (int i = 0; i < 5; ++i)
            QVERIFY2(order.at(i).contains(QStringLiteral("\"w%1\"").arg(i)), qPrintable(order.at(i)));
        m_mqtt->setMaxWaitingWhileAway(MqttImSdk::kMaxWaitingWhileAway);
        QVERIFY(leaveLesson());
    }

    // A logout ends the wait: what still waited is reported failed, and nothing goes later.
    void aLogoutFailsWhatWaitsForTheBroker()
    {
        QVERIFY(enterLesson());
        QSignalSpy lost(m_mqtt, &MqttImSdk::signal_connectionLost);
        m_broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        const int token = m_mqtt->sendMsg(QStringLiteral("{\"uuid\":\"never\"}"));
        QVERIFY(token > 0);
        QSignalSpy failed(m_mqtt, &MqttImSdk::signal_sendMsgFailure);
        m_mqtt->logout();
        // Checked without waiting: the failure is signalled before logout() returns, under the
        // token that sendMsg() gave out.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toInt(), token);
        QVERIFY(!m_mqtt->isBrokerAway());
        QCOMPARE(m_mqtt->sendsWaitingWhileAway(), 0);
        QString error;
        // Started again for the following tests, which use the same broker.
        QVERIFY2(m_broker.restart(&error), qPrintable(error));
        m_mqtt->destory();
        m_mqtt->init(kOwnUid);
    }

    // A relogin after a failed one starts a fresh library client too (the old one would wait about
    // a second before it connects).
    void aReloginAfterAFailedOneUsesAFreshClient()
    {
        QVERIFY(enterLesson());
        QSignalSpy lost(m_mqtt, &MqttImSdk::signal_connectionLost);
        m_broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QSignalSpy refused(m_mqtt, &MqttImSdk::signal_loginFailure);
        // The broker is still down, so this attempt has to fail. It is the failed login that the
        // next one follows.
        m_mqtt->login(kClassId, kOwnUid, kSecret);
        QVERIFY(refused.wait(20000));
        QString error;
        QVERIFY2(m_broker.restart(&error), qPrintable(error));
        // Captured from here on, so the line about the fresh client must come from the second
        // login and not from the failed one.
        MessageCapture logs;
        QSignalSpy loggedIn(m_mqtt, &MqttImSdk::signal_loginSuccess);
        m_mqtt->login(kClassId, kOwnUid, kSecret);
        QVERIFY(loggedIn.wait(10000));
        QVERIFY(logs.contains(QStringLiteral("a fresh client connects")));
        QVERIFY(leaveLesson());
    }

    void theBrokerPasswordNeverReachesALog()
    {
        // In place before the login, which is the step that handles the password.
        MessageCapture logs;
        QVERIFY(enterLesson());
        m_mqtt->sendMsg(QStringLiteral("{}"));
        QVERIFY(leaveLesson());
        // Shows that the capture really saw the connect; an empty log would pass the search below
        // without proving anything.
        QVERIFY(logs.contains(QStringLiteral("connectMqtt")));
        for (const QString& line : logs.messages())
            QVERIFY2(!line.contains(kSecret), qPrintable(line));
    }
};

// Runs without a display: a QCoreApplication is enough for the event loop that delivers the
// client's signals.
QTEST_GUILESS_MAIN(TestMqttImSdk)
#include "test_mqttimsdk.moc"
