/*
 * Drives the signalling SDK against real brokers and checks what it reports. A Session runs one
 * SDK instance with its loop on a separate thread, and its Recorder turns the callbacks into
 * strings that the test thread polls with a timeout. Calls such as login and join give their
 * outcome through these callbacks, so tests wait for an event before they rely on it. ImPeer and
 * RawMqtt play the other side, RawMqtt with packets written by hand. To show that something did
 * not arrive, a test sends a marker after it and looks once the marker is there. Most tests share
 * m_broker; those needing other users or an outage for good start their own.
 */
#include "biz/im/agora/sdk/agorasigsdk.h"
#include "biz/im/agora/sdk/signalclient.h"
#include "support/impeer.h"
#include "support/mosquittobroker.h"
#include "support/rawmqtt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThread>
#include <QtTest>
#include <memory>

using namespace agora_sdk_win;

namespace {
// 32 hexadecimal digits, the length passed next to it in the calls below.
const char* const kAppId = "0123456789abcdef0123456789abcdef";

// Keeps every callback as "name:arg,arg" in arrival order.
class Recorder : public ICallBack
{
public:
    // The tests compare these strings literally, so a changed format here has to be changed in
    // their expectations too.
    void onReconnecting(unsigned int nretry) override { add(QStringLiteral("reconnecting:%1").arg(nretry)); }
    void onReconnected(int) override { add(QStringLiteral("reconnected")); }
    void onLoginSuccess(unsigned int uid, int) override { add(QStringLiteral("loginSuccess:%1").arg(uid)); }
    void onLogout(int ecode) override { add(QStringLiteral("logout:%1").arg(ecode)); }
    void onLoginFailed(int ecode) override { add(QStringLiteral("loginFailed:%1").arg(ecode)); }
    void onChannelJoined(const char* channelId, unsigned int) override
    {
        add(QStringLiteral("joined:%1").arg(QString::fromUtf8(channelId)));
    }
    void onChannelJoinFailed(const char* channelId, unsigned int, int ecode) override
    {
        add(QStringLiteral("joinFailed:%1,%2").arg(QString::fromUtf8(channelId)).arg(ecode));
    }
    void onChannelUserJoined(const char* account, unsigned int, unsigned int) override
    {
        add(QStringLiteral("userJoined:%1").arg(QString::fromUtf8(account)));
    }
    void onChannelUserLeaved(const char* account, unsigned int, unsigned int) override
    {
        add(QStringLiteral("userLeft:%1").arg(QString::fromUtf8(account)));
    }
    void onMessageSendError(const char* messageId, unsigned int, int ecode) override
    {
        add(QStringLiteral("sendError:%1,%2").arg(QString::fromUtf8(messageId)).arg(ecode));
    }
    void onMessageSendSuccess(const char* messageId, unsigned int) override
    {
        add(QStringLiteral("sendSuccess:%1").arg(QString::fromUtf8(messageId)));
    }
    // The lengths are ignored: account and text are read up to their terminating zero.
    void onMessageChannelReceive(const char*, unsigned int, const char* account, unsigned int, unsigned int,
        const char* msg, unsigned int) override
    {
        // Giving both strings to one arg() call fills both places in a single pass, so a "%2"
        // inside the account would stay as it is.
        add(QStringLiteral("channelMessage:%1,%2").arg(QString::fromUtf8(account), QString::fromUtf8(msg)));
    }

    void onMessageInstantReceive(
        const char* account, unsigned int, unsigned int, const char* msg, unsigned int) override
    {
        add(QStringLiteral("peerMessage:%1,%2").arg(QString::fromUtf8(account), QString::fromUtf8(msg)));
    }
    void onLog(const char* text, unsigned int) override
    {
        add(QStringLiteral("log:") + QString::fromUtf8(text));
    }

    void onError(const char* name, unsigned int, int ecode, const char* desc, unsigned int) override
    {
        // add() takes the mutex itself and must return before the lock below: the mutex is not
        // recursive, so calling it with the lock held would hang. The event can therefore be seen
        // a moment before its description.
        add(QStringLiteral("error:%1,%2").arg(QString::fromUtf8(name)).arg(ecode));
        QMutexLocker locker(&m_mutex);
        m_errors.append(QString::fromUtf8(desc));
    }

    QStringList errors() const
    {
        // Returns a copy made under the lock, so the caller can go through it while callbacks keep
        // arriving.
        QMutexLocker locker(&m_mutex);
        return m_errors;
    }
    // Matches the start of an event: "channelMessage:" counts messages from anybody,
    // "userJoined:6006" the joins of one account.
    int count(const QString& prefix) const
    {
        int found = 0;
        for (const QString& event : events())
            found += event.startsWith(prefix) ? 1 : 0;
        return found;
    }

    QStringList events() const
    {
        QMutexLocker locker(&m_mutex);
        return m_events;
    }
    // Needs the whole event to be equal, unlike count(). It searches everything since the session
    // began, so an event that happened earlier still counts.
    bool has(const QString& event) const { return events().contains(event); }

private:
    void add(const QString& event)
    {
        // Callbacks come in while the test thread reads, so both lists are touched only with this
        // mutex held.
        QMutexLocker locker(&m_mutex);
        m_events.append(event);
    }
    mutable QMutex m_mutex;
    QStringList m_events;
    QStringList m_errors;
};

// Builds a packet as a client would send it. From "5005" and "small" comes
// {"from":"5005","msg":"small","session":"s-5005","uid":5005}. The sender is free to choose, which
// the forging tests use.
QString channelMessage(const QString& from, const QString& msg)
{
    QJsonObject object {{QStringLiteral("from"), from}, {QStringLiteral("msg"), msg},
        {QStringLiteral("session"), QStringLiteral("s-") + from}, {QStringLiteral("uid"), from.toInt()}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The session is a parameter here, because the flood test needs many sessions under one account.
QString presence(const QString& op, const QString& from, const QString& session)
{
    QJsonObject object {{QStringLiteral("op"), op}, {QStringLiteral("from"), from},
        {QStringLiteral("session"), session}, {QStringLiteral("uid"), from.toInt()}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// One SDK instance with its loop on a thread of its own, stopped and joined at the end.
struct Session
{
    // A refused id or address leaves sdk null, and no thread is started. The other methods use sdk
    // unchecked, so a Session is meant for a valid address.
    explicit Session(const QString& serverUri)
        : sdk(getAgoraSDKInstanceWin(kAppId, 32, serverUri.toUtf8().constData()))
    {
        if (!sdk)
            return;
        // Registered before the loop starts, so that no callback is missed.
        sdk->registerCallback(&recorder);
        loop.reset(QThread::create([this] { sdk->runNetworkLoop(); }));
        loop->start();
    }
    ~Session()
    {
        if (!sdk)
            return;
        // The loop must have ended before the members go: the thread uses sdk, and destroying a
        // running QThread aborts the program.
        sdk->stop();
        loop->wait();
    }
    // The intervals default to values that play no part in most tests; those about reconnecting
    // pass short ones to stay quick.
    void login(const QByteArray& account, int retryIntervalSeconds = 30, int retryCount = 5)
    {
        // "key" is the password that the tests of this file give to the users 4004 and 4005 on
        // their brokers.
        sdk->loginWithRetry(kAppId, 32, account.constData(), unsigned(account.size()), "key", 3, 0, "", 0,
            retryIntervalSeconds, retryCount);
    }
    // Many tests call this straight after login, without waiting for its success, and then wait
    // for "joined", which covers both steps.
    void join(const QByteArray& channel) { sdk->joinChannel(channel.constData(), unsigned(channel.size())); }
    // The id comes back in sendSuccess or sendError, which is how a test tells its messages apart.
    void sendChannel(const QByteArray& channel, const QByteArray& text, const QByteArray& id)
    {
        sdk->sendChannelMessage(channel.constData(), unsigned(channel.size()), text.constData(),
            unsigned(text.size()), id.constData(), unsigned(id.size()));
    }

    // Declared first and so destroyed last: sdk holds a pointer to the recorder, and the thread in
    // loop runs code of sdk.
    Recorder recorder;
    std::unique_ptr<IAgoraAPI> sdk;
    std::unique_ptr<QThread> loop;
};

// Starts the peer before it enters the channel; a failed start skips the second step. The callers
// print the peer's errors on false.
bool startPeer(ImPeer& peer, const QString& account, const QString& channel)
{
    return peer.start() && peer.enterSignalling(account, channel);
}
} // namespace

// Our signalling SDK on its own: connection life, validation of names, and presence.
class TestSignalSdk : public QObject
{
    Q_OBJECT
private:
    // Shared by the test functions, so one that stops it has to bring it up again before it ends.
    MosquittoBroker m_broker;

private slots:
    void initTestCase()
    {
        QString error;
        // Users are entered before the start. A test that adds one later restarts the broker.
        m_broker.addUser(QStringLiteral("4004"), QStringLiteral("key"));
        m_broker.addUser(QStringLiteral("4005"), QStringLiteral("key"));
        ImPeer::admit(m_broker, QStringLiteral("5005"));
        QVERIFY2(m_broker.start(&error), qPrintable(error));
        m_broker.exportToEnvironment();
        qputenv("NORVALE_IM_APP_ID", kAppId);
    }

    void theFactoryRefusesBadIdsAndServers_data()
    {
        QTest::addColumn<QByteArray>("appId");
        QTest::addColumn<QByteArray>("uri");
        // Each row has a single defect and is otherwise valid, so the refusal can be put down to
        // that defect.
        QTest::newRow("short-id") << QByteArray("0123") << QByteArray("tcp://127.0.0.1:1883");
        // Has the full 32 characters, but the last one is a g: checking the length alone would let
        // it through.
        QTest::newRow("not-hex") << QByteArray("0123456789abcdef0123456789abcdeg")
                                 << QByteArray("tcp://127.0.0.1:1883");
        QTest::newRow("no-scheme") << QByteArray(kAppId) << QByteArray("127.0.0.1:1883");
    }

    void theFactoryRefusesBadIdsAndServers()
    {
        QFETCH(QByteArray, appId);
        QFETCH(QByteArray, uri);
        std::unique_ptr<IAgoraAPI> sdk(
            getAgoraSDKInstanceWin(appId.constData(), appId.size(), uri.constData()));
        QVERIFY(!sdk);
    }

    // One session walks through the refusals in an order that matters: the refused login must
    // leave it able to log in properly, the channel and peer checks need that login, and the last
    // one needs it still in force.
    void namesThatWouldChangeATopicAreRefused()
    {
        Session session(m_broker.uri());
        QVERIFY(session.sdk);
        // In MQTT a slash separates topic levels, so this account would move what follows it to
        // another level.
        session.login("a/b");
        QTRY_VERIFY_WITH_TIMEOUT(
            session.recorder.has(QStringLiteral("loginFailed:%1").arg(LOGIN_E_INVALID_ACCOUNT)), 5000);
        session.login("4004");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("loginSuccess:4004")), 5000);
        // The plus sign is a wildcard for one topic level, and the # further down for all the
        // remaining ones.
        session.join("room/+");
        QTRY_VERIFY_WITH_TIMEOUT(
            session.recorder.has(QStringLiteral("joinFailed:room/+,%1").arg(CHANNEL_E_INVALID_NAME)), 5000);
        const QByteArray peer("x#");
        session.sdk->sendInstantMessage(peer.constData(), 2, 0, "hi", 2, "m1", 2);
        QTRY_VERIFY_WITH_TIMEOUT(
            session.recorder.has(QStringLiteral("sendError:m1,%1").arg(MESSAGE_E_INVALID_TARGET)), 5000);
        // The name itself is fine. It is refused because this session has not joined that channel.
        session.sendChannel("elsewhere", "hi", "m2");
        QTRY_VERIFY_WITH_TIMEOUT(
            session.recorder.has(QStringLiteral("sendError:m2,%1").arg(MESSAGE_E_NOT_IN_CHANNEL)), 5000);
        session.login("4004");
        QTRY_VERIFY_WITH_TIMEOUT(
            session.recorder.has(QStringLiteral("loginFailed:%1").arg(LOGIN_E_ALREADY)), 5000);
    }

    void aLoginToNoServerFails()
    {
        MosquittoBroker gone;
        QString error;
        // Started and stopped again to get a well-formed address where this broker no longer
        // answers. A made-up address could be refused for its form instead.
        QVERIFY2(gone.start(&error), qPrintable(error));
        const QString uri = gone.uri();
        gone.stop();
        Session session(uri);
        session.login("4004");
        QTRY_VERIFY_WITH_TIMEOUT(
            session.recorder.has(QStringLiteral("loginFailed:%1").arg(LOGIN_E_NET)), 15000);
    }

    void aMemberThatVanishesIsReportedLeft()
    {
        Session session(m_broker.uri());
        session.login("4004");
        session.join("room-1");
        // The session must be in the channel before the peer comes, so that it sees the peer join.
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("joined:room-1")), 5000);
        ImPeer peer;
        QVERIFY2(
            startPeer(peer, QStringLiteral("5005"), QStringLiteral("room-1")), qPrintable(peer.errors()));
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("userJoined:5005")), 10000);
        // Killed, not asked to leave, so the report has to come about without the peer's help.
        // Waiting for userJoined first makes sure that the session knew this member.
        peer.kill();
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("userLeft:5005")), 10000);
    }

    void theLoginSurvivesABrokerRestart()
    {
        Session session(m_broker.uri());
        // Retries are at most one second apart, so the new connection comes well within the
        // timeout below.
        session.login("4004", 1, 5);
        session.join("room-2");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("joined:room-2")), 5000);
        QString error;
        QVERIFY2(m_broker.restart(&error), qPrintable(error));
        // "joined:room-2" is already recorded from the first join and would say nothing about a
        // second one. That is why the test goes on to send a message through the channel.
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("reconnected")), 15000);
        QVERIFY(session.recorder.has(QStringLiteral("reconnecting:1")));

        // The channel was joined again: a newcomer's message arrives.
        ImPeer peer;
        QVERIFY2(
            startPeer(peer, QStringLiteral("5005"), QStringLiteral("room-2")), qPrintable(peer.errors()));
        peer.send(ImPeer::command(QStringLiteral("sig.send"), {{"text", "after restart"}}));
        QTRY_VERIFY_WITH_TIMEOUT(
            session.recorder.has(QStringLiteral("channelMessage:5005,after restart")), 10000);
    }

    void aLoginEndsWhenEveryRetryFails()
    {
        // A broker of its own, as this one stays down.
        MosquittoBroker broker;
        broker.addUser(QStringLiteral("4004"), QStringLiteral("key"));
        QString error;
        QVERIFY2(broker.start(&error), qPrintable(error));
        Session session(broker.uri());
        // Two retries, one second apart at most: the login has to end after the second one fails.
        session.login("4004", 1, 2);
        session.join("room-3");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("joined:room-3")), 5000);
        // Proves that the connection really worked, so the logout below is due to the stopped
        // broker.
        session.sendChannel("room-3", "before", "m1");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("sendSuccess:m1")), 5000);
        broker.stop();
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("logout:%1").arg(LOGOUT_E_NET)), 20000);
        // Taken after the logout, when the retries are over, so the absence of a third one can be
        // checked. Attempts are counted from 1.
        const QStringList events = session.recorder.events();
        QVERIFY(events.contains(QStringLiteral("reconnecting:1")));
        QVERIFY(events.contains(QStringLiteral("reconnecting:2")));
        QVERIFY(!events.contains(QStringLiteral("reconnecting:3")));
        QVERIFY(!events.contains(QStringLiteral("reconnected")));
    }

    // Only an account itself may write its session topic: a login notice forged by anyone else is
    // dropped by the broker and does not end the login. On an open broker it would.
    void aForgedLoginNoticeIsRefusedByTheBroker_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("forger");
        QTest::addColumn<bool>("kicked");
        // In the first two rows the broker must refuse the notice. The open-broker row is the
        // counter-check: it shows that the same notice does end a login when it gets through, so
        // the other rows do not pass merely because the notice is malformed.
        QTest::newRow("another-account") << false << QStringLiteral("6006") << false;
        QTest::newRow("anonymous") << false << QString() << false;
        QTest::newRow("open-broker") << true << QStringLiteral("6006") << true;
    }

    void aForgedLoginNoticeIsRefusedByTheBroker()
    {
        QFETCH(bool, open);
        QFETCH(QString, forger);
        QFETCH(bool, kicked);
        MosquittoBroker broker;
        // Set before the start, like the users.
        broker.setOpen(open);
        broker.addUser(QStringLiteral("4004"), QStringLiteral("key"));
        broker.addUser(QStringLiteral("6006"), QStringLiteral("key"));
        QString error;
        QVERIFY2(broker.start(&error), qPrintable(error));
        Session session(broker.uri());
        session.login("4004");
        session.join("room-5");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("joined:room-5")), 5000);

        RawMqtt forging;
        // An empty forger stands for the row without an account and connects without a key.
        QVERIFY(forger.isEmpty() ? forging.connect(broker.uri(), QStringLiteral("forger"))
                                 : forging.connectAsMember(broker.uri(), forger, QStringLiteral("key")));
        const QString root = QStringLiteral("nvsig/%1").arg(QLatin1String(kAppId));
        // Names a session other than the victim's own, so it reads like a login of 4004 from
        // elsewhere. The call must succeed in the refused rows too: being acknowledged does not
        // mean that the notice was passed on.
        QVERIFY(forging.publish(
            root + QStringLiteral("/session/4004"), QStringLiteral("{\"op\":\"login\",\"session\":\"x\"}")));
        // The broker has taken the notice in (acknowledged it): a message published after it
        // reaches the session after the notice would have.
        forging.disconnect(); // the marker may be the same login
        RawMqtt marker;
        QVERIFY(marker.connectAsMember(broker.uri(), QStringLiteral("6006"), QStringLiteral("key")));
        // Sent by 6006 under its own name and on its own topic, so that it is delivered whether
        // the broker is open or not.
        QVERIFY(marker.publish(root + QStringLiteral("/channel/room-5/msg/6006"),
            QStringLiteral("{\"from\":\"6006\",\"msg\":\"marker\",\"session\":\"m1\",\"uid\":6006}")));
        // Waits for either event, since a session that was kicked may never get the marker.
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("channelMessage:6006,marker"))
                || session.recorder.has(QStringLiteral("logout:%1").arg(LOGOUT_E_KICKED)),
            5000);
        if (kicked) {
            QTRY_VERIFY_WITH_TIMEOUT(
                session.recorder.has(QStringLiteral("logout:%1").arg(LOGOUT_E_KICKED)), 5000);
        } else {
            // The marker was published after the notice. With the marker here, the missing logout
            // means that the notice was dropped, not that it is late.
            QVERIFY(session.recorder.has(QStringLiteral("channelMessage:6006,marker")));
            QVERIFY(!session.recorder.has(QStringLiteral("logout:%1").arg(LOGOUT_E_KICKED)));
        }
    }

    // A channel or peer message is bound to the account that published it: the broker lets an
    // account write only under its own name, and a "from" naming anybody else is dropped with a log
    // line. A marker from the genuine sender, sent after, bounds the wait.
    void aMessageUnderAnotherAccountsNameDoesNotArrive_data()
    {
        QTest::addColumn<QString>("topicSender");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("peer");
        QTest::addColumn<QString>("logged");
        // Published on the sender's own topic, which the broker allows, so the SDK has to notice
        // that "from" names 5005, and it logs that. In the rows with 5005 as topic the broker
        // already refuses the packet, nothing reaches the SDK and no log line is expected.
        QTest::newRow("channel-forged-from") << "6006"
                                             << "5005" << false << "is not its publisher 6006";
        QTest::newRow("channel-other-topic") << "5005"
                                             << "5005" << false << QString();
        QTest::newRow("peer-forged-from") << "6006"
                                          << "5005" << true << "is not its publisher 6006";
        QTest::newRow("peer-other-topic") << "5005"
                                          << "5005" << true << QString();
    }

    void aMessageUnderAnotherAccountsNameDoesNotArrive()
    {
        QFETCH(QString, topicSender);
        QFETCH(QString, from);
        QFETCH(bool, peer);
        QFETCH(QString, logged);
        MosquittoBroker broker;
        for (const char* uid : {"4004", "5005", "6006"})
            broker.addUser(QLatin1String(uid), QStringLiteral("key"));
        QString error;
        QVERIFY2(broker.start(&error), qPrintable(error));
        Session session(broker.uri());
        session.login("4004");
        session.join("room-9");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("joined:room-9")), 5000);
        RawMqtt account;
        // Connected as 6006 in all rows; what varies is the topic and the name inside the packet.
        QVERIFY(account.connectAsMember(broker.uri(), QStringLiteral("6006"), QStringLiteral("key")));
        const QString root = QStringLiteral("nvsig/%1/").arg(QLatin1String(kAppId));
        // The last topic level, added below, is the publishing account: channel/room-9/msg/5005
        // for a channel message, peer/4004/5005 for a message to 4004.
        const QString base
            = peer ? root + QStringLiteral("peer/4004/") : root + QStringLiteral("channel/room-9/msg/");
        QVERIFY(account.publish(base + topicSender, channelMessage(from, QStringLiteral("forged"))));
        QVERIFY(account.publish(
            base + QStringLiteral("6006"), channelMessage(QStringLiteral("6006"), QStringLiteral("marker"))));
        const QString arrived = peer ? QStringLiteral("peerMessage:") : QStringLiteral("channelMessage:");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(arrived + QStringLiteral("6006,marker")), 5000);
        // The one message is the marker. The forged one went out earlier on the same connection
        // and would have made it two.
        QCOMPARE(session.recorder.count(arrived), 1);
        // Rows dropped by the broker have no line to wait for.
        if (!logged.isEmpty()) {
            const auto wasLogged = [&session, &logged] {
                const QStringList events = session.recorder.events();
                // Looks for a part of the line, so the rest of its wording may change.
                return std::any_of(events.cbegin(), events.cend(), [&logged](const QString& event) {
                    return event.startsWith(QLatin1String("log:")) && event.contains(logged);
                });
            };
            QTRY_VERIFY_WITH_TIMEOUT(wasLogged(), 5000);
        }
    }

    // After a lost connection: at once, then 1 s, 2 s, 4 s ... never more than the interval given.
    void reconnectWaitsGrowFromOneSecondToTheCap_data()
    {
        // A cap of 30 s and attempt 8: doubling from 1 s at attempt 2 would give 64 s, so 30 s is
        // expected.
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("first-at-once") << 1 << 30 << 0;
        QTest::newRow("second") << 2 << 30 << 1000;
        QTest::newRow("third") << 3 << 30 << 2000;
        QTest::newRow("fourth") << 4 << 30 << 4000;
        QTest::newRow("capped") << 8 << 30 << 30000;
        // Doubling this often no longer fits in 32 bits, even counted in seconds, so the result
        // must be the cap and not an overflowed number.
        QTest::newRow("far-beyond") << 40 << 30 << 30000;
        // Attempt 5 would wait 8 s; the cap of 3 s wins.
        QTest::newRow("small-cap") << 5 << 3 << 3000;
        // Without a cap the wait is one second, not zero, so that retries do not follow each other
        // without a pause.
        QTest::newRow("no-cap-given") << 5 << 0 << 1000;
    }

    void reconnectWaitsGrowFromOneSecondToTheCap()
    {
        QFETCH(int, attempt);
        QFETCH(int, cap);
        QFETCH(int, waitMs);
        // Calls the calculation directly, so no broker is needed and no time passes.
        QCOMPARE(int(SignalClient::retryWait(attempt, cap).count()), waitMs);
    }

    // A flood of joins costs one "here" answer per short stretch, not one each; the member table
    // stays bounded and forgets members that leave; channel traffic still flows.
    void aFloodOfJoinsIsAnsweredOnceAndTheMemberTableStaysBounded()
    {
        m_broker.addUser(QStringLiteral("6006"), QStringLiteral("key"));
        QString error;
        // The restart makes the broker take in the user added above. It comes before the session,
        // which would otherwise lose its connection.
        QVERIFY2(m_broker.restart(&error), qPrintable(error));
        Session session(m_broker.uri());
        session.login("4004");
        session.join("room-6");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("joined:room-6")), 5000);
        // The size of the member table is not in the public interface, so the test reaches for the
        // implementing class.
        auto* client = dynamic_cast<SignalClient*>(session.sdk.get());
        QVERIFY(client);
        const QString root = QStringLiteral("nvsig/%1/channel/room-6/").arg(QLatin1String(kAppId));
        RawMqtt watcher;
        QVERIFY(watcher.connect(m_broker.uri(), QStringLiteral("watcher-flood")));
        // The plus sign covers the presence of any account, so the watcher gets the flood itself
        // as well as the answers to it.
        QVERIFY(watcher.subscribe(root + QStringLiteral("presence/+")));
        RawMqtt flooder;
        QVERIFY(flooder.connectAsMember(m_broker.uri(), QStringLiteral("6006"), QStringLiteral("key")));
        // 200 more than the table holds. Each join carries a new session, f0, f1 and so on, so one
        // account fills many places.
        const int joins = SignalClient::kMaxMembers + 200;
        for (int i = 0; i < joins; ++i)
            QVERIFY(flooder.publish(root + QStringLiteral("presence/6006"),
                presence(QStringLiteral("join"), QStringLiteral("6006"), QStringLiteral("f%1").arg(i))));
        // Sent on the same connection after the joins: once it arrives, the flood has been dealt
        // with and the counts below can be compared without waiting. It also shows that a full
        // table does not block messages.
        QVERIFY(flooder.publish(
            root + QStringLiteral("msg/6006"), channelMessage(QStringLiteral("6006"), "after")));
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("channelMessage:6006,after")), 10000);
        QCOMPARE(client->memberCount(), SignalClient::kMaxMembers);
        // Joins beyond the limit are neither stored nor reported.
        QCOMPARE(session.recorder.count(QStringLiteral("userJoined:6006")), SignalClient::kMaxMembers);
        // Wait past the answer's delay: every join of the flood shares a few answers.
        QTest::qWait(int(SignalClient::kHereDelay.count()) * 3);
        int answers = 0;
        // Picks the answers out of the flood, whose packets say "join" instead.
        for (const RawMqtt::Message& message : watcher.messages())
            answers += message.text.contains(QLatin1String("\"here\"")) ? 1 : 0;
        // How many answers there are depends on how long the flood takes, so a range is checked:
        // at least one, and far fewer than the joins.
        QVERIFY2(answers >= 1 && answers <= 20, qPrintable(QString::number(answers)));

        // Takes out f0 to f99, sessions that came before the table was full, so each leave must
        // free a place and be reported.
        for (int i = 0; i < 100; ++i)
            QVERIFY(flooder.publish(root + QStringLiteral("presence/6006"),
                presence(QStringLiteral("leave"), QStringLiteral("6006"), QStringLiteral("f%1").arg(i))));
        QTRY_COMPARE_WITH_TIMEOUT(client->memberCount(), SignalClient::kMaxMembers - 100, 10000);
        // The table changes on the network thread; its reports reach this thread a moment later.
        QTRY_COMPARE_WITH_TIMEOUT(session.recorder.count(QStringLiteral("userLeft:6006")), 100, 5000);
    }

    // A message above the limit is dropped before it is parsed, with one report naming its topic,
    // sender and size; later messages arrive.
    void aMessageAboveTheSizeLimitIsDropped()
    {
        Session session(m_broker.uri());
        // Set before the login, so the limit is in force for the first packet. It is well below
        // the 20000 characters sent later.
        session.sdk->setMaxReceivedBytes(8192);
        session.login("4004");
        session.join("room-7");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("joined:room-7")), 5000);
        RawMqtt sender;
        QVERIFY(sender.connectAsMember(
            m_broker.uri(), QStringLiteral("5005"), QLatin1String(ImPeer::kSignallingKey)));
        const QString topic = QStringLiteral("nvsig/%1/channel/room-7/msg/5005").arg(QLatin1String(kAppId));
        // The wrapping adds 54 bytes to the 20000 characters, so the report must say bytes:20054.
        const QString large = channelMessage(QStringLiteral("5005"), QString(20000, QLatin1Char('x')));
        QVERIFY(sender.publish(topic, large));
        // Goes out on the same topic after the large one. Its arrival ends the wait and shows that
        // the connection outlived the drop.
        QVERIFY(sender.publish(topic, channelMessage(QStringLiteral("5005"), QStringLiteral("small"))));
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("channelMessage:5005,small")), 5000);
        // The single message is the small one; no shortened form of the large one got through.
        QCOMPARE(session.recorder.count(QStringLiteral("channelMessage:")), 1);
        QCOMPARE(session.recorder.count(QStringLiteral("error:receive,%1").arg(MESSAGE_E_TOO_LONG)), 1);
        const QString report = session.recorder.errors().constLast();
        // The size is counted in UTF-8 bytes of the whole packet, not in characters of the text.
        QVERIFY2(report.contains(topic) && report.contains(QLatin1String("sender:5005"))
                && report.contains(QStringLiteral("bytes:%1").arg(large.toUtf8().size())),
            qPrintable(report));
    }

    // More messages than the window holds are sent at once: each is confirmed and arrives, once and
    // in order, at a member and on the wire, without the loop waiting for room; those that waited for
    // room went together, in fewer packets than messages.
    void aBurstBeyondTheWindowIsSentInOrder()
    {
        Session session(m_broker.uri());
        Session member(m_broker.uri());
        session.login("4004");
        member.login("4005");
        session.join("room-8");
        member.join("room-8");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("joined:room-8")), 5000);
        // Both must be in the channel before the burst, since the member would miss what was sent
        // earlier.
        QTRY_VERIFY_WITH_TIMEOUT(member.recorder.has(QStringLiteral("joined:room-8")), 5000);
        RawMqtt watcher;
        QVERIFY(watcher.connect(m_broker.uri(), QStringLiteral("watcher-burst")));
        const QString topic = QStringLiteral("nvsig/%1/channel/room-8/msg/4004").arg(QLatin1String(kAppId));
        QVERIFY(watcher.subscribe(topic));
        // Ten times the window, so that most messages have to wait for room.
        constexpr int kCount = SignalClient::kSendWindow * 10;
        // Text and id both carry the position, which makes a gap, a repeat or a swap visible in
        // the lists below.
        for (int i = 0; i < kCount; ++i)
            session.sendChannel("room-8", QByteArray::number(i), "m" + QByteArray::number(i));
        // First waits for the numbers to be right, then compares the order, so a burst that is
        // still under way is not taken for a wrong one.
        QTRY_COMPARE_WITH_TIMEOUT(session.recorder.count(QStringLiteral("sendSuccess:")), kCount, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(member.recorder.count(QStringLiteral("channelMessage:")), kCount, 10000);
        QStringList sent;
        QStringList arrived;
        for (int i = 0; i < kCount; ++i) {
            sent.append(QStringLiteral("m%1").arg(i));
            arrived.append(QStringLiteral("channelMessage:4004,%1").arg(i));
        }
        QStringList confirmed;
        for (const QString& event : session.recorder.events()) {
            // "sendSuccess:" has 12 characters, so "sendSuccess:m7" leaves "m7".
            if (event.startsWith(QLatin1String("sendSuccess:")))
                confirmed.append(event.mid(12));
        }
        QCOMPARE(confirmed, sent);
        QStringList received;
        for (const QString& event : member.recorder.events()) {
            if (event.startsWith(QLatin1String("channelMessage:")))
                received.append(event);
        }
        QCOMPARE(received, arrived);
        // On the wire: every packet under the sender's name, its texts in order.
        QStringList onWire;
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.messagesOn(topic).isEmpty(), 5000);
        // Called again until it returns true, so it rebuilds the list from all the packets each
        // time; adding to the old list would count texts twice.
        const auto wireDone = [&] {
            onWire.clear();
            for (const RawMqtt::Message& packet : watcher.messagesOn(topic)) {
                const QJsonObject object = QJsonDocument::fromJson(packet.text.toUtf8()).object();
                if (object.value(QLatin1String("from")).toString() != QLatin1String("4004"))
                    return false;
                // A packet carries one text under "msg" or several under "msgs". Both are read
                // into the same list, in the order of the packets.
                if (object.contains(QLatin1String("msg")))
                    onWire.append(object.value(QLatin1String("msg")).toString());
                for (const QJsonValue& text : object.value(QLatin1String("msgs")).toArray())
                    onWire.append(text.toString());
            }
            return onWire.size() == kCount;
        };
        QTRY_VERIFY_WITH_TIMEOUT(wireDone(), 5000);
        for (int i = 0; i < kCount; ++i)
            QCOMPARE(onWire.at(i), QString::number(i));
        // Fewer packets than messages means that at least one packet held several. How many were
        // put together depends on timing and is left open.
        QVERIFY2(watcher.messagesOn(topic).size() < kCount,
            qPrintable(QStringLiteral("%1 packets for %2 messages")
                           .arg(watcher.messagesOn(topic).size())
                           .arg(kCount)));
    }

    // A packet of several messages is read like as many packets; one whose list holds anything but
    // texts carries nothing.
    void aPacketOfSeveralMessagesArrivesAsEach()
    {
        Session session(m_broker.uri());
        session.login("4004");
        session.join("room-6");
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("joined:room-6")), 5000);
        RawMqtt sender;
        QVERIFY(sender.connectAsMember(
            m_broker.uri(), QStringLiteral("5005"), QLatin1String(ImPeer::kSignallingKey)));
        const QString topic = QStringLiteral("nvsig/%1/channel/room-6/msg/5005").arg(QLatin1String(kAppId));
        // The same fields as channelMessage(), but with a list under "msgs" in place of the single
        // "msg".
        const auto packet = [](const QJsonArray& texts) {
            QJsonObject object {{QStringLiteral("from"), QStringLiteral("5005")},
                {QStringLiteral("msgs"), texts}, {QStringLiteral("session"), QStringLiteral("s-5005")},
                {QStringLiteral("uid"), 5005}};
            return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        };
        // The 2 is a number, so the whole packet is dropped: "one" and "three" must not arrive
        // either.
        QVERIFY(sender.publish(topic, packet({QStringLiteral("one"), 2, QStringLiteral("three")})));
        QVERIFY(sender.publish(topic, packet({QStringLiteral("a"), QStringLiteral("b")})));
        // The ordinary form, sent last to mark the end; when it is in, the two packets before it
        // have been read.
        QVERIFY(sender.publish(topic, channelMessage(QStringLiteral("5005"), QStringLiteral("c"))));
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder.has(QStringLiteral("channelMessage:5005,c")), 5000);
        QStringList received;
        for (const QString& event : session.recorder.events()) {
            if (event.startsWith(QLatin1String("channelMessage:")))
                received.append(event);
        }
        // Compares the complete list, so a text from the refused packet, a repeat or a changed
        // order would each fail.
        QCOMPARE(received,
            QStringList({QStringLiteral("channelMessage:5005,a"), QStringLiteral("channelMessage:5005,b"),
                QStringLiteral("channelMessage:5005,c")}));
    }

    // Messages sent while the connection goes down are neither lost nor reported failed: those
    // the library no longer takes wait, with the unacknowledged ones, for the reconnect, and the
    // broker confirms every one once it is back. (One client in this process, as in a program:
    // the library's clients share process-wide state that two reconnecting at once would race on.)
    void messagesSentAsTheConnectionDropsGoOutAfterTheReconnect()
    {
        Session sender(m_broker.uri());
        // Up to 30 retries, so the login lasts until the broker is back; if it ended, the waiting
        // messages could not go out.
        sender.login("4004", 1, 30);
        sender.join("room-10");
        QTRY_VERIFY_WITH_TIMEOUT(sender.recorder.has(QStringLiteral("joined:room-10")), 5000);
        constexpr int kCount = 600;
        // 100 messages go out with the broker up, the other 500 during and after the stop.
        constexpr int kStopAt = 100;
        for (int i = 0; i < kCount; ++i) {
            if (i == kStopAt)
                m_broker.stop();
            sender.sendChannel("room-10", "d" + QByteArray::number(i), "d" + QByteArray::number(i));
            // Spreads the sending out, so that messages fall before, during and after the moment
            // the lost connection is noticed.
            QTest::qWait(1);
        }
        QString error;
        QVERIFY2(m_broker.restart(&error), qPrintable(error));
        const auto confirmed = [&] {
            // A set, so that a message confirmed twice cannot make up for one that was never
            // confirmed.
            QSet<QString> found;
            for (const QString& event : sender.recorder.events()) {
                if (event.startsWith(QLatin1String("sendSuccess:d")))
                    found.insert(event);
            }
            return found.size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(confirmed(), kCount, 30000);
        // Checked after all the confirmations are in: no message may have been reported as failed
        // on the way.
        QCOMPARE(sender.recorder.count(QStringLiteral("sendError:")), 0);
    }

    void stopEndsTheLoopWhileLoggedIn()
    {
        // Held by pointer so that the destructor can be run inside the test, after the loop has
        // ended.
        auto session = std::make_unique<Session>(m_broker.uri());
        session->login("4004");
        QTRY_VERIFY_WITH_TIMEOUT(session->recorder.has(QStringLiteral("loginSuccess:4004")), 5000);
        session->sdk->stop();
        // A limited wait, so a loop that does not stop is a failed check here instead of an
        // endless wait in the destructor.
        QVERIFY(session->loop->wait(5000));
        // The destructor calls stop() a second time and waits for a thread that has already
        // finished; both must return.
        session.reset();
    }
};

QTEST_GUILESS_MAIN(TestSignalSdk)
#include "test_signalsdk.moc"
