// The class page's logic without its window: the relogin back-off of both connections, the leave
// order, live events turned into tile states, the renewed channel keys, the lesson clock and the
// disconnect banner's two sources.

#include "biz/httpapi/entity/classinfoentity.h"
#include "biz/im/agora/agoraimsdk.h"
#include "live/kxany.h"
#include "live/zoliveutils.h"
#include "mgr/appcontext.h"
#include "mgr/singleton.h"
#include "session/classconnections.h"
#include "session/classkeyrenewal.h"
#include "session/classtileevents.h"
#include "session/reloginbackoff.h"
#include "support/memberlistbuilder.h"
#include "support/messagecapture.h"
#include "support/testlesson.h"
#include "utility/timeutil.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/classtimeprogress.h"
#include "widget/networkdisconnect.h"
#include "widget/student/widgetwhiteboardstudent.h"

#include <QDateTime>
#include <QLabel>
#include <QSignalSpy>
#include <QVariantMap>
#include <QtTest>
#include <memory>

namespace {

// A relogin timer that fires when the test says so.
class ManualTimer : public ReloginTimer
{
public:
    // No real time passes: the wait asked for is only noted, so a test can compare the whole
    // series of waits in milliseconds and decide itself when one runs out.
    void start(int ms) override
    {
        m_active = true;
        starts.append(ms);
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    // Fires when started, as the wait running out would.
    bool fire()
    {
        // The false result tells a test that no wait was running, either because none was started
        // or because it was stopped. The leaving test relies on this to show that its waits were
        // cancelled.
        if (!m_active)
            return false;
        // Cleared before the signal goes out, so a handler that starts the timer again at once
        // leaves it active. Clearing it afterwards would wipe out that new wait.
        m_active = false;
        emit signal_timeout();
        return true;
    }

    // Each wait started, oldest first. Stopping or firing removes nothing, so the size also tells
    // how often a relogin was scheduled.
    QVector<int> starts;

private:
    bool m_active = false;
};

// Records every call on the transports, in order.
class RecordingTransport : public ClassTransport
{
public:
    // The list stays the caller's and must outlive the transport, which appends to it through this
    // pointer on every recorded call.
    explicit RecordingTransport(QStringList* calls)
        : m_calls(calls)
    {
    }
    void imLogin(const QString& uid, const QString& key) override { add("imLogin " + uid + " " + key); }
    void imLogout() override { add("imLogout"); }
    void imJoinChannel(const QString& channel) override { add("imJoinChannel " + channel); }
    void imLeaveChannel() override { add("imLeaveChannel"); }
    void mqttLogin(const QString& classId, const QString& uid, const QString& password) override
    {
        add("mqttLogin " + classId + " " + uid + " " + password);
    }
    void mqttLogout() override { add("mqttLogout"); }
    void mqttJoinChannel(const QString& classId, const QString& uid) override
    {
        add("mqttJoinChannel " + classId + " " + uid);
    }
    void mqttLeaveChannel() override { add("mqttLeaveChannel"); }
    // The two state queries answer from the flags below and are not recorded. The login, join and
    // logout calls never change the flags, so a test has to set them to the situation it wants.
    bool mqttIsConnected() override { return connected; }
    bool mqttIsInChannel() override { return inChannel; }
    // A fixed session id, which turns up again in the expected call "mqttLogin 7101 1001
    // session-1".
    QString mqttPassword() override { return QStringLiteral("session-1"); }

    bool connected = false;
    bool inChannel = false;

private:
    void add(const QString& call) { m_calls->append(call); }
    QStringList* m_calls;
};

// Connections over a recording transport with manual timers.
struct Lesson
{
    // Declared ahead of the connections so that it is destroyed after them: members go in reverse
    // order, and the transport they own still points to this list.
    QStringList calls;
    // A view for setting the flags; the connections own the object, so it must not be used once
    // they are gone.
    RecordingTransport* transport = nullptr;
    QVector<ManualTimer*> timers; // the signalling one first, then MQTT
    std::unique_ptr<ClassConnections> connections;

    // The transport and the timer factory both keep pointers into this object (the call list and
    // this), so a Lesson has to stay where it was built and must not be moved.
    Lesson()
    {
        auto owned = std::make_unique<RecordingTransport>(&calls);
        transport = owned.get();
        connections = std::make_unique<ClassConnections>(std::move(owned), [this] {
            auto timer = std::make_unique<ManualTimer>();
            // The plain pointer is kept before ownership goes to the caller with the return. The
            // order of the factory's calls decides which timer is which, and the two accessors
            // below depend on it.
            timers.append(timer.get());
            return timer;
        });
    }
    ManualTimer* imTimer() const { return timers.at(0); }
    ManualTimer* mqttTimer() const { return timers.at(1); }
};

// Looks the expected wording up in the same text table as the program, so the checks hold in
// whichever language is current.
QString text(const char* key)
{
    return Translatelanguage::instance()->getText(QLatin1String(key));
}

// Fills the one shared member list with a teacher, the user (1001) and another student. Tests call
// it again because they change flags on that list: membersComingAndGoing, for one, needs 1003 out
// of the channel after an earlier test let it join.
void setMembers()
{
    MemberListBuilder()
        .teacher(QStringLiteral("2002"), QStringLiteral("Ms Lane"))
        .student(QStringLiteral("1001"), QStringLiteral("Ada"))
        .own()
        .student(QStringLiteral("1003"), QStringLiteral("Ben"))
        .fill();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows of its namesake. The member list and the lesson context are shared singletons,
// so each test sets up what it reads instead of trusting what the last one left.
class TestClassPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Expected texts come from the same table as the actual ones. If the table were not
        // loaded, both sides could be empty and the comparisons would pass without proving
        // anything.
        QVERIFY2(!text("classOver").isEmpty(), "the UI text table lies beside the test");
        setMembers();
    }

    // ---- back-off ----

    void backoffDoublesAndStartsOverAfterThreeMinutes()
    {
        QVector<int> waits;
        int delay = ReloginBackoff::kFirstDelayMs;
        // Each result is fed back in as the next input, and the first delay itself is not in the
        // list. After 128000 a doubling would give 256000 ms, which is over three minutes (180000
        // ms), so the series goes on with 2000.
        for (int i = 0; i < 10; ++i)
            waits.append(delay = ReloginBackoff::nextDelay(delay));
        QCOMPARE(waits, (QVector<int> {2000, 4000, 8000, 16000, 32000, 64000, 128000, 2000, 4000, 8000}));
    }

    // Eight failures in a row of each connection: the waits are logged, each attempt logs in again
    // (the signalling one with the lesson's key, MQTT with the session id), and a success does not
    // reset the wait.
    void eachConnectionReloginsWithItsOwnWait_data()
    {
        QTest::addColumn<bool>("signalling");
        QTest::newRow("signalling login failed") << true;
        QTest::newRow("mqtt connection lost") << false;
    }
    void eachConnectionReloginsWithItsOwnWait()
    {
        QFETCH(bool, signalling);
        Lesson lesson;
        // The signalling key is handed over separately from the lesson, while the MQTT password is
        // asked of the transport. The expected calls also fix the order: signalling first, then
        // MQTT.
        lesson.connections->login(testLesson("7101", "1001", false), "sig-A");
        QCOMPARE(lesson.calls, (QStringList {"imLogin 1001 sig-A", "mqttLogin 7101 1001 session-1"}));
        lesson.calls.clear();

        MessageCapture capture;
        ManualTimer* timer = signalling ? lesson.imTimer() : lesson.mqttTimer();
        ManualTimer* otherTimer = signalling ? lesson.mqttTimer() : lesson.imTimer();
        const QString logLine
            = signalling ? "relogin agora im %1 milliseconds later" : "relogin mqtt %1 milliseconds later";
        // One round is a reported failure, which starts the wait, and then the wait running out,
        // which logs in. Firing succeeds only if the report really started the timer.
        for (int i = 0; i < 8; ++i) {
            if (signalling)
                lesson.connections->onImLoginFailed(101);
            else
                lesson.connections->onMqttConnectionLost("socket closed");
            QVERIFY(timer->fire());
        }
        // The eighth wait is 2000 again because the one before it, 128000, was the longest step.
        // This is the wrap-around seen through the connections and not just through the
        // calculation.
        QCOMPARE(timer->starts, (QVector<int> {2000, 4000, 8000, 16000, 32000, 64000, 128000, 2000}));
        for (int wait : {2000, 4000, 8000, 16000, 32000, 64000, 128000})
            QVERIFY2(capture.contains(logLine.arg(wait)), qPrintable(logLine.arg(wait)));
        // The failures of one connection must not lengthen or start the wait of the other; the two
        // back-offs share nothing.
        QVERIFY(otherTimer->starts.isEmpty());
        const QString attempt = signalling ? "imLogin 1001 sig-A" : "mqttLogin 7101 1001 session-1";
        // Eight rounds give exactly eight identical logins. An extra logout, a join or a login of
        // the other connection in between would make the lists differ.
        QCOMPARE(lesson.calls, QVector<QString>(8, attempt).toList());

        // A success joins and leaves the wait where it was.
        if (signalling) {
            // A login success leads straight to joining the lesson's channel; nothing else has to
            // ask for the join.
            lesson.connections->onImLoginSuccess(1001, 3);
            QCOMPARE(lesson.calls.last(), QStringLiteral("imJoinChannel 7101"));
            // A drop is a different report from the failed logins above but takes its wait from
            // the same back-off. The MQTT branch does likewise with a login failure after its lost
            // connections.
            lesson.connections->onImDisconnected(3);
        } else {
            lesson.connections->onMqttLoginSuccess("1001");
            QCOMPARE(lesson.calls.last(), QStringLiteral("mqttJoinChannel 7101 1001"));
            lesson.connections->onMqttLoginFailure(5, "refused");
        }
        // The eighth failure waited 2000, so the next wait is 4000. Had the success reset the
        // back-off, this would be 2000 once more.
        QCOMPARE(timer->starts.last(), 4000);
    }

    // ---- leaving ----

    void leaveLogsOutInOrder_data()
    {
        QTest::addColumn<bool>("mqttConnected");
        QTest::addColumn<bool>("mqttInChannel");
        QTest::addColumn<QStringList>("calls");
        // In each row signalling is left and logged out before any MQTT call. Leaving the MQTT
        // topics depends on being in the lesson, and the MQTT logout on being connected.
        QTest::newRow("mqtt in the lesson")
            << true << true << QStringList {"imLeaveChannel", "imLogout", "mqttLeaveChannel", "mqttLogout"};
        QTest::newRow("mqtt connected, no topics")
            << true << false << QStringList {"imLeaveChannel", "imLogout", "mqttLogout"};
        QTest::newRow("mqtt neither connected nor in the lesson: no mqtt call")
            << false << false << QStringList {"imLeaveChannel", "imLogout"};
    }
    void leaveLogsOutInOrder()
    {
        QFETCH(bool, mqttConnected);
        QFETCH(bool, mqttInChannel);
        QFETCH(QStringList, calls);
        Lesson lesson;
        lesson.connections->login(testLesson("7101", "1001", false), "sig-A");
        lesson.calls.clear();
        // Set after the login, because logging in on the recording transport does not touch the
        // flags, and before leave(), which picks its MQTT calls by them.
        lesson.transport->connected = mqttConnected;
        lesson.transport->inChannel = mqttInChannel;
        lesson.connections->leave();
        QCOMPARE(lesson.calls, calls);
    }

    // Leaving stops both waiting relogins; a failure, drop or late login success that arrives after
    // the leave logs in or joins nothing.
    void noReloginAfterLeaving()
    {
        Lesson lesson;
        lesson.connections->login(testLesson("7101", "1001", false), "sig-A");
        lesson.connections->onImDisconnected(2);
        lesson.connections->onMqttConnectionLost("gone");
        // Both waits have to be running at this point; otherwise the checks after leave() would
        // hold even if leaving stopped nothing.
        QVERIFY(lesson.imTimer()->isActive() && lesson.mqttTimer()->isActive());

        lesson.connections->leave();
        QVERIFY(!lesson.imTimer()->isActive());
        QVERIFY(!lesson.mqttTimer()->isActive());
        lesson.calls.clear();

        // These late reports cover failures and drops, which would normally start a wait, and
        // successes, which would normally join. After leave() they must do neither, or the user
        // would end up back in a lesson already left.
        lesson.connections->onImLoginFailed(1);
        lesson.connections->onImDisconnected(1);
        lesson.connections->onMqttLoginFailure(3, "x");
        lesson.connections->onMqttConnectionLost("logout");
        lesson.connections->onImLoginSuccess(1001, 1);
        lesson.connections->onMqttLoginSuccess("1001");
        QVERIFY(!lesson.imTimer()->fire());
        QVERIFY(!lesson.mqttTimer()->fire());
        QCOMPARE(lesson.calls, QStringList());
        // The single start of each timer is the one from before leave(), so none of the late
        // reports scheduled another relogin.
        QCOMPARE(lesson.imTimer()->starts.size(), 1);
        QCOMPARE(lesson.mqttTimer()->starts.size(), 1);
    }

    // A relogin timer of the program that was waiting when the connections went away never fires.
    void waitingQtTimerDiesWithTheConnections()
    {
        QStringList calls;
        // Built without a timer factory, so the back-offs run on the program's own timers and not
        // on manual ones.
        auto connections = std::make_unique<ClassConnections>(std::make_unique<RecordingTransport>(&calls));
        connections->login(testLesson("7101", "1001", false), "sig-A");
        ReloginBackoff* backoff = connections->imBackoff();
        QVERIFY(backoff->delayMs() == ReloginBackoff::kFirstDelayMs);
        // Asking for a relogin only starts the signalling wait. The login follows when the wait
        // ends, which is why the count at the end of this test is still one.
        connections->relogin();
        QVERIFY(backoff->isWaiting());
        connections->leave();
        QVERIFY(!backoff->isWaiting());
        connections.reset();
        QTest::qWait(50);
        // The one login is from login() above; the relogin that was waiting added none.
        QCOMPARE(calls.filter("imLogin").size(), 1);
    }

    // An MQTT logout report means "ready to enter again" only while a re-entry is pending. The
    // test reports a logout before the request, after it and once more, and expects the ready
    // signal for the middle one alone.
    void reEnterWaitsForTheMqttLogout()
    {
        Lesson lesson;
        lesson.connections->login(testLesson("7101", "1001", false), "sig-A");
        // With both flags set there is an MQTT session to give up, so reEnter() has something to
        // wait for. Only MQTT is left here; no signalling call is expected.
        lesson.transport->connected = true;
        lesson.transport->inChannel = true;
        QSignalSpy ready(lesson.connections.get(), &ClassConnections::signal_reEnterReady);
        lesson.connections->onMqttLogoutSuccess("1001");
        QCOMPARE(ready.count(), 0);
        lesson.calls.clear();
        lesson.connections->reEnter();
        QCOMPARE(lesson.calls, (QStringList {"mqttLeaveChannel", "mqttLogout"}));
        QVERIFY(lesson.connections->isReEnterPending());
        lesson.connections->onMqttLogoutSuccess("1001");
        QCOMPARE(ready.count(), 1);
        QVERIFY(!lesson.connections->isReEnterPending());
        // The pending mark was cleared by the first answer, so a repeated logout report does not
        // announce a second re-entry.
        lesson.connections->onMqttLogoutSuccess("1001");
        QCOMPARE(ready.count(), 1);
    }

    // ---- renewed keys ----

    // The server's renewed keys replace the lesson's; the next signalling relogin uses the new key.
    // A reply that cannot be read keeps the old keys.
    void renewedKeyServesTheNextRelogin()
    {
        Lesson lesson;
        lesson.connections->login(testLesson("7101", "1001", false), "sig-A");
        // Filled with the old keys first, so that a failed read which blanks or half overwrites
        // them would show up below.
        AgoraInfo keys;
        keys.sig_key = "sig-A";
        keys.media_key = "media-A";

        MessageCapture capture;
        QVERIFY(!ClassKeyRenewal::readReply("{not json", keys));
        // Well-formed JSON with a success code is still refused when its data is an array instead
        // of an object. A caller therefore has to go by the return value and not by the error code
        // alone.
        QVERIFY(!ClassKeyRenewal::readReply(R"({"errorCode":200,"errorMsg":"","data":[]})", keys));
        QCOMPARE(keys.sig_key, QStringLiteral("sig-A"));
        QVERIFY(capture.contains("from json to AgoraInfo failed"));

        QVERIFY(ClassKeyRenewal::readReply(
            R"({"errorCode":200,"errorMsg":"","data":{"sig_key":"sig-B","media_key":"media-B",)"
            R"("record_key":"rec-B","expired_time":3600}})",
            keys));
        QCOMPARE(keys.media_key, QStringLiteral("media-B"));
        QCOMPARE(keys.record_key, QStringLiteral("rec-B"));
        QCOMPARE(keys.expired_time, 3600);
        // Reading a reply only fills the struct. The connections keep their own key, and without
        // this call the relogin below would still log in with sig-A.
        lesson.connections->setSigKey(keys.sig_key);

        lesson.calls.clear();
        lesson.connections->onImDisconnected(9);
        QVERIFY(lesson.imTimer()->fire());
        QCOMPARE(lesson.calls, QStringList {"imLogin 1001 sig-B"});
        // The capture has been running since before the replies were read, so it covers both the
        // parsing and the relogin. The new signalling and media keys must not appear in any logged
        // line.
        for (const QString& line : capture.messages())
            QVERIFY2(!line.contains("sig-B") && !line.contains("media-B"), qPrintable(line));
    }

    // ---- tiles ----

    void liveEventsBecomeTileStates()
    {
        setMembers();
        UserList* list = UserList::instance();
        // Set before the join so that the muted state in the outcome can only come from the member
        // list. A plain userJoined(), which gets no list, reports the camera as on.
        list->setIsMuteVideo("1003", true);

        QVariantMap join;
        join.insert("uid", "1003");
        ClassLiveOutcome outcome = ClassTileEvents::onLiveEvent("ZOLIVE_JOIN_SUCCESS", join, *list);
        QCOMPARE(outcome.action, ClassLiveOutcome::Tile);
        QCOMPARE(outcome.tile.uid, QStringLiteral("1003"));
        // The handler changes the list as well as returning the tile state, so later decisions
        // that ask whether the member is in the channel see the join.
        QVERIFY(list->getIsInChannel("1003"));
        QCOMPARE(outcome.tile.inChannel, std::optional<bool>(true));
        QCOMPARE(outcome.tile.videoMuted, std::optional<bool>(true)); // the member's own camera flag
        // A tile field that is set to an empty text clears the alert, while a field without a
        // value leaves the tile as it is. Comparing whole optionals keeps the two cases apart.
        QCOMPARE(outcome.tile.alertText, std::optional<QString>(QString()));
        QVERIFY(outcome.tile.refreshToolButtons);

        QVariantMap volume;
        volume.insert("uid", "2002");
        volume.insert("volume", 180);
        outcome = ClassTileEvents::onLiveEvent("ZOLIVE_VOLUME_CHANGE", volume, *list);
        QCOMPARE(outcome.tile.uid, QStringLiteral("2002"));
        QCOMPARE(outcome.tile.volumeLevel, std::optional<int>(180));
        // A volume report must carry nothing about camera or alert, or every change in loudness
        // would overwrite what the tile is showing.
        QVERIFY(!outcome.tile.videoMuted && !outcome.tile.alertText);

        outcome = ClassTileEvents::onLiveEvent("ZOLIVE_JOIN_FAIL", ZoLiveError {433, "wrong pin"}, *list);
        QCOMPARE(outcome.action, ClassLiveOutcome::JoinFailed);
        QCOMPARE(outcome.error.code, 433);
        QCOMPARE(ClassTileEvents::onLiveEvent("AGORA_REQUEST_CHANNEL_KEY", KxAny(), *list).action,
            ClassLiveOutcome::RenewKey);
        outcome = ClassTileEvents::onLiveEvent("ZOLIVE_NETWORK_QUALITY", 3, *list);
        QCOMPARE(outcome.action, ClassLiveOutcome::NetworkQuality);
        QCOMPARE(outcome.quality, 3);
        QCOMPARE(ClassTileEvents::onLiveEvent("AGORA_DEVICE_CHANGE", KxAny(), *list).action,
            ClassLiveOutcome::Nothing);

        // A payload of the wrong kind changes nothing.
        MessageCapture capture;
        // A join needs a map with the uid. A bare string is refused even though it names a real
        // member, and the list is not changed for that member either.
        QCOMPARE(ClassTileEvents::onLiveEvent("ZOLIVE_JOIN_SUCCESS", QString("1001"), *list).action,
            ClassLiveOutcome::Nothing);
        QVERIFY(!list->getIsInChannel("1001"));
        // The text "3" is not converted to the number 3; the payload's type has to match exactly.
        QCOMPARE(ClassTileEvents::onLiveEvent("ZOLIVE_NETWORK_QUALITY", QString("3"), *list).action,
            ClassLiveOutcome::Nothing);
        QVERIFY(capture.contains("payload of another kind"));
    }

    // Only the user's own tile without a camera says why it stays black, and only where its alert
    // would be empty.
    void ownTileWithoutACameraSaysWhy_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("ownUid");
        QTest::addColumn<bool>("hasCamera");
        QTest::addColumn<QString>("shown"); // a UI text key, or the text itself when no key
        QTest::newRow("own, no camera") << "1001" << QString() << "1001" << false << "notpluggedcameradevice";
        QTest::newRow("own, a camera") << "1001" << QString() << "1001" << true << QString();
        QTest::newRow("own, no camera, an alert") << "1001"
                                                  << "left"
                                                  << "1001" << false << "left";
        QTest::newRow("another member, no camera") << "1003" << QString() << "1001" << false << QString();
        // Without a lesson both ids are empty and therefore equal. That match must not count as
        // the user's own tile, so no camera text is expected.
        QTest::newRow("no lesson") << QString() << QString() << QString() << false << QString();
    }
    void ownTileWithoutACameraSaysWhy()
    {
        QFETCH(QString, uid);
        QFETCH(QString, alert);
        QFETCH(QString, ownUid);
        QFETCH(bool, hasCamera);
        QFETCH(QString, shown);
        // Text lookups stay out of the row table: only the camera key is translated here, and
        // other values such as "left" are compared as they stand.
        const QString expected
            = shown == QLatin1String("notpluggedcameradevice") ? text("notpluggedcameradevice") : shown;
        QVERIFY(!text("notpluggedcameradevice").isEmpty());
        QCOMPARE(ClassTileEvents::alertFor(uid, alert, ownUid, hasCamera), expected);
    }

    void membersComingAndGoing()
    {
        setMembers();
        UserList* list = UserList::instance();
        // Works from the uid alone and writes nothing to the member list, so 1003 still counts as
        // absent in the camera checks further down.
        TileUpdate tile = ClassTileEvents::userJoined("1003");
        QCOMPARE(tile.inChannel, std::optional<bool>(true));
        QCOMPARE(tile.videoMuted, std::optional<bool>(false));
        QCOMPARE(tile.alertText, std::optional<QString>(QString()));

        tile = ClassTileEvents::userLeft("1003", "Ben");
        QCOMPARE(tile.inChannel, std::optional<bool>(false));
        // A member who left is treated as having no picture, so the last frame does not stay on
        // the tile, and the alert names who is gone.
        QCOMPARE(tile.videoMuted, std::optional<bool>(true));
        QCOMPARE(*tile.alertText, "Ben" + text("alreadyleftclassroom"));
        QVERIFY(tile.leaveBigVideo);

        // The camera-off alert only while the member is in the channel.
        tile = ClassTileEvents::videoMuteChanged("1003", true, *list);
        QCOMPARE(tile.videoMuted, std::optional<bool>(true));
        // The muted state is passed on although 1003 is not in the channel, but the alert is left
        // alone: "camera off" must not replace the text that says the member is away.
        QVERIFY(!tile.alertText);
        list->setIsInChannel("1003", true);
        tile = ClassTileEvents::videoMuteChanged("1003", true, *list);
        QCOMPARE(*tile.alertText, text("cameraNotOpen"));
        tile = ClassTileEvents::videoMuteChanged("1003", false, *list);
        QCOMPARE(tile.videoMuted, std::optional<bool>(false));
        // Switching the camera on sets an empty alert instead of leaving it out, which removes the
        // camera-off text shown a moment before.
        QCOMPARE(tile.alertText, std::optional<QString>(QString()));
    }

    void pageShownMarksWhoIsThere_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("inChannel");
        QTest::addColumn<bool>("cameraOff");
        // Whether the tile shows a picture; the check below compares its opposite with the muted
        // state.
        QTest::addColumn<bool>("rendered");
        QTest::addColumn<QString>("alertKey");
        QTest::newRow("absent member, camera flag ignored")
            << "1003" << false << false << false << "notcomingyet";
        QTest::newRow("absent member with camera off") << "1003" << false << true << false << "notcomingyet";
        QTest::newRow("present member") << "1003" << true << false << true << "";
        QTest::newRow("present member, camera off") << "2002" << true << true << false << "cameraNotOpen";
        // The user's own tile does not wait for the channel: it shows the camera picture at once
        // and gets no "not coming yet" text.
        QTest::newRow("the user, not yet in the channel") << "1001" << false << false << true << "";
    }
    void pageShownMarksWhoIsThere()
    {
        QFETCH(QString, uid);
        QFETCH(bool, inChannel);
        QFETCH(bool, cameraOff);
        QFETCH(bool, rendered);
        QFETCH(QString, alertKey);
        // Refilled for each row, so flags set by an earlier row do not leak into this one.
        setMembers();
        UserList* list = UserList::instance();
        list->setIsInChannel(uid, inChannel);
        list->setIsMuteVideo(uid, cameraOff);
        const TileUpdate tile = ClassTileEvents::enterMode(uid, "1001", *list);
        QCOMPARE(tile.videoMuted, std::optional<bool>(!rendered));
        QCOMPARE(*tile.alertText, alertKey.isEmpty() ? QString() : text(qPrintable(alertKey)));
        // The camera button follows the member's flag even when the alert does not: the absent
        // member with the camera off shows "notcomingyet" and still has the button checked.
        QCOMPARE(tile.cameraButtonChecked, std::optional<bool>(cameraOff));
    }

    // ---- the lesson clock ----

    void lessonClock_data()
    {
        QTest::addColumn<qint64>("nowSecs"); // the client's clock
        // Added to the client's clock to get the server's; the other times in the row are in
        // seconds.
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("args");

        // Has to stay equal to the begin time in lessonClock(), which is not passed through the
        // rows.
        const qint64 begin = 1700000000; // the rows' begin time
        const QString local = QDateTime::fromSecsSinceEpoch(begin).toString("hh:mm:ss");
        // Adding eight hours and then formatting as UTC gives the UTC+8 wall time on any machine:
        // 1700000000 is 22:13:20 in UTC, so this reads 06:13:20. The local text above depends on
        // the machine's zone and is therefore computed too.
        const QString utc8 = QDateTime::fromSecsSinceEpoch(begin + 8 * 3600, Qt::UTC).toString("hh:mm:ss");
        QTest::newRow("a second before, student: local time")
            << begin - 1 << qint64(0) << qint64(1500) << 1 << "classStart" << QStringList {local};
        QTest::newRow("a second before, teacher: UTC+8")
            << begin - 1 << qint64(0) << qint64(1500) << 0 << "classStart" << QStringList {utc8};
        QTest::newRow("before, another role: no time")
            << begin - 1 << qint64(0) << qint64(1500) << 5 << "classStart" << QStringList {""};
        QTest::newRow("at the begin")
            << begin << qint64(0) << qint64(1500) << 1 << "classTime" << QStringList {"00", "00", "00"};
        QTest::newRow("25 min 7 s in")
            << begin + 1507 << qint64(0) << qint64(1500) << 1 << "classOver" << QStringList {};
        QTest::newRow("25 min 7 s in a longer lesson") << begin + 1507 << qint64(0) << qint64(3600) << 1
                                                       << "classTime" << QStringList {"00", "25", "07"};
        // The end is inclusive: with a duration of 1500, second 1500 still shows the running time
        // 00:25:00 and second 1501 is over.
        QTest::newRow("the last second") << begin + 1500 << qint64(0) << qint64(1500) << 1 << "classTime"
                                         << QStringList {"00", "25", "00"};
        QTest::newRow("a second after")
            << begin + 1501 << qint64(0) << qint64(1500) << 1 << "classOver" << QStringList {};
        // 4500 s is 75 full minutes. The expected text lets the minutes run past 59 and keeps the
        // hours at 00.
        QTest::newRow("75 minutes are not hours") << begin + 4500 << qint64(0) << qint64(5400) << 1
                                                  << "classTime" << QStringList {"00", "75", "00"};
        // By the client's clock the lesson begins right now, which alone would show 00:00:00. The
        // negative offset puts the server's time before the begin, so the start time is shown
        // instead.
        QTest::newRow("server 1999 ms behind counts 1 s")
            << begin << qint64(-1999) << qint64(1500) << 1 << "classStart" << QStringList {local};
        // Five seconds early by the client's clock, but the server is 7000 ms ahead: -5 + 7 makes
        // two seconds into the lesson.
        QTest::newRow("server ahead") << begin - 5 << qint64(7000) << qint64(1500) << 1 << "classTime"
                                      << QStringList {"00", "00", "02"};
        QTest::newRow("a lesson of no length, a second in")
            << begin + 1 << qint64(0) << qint64(0) << 1 << "classOver" << QStringList {};
    }
    void lessonClock()
    {
        QFETCH(qint64, nowSecs);
        QFETCH(qint64, offsetMs);
        QFETCH(qint64, duration);
        QFETCH(int, role);
        QFETCH(QString, key);
        QFETCH(QStringList, args);
        const qint64 begin = 1700000000;
        QString expected = text(qPrintable(key));
        // Builds the markers %1, %2 and so on from the index and fills them in order. A text
        // without arguments, such as classOver, passes through unchanged.
        for (int i = 0; i < args.size(); ++i)
            expected.replace(QStringLiteral("%%1").arg(i + 1), args.at(i));
        QCOMPARE(ClassTimeProgress::progressText(nowSecs, offsetMs, begin, duration, role), expected);
    }

    // The clock on screen ticks with the lesson context.
    void lessonClockTicks()
    {
        AppContext* context = Singleton<AppContext>::instance();
        // 65 seconds in reads as 00:01:05. The check for ":01:0" below accepts up to 00:01:09, so
        // a slow start of the test does not fail it.
        context->setClassBeginTime(static_cast<int>(TimeUtil::currentSecs() - 65));
        context->setClassDuration(1500);
        context->setTimeOffset(0);
        ClassTimeProgress clock;
        // Compares only the wording before the first placeholder, since the digits depend on when
        // the test runs.
        QVERIFY2(clock.text().startsWith(text("classTime").section('%', 0, 0)), qPrintable(clock.text()));
        QVERIFY(clock.text().contains(":01:0"));
        const QString first = clock.text();
        QTRY_VERIFY_WITH_TIMEOUT(clock.text() != first, 3000);
        context->clearClassInfo();
        // The duration is set to zero in its own step. The running clock has to notice the changed
        // context by itself, with no call from the test.
        context->setClassDuration(0);
        QTRY_COMPARE_WITH_TIMEOUT(clock.text(), text("classOver"), 3000);
    }

    // A clock made before its lesson was known says the lesson's time as soon as it is shown.
    void lessonClockIsRightWhenShown()
    {
        AppContext* context = Singleton<AppContext>::instance();
        // The context is shared, so whatever an earlier test left is dropped before the clock is
        // made; the first text checked depends on it.
        context->clearClassInfo();
        context->setClassDuration(0);
        QWidget window;
        auto* clock = new ClassTimeProgress(&window);
        QCOMPARE(clock->text(), text("classOver"));
        context->setClassBeginTime(static_cast<int>(TimeUtil::currentSecs() - 65));
        context->setClassDuration(1500);
        context->setTimeOffset(0);
        // The text is checked directly after this call, without running the event loop. The clock
        // has to refresh while it is being shown and not at its next tick.
        window.show();
        QVERIFY2(clock->text().contains(":01:0"), qPrintable(clock->text()));
        context->clearClassInfo();
        context->setClassDuration(0);
    }

    // On the board the clock has a narrow place before the page counter (the form's width): the
    // start time of a lesson that begins later is said in full in either language, made smaller
    // where needed (not below 9 points), and it ends inside the clock.
    void lessonClockFitsItsPlaceOnTheBoard_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("english") << int(Translatelanguage::English);
        QTest::newRow("chinese") << int(Translatelanguage::Chinese);
    }
    void lessonClockFitsItsPlaceOnTheBoard()
    {
        QFETCH(int, language);
        QWidget page;
        page.resize(1024, 600);
        auto* board = new WidgetWhiteBoardStudent(&page);
        board->resize(page.size());
        auto* clock = board->findChild<ClassTimeProgress*>();
        QVERIFY(clock);
        auto* label = clock->findChild<QLabel*>(QStringLiteral("labelBeforClass"));
        QVERIFY(label);
        // The limit comes from the widget as the board's form sets it up, so the fitting is tested
        // against the real place and not a copied number.
        const int place = clock->maximumWidth();
        QVERIFY2(place < 300, "the clock's place on the board is narrow");

        // Takes the wording in the row's language, not the current one, so both translations are
        // measured in any build. The time stands in for a real start time of the same eight
        // characters.
        const QString full = Translatelanguage::instance()
                                 ->getText(QStringLiteral("classStart"), language)
                                 .arg(QStringLiteral("18:00:00"));
        const QFont fitted = ClassTimeProgress::fittingFont(label->font(), full, place);
        QVERIFY2(QFontMetrics(fitted).horizontalAdvance(full) <= place,
            qPrintable(QStringLiteral("%1 px at %2 pt in %3 px")
                           .arg(QFontMetrics(fitted).horizontalAdvance(full))
                           .arg(fitted.pointSize())
                           .arg(place)));
        // Fitting may only shrink: the size stays between 9 points and the label's own size, so a
        // short text is not blown up to fill the place.
        QVERIFY(fitted.pointSize() >= 9 && fitted.pointSize() <= label->font().pointSize());

        // The build's own text on the shown board, for a lesson that begins in 40 minutes.
        AppContext* context = Singleton<AppContext>::instance();
        // 2400 seconds ahead, so the clock shows the start time, the longer wording that is hard
        // to fit.
        context->setClassBeginTime(static_cast<int>(TimeUtil::currentSecs() + 40 * 60));
        context->setClassDuration(45 * 60);
        context->setTimeOffset(0);
        page.show();
        // Label and clock sizes are measured below, and they are only settled once the window is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The context changed after the clock was made, so the text is refreshed by hand here
        // instead of waiting for a tick.
        clock->slot_updateTime();
        QVERIFY(clock->text().startsWith(text("classStart").section('%', 0, 0)));
        QCOMPARE(label->text(), clock->text());
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
            qPrintable(QStringLiteral("%1 px in %2 px")
                           .arg(label->fontMetrics().horizontalAdvance(label->text()))
                           .arg(label->contentsRect().width())));
        // right() is the last pixel inside the label, so it must be smaller than the clock's width
        // for the label to end within it.
        QVERIFY(label->geometry().right() < clock->width());
        context->clearClassInfo();
        context->setClassDuration(0);
    }

    // ---- the disconnect banner ----

    // Either source shows or hides the banner; the latest report decides; a live report whose
    // payload is not a bool changes nothing.
    void bannerFollowsEitherSource()
    {
        QWidget page;
        // A child of a hidden window never counts as visible, so the page has to be shown for
        // isVisible() to reflect the banner's own state.
        page.show();
        auto* banner = new NetworkDisconnect(&page);
        banner->hide();
        AgoraIMSdk* signalling = Singleton<AgoraIMSdk>::instance();
        ZoLiveUtils* live = ZoLiveUtils::instance();

        emit signalling->signal_networkStatusChanged(false);
        // Reports from signalling are given time in the event loop before they are checked. Live
        // reports are checked right after dispatchEvent(), so they have to take effect before it
        // returns.
        QTRY_VERIFY(banner->isVisible());
        live->dispatchEvent(ZoLiveEvent::NetworkStatus, true);
        // Signalling has not said that it is back, yet the banner goes away: the two sources are
        // not combined, and the newer report wins.
        QVERIFY(!banner->isVisible());
        live->dispatchEvent(ZoLiveEvent::NetworkStatus, true);
        emit signalling->signal_networkStatusChanged(true);
        // Lets a late signalling report arrive before checking that nothing changed; checking at
        // once could pass merely because the report was still on its way.
        QTest::qWait(20);
        QVERIFY(!banner->isVisible());

        live->dispatchEvent(ZoLiveEvent::NetworkStatus, false);
        QVERIFY(banner->isVisible());
        emit signalling->signal_networkStatusChanged(false);
        QTest::qWait(20);
        QVERIFY(banner->isVisible());
        live->dispatchEvent(ZoLiveEvent::NetworkStatus, QString("connected"));
        QVERIFY(banner->isVisible());
        emit signalling->signal_networkStatusChanged(true);
        QTRY_VERIFY(!banner->isVisible());

        // A banner that is gone leaves no handle behind.
        const int handles = live->handleCount(ZoLiveEvent::NetworkStatus);
        // Deleting a child also takes it off its parent, so the page does not delete it a second
        // time at the end of the test.
        delete banner;
        QCOMPARE(live->handleCount(ZoLiveEvent::NetworkStatus), handles - 1);
        // Reports once more after the deletion: a handler still registered for the banner would
        // now be called on a destroyed object.
        live->dispatchEvent(ZoLiveEvent::NetworkStatus, false);
    }
};

// Supplies main() with the application object that the widgets in these tests need before they can
// be created.
QTEST_MAIN(TestClassPage)
#include "test_classpage.moc"
