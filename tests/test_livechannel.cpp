// The lesson's media channel between separate member processes through a private Janus server:
// joins and leaves, pictures and sound, camera mute, the local mix, stream messages, a wrong media
// key, the same uid joining twice, and losing the server.

#include "live/mediachannel.h"
#include "live/zoliveerror.h"
#include "live/zoliveutils.h"
#include "support/channelmember.h"
#include "support/janusserver.h"

#include <QElapsedTimer>
#include <QtTest>
#include <memory>

namespace {

const QString kAnyKey = QStringLiteral("media-key-7f3a");
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// How long the first picture at a new size may take (see twoMembersSeeHearAndLeave).
constexpr int kFormatChangeWaitMs = kSanitized ? 40000 : 10000;
constexpr int kToneLevel = 100; // a 0.5 sine at the default 25 % gain is about 165; silence is 0

bool isUid(const QJsonValue& payload, const QString& uid)
{
    return payload.toString() == uid;
}

// Logs a member's media steps, to show where its pictures stopped (a line that comes again
// right away is counted, not repeated).
void logMediaSteps(ChannelMember& member, const QString& uid)
{
    const QStringList lines = member.errors().split(QLatin1Char('\n'));
    QString previous;
    int repeats = 0;
    const auto flush = [&] {
        if (repeats > 0)
            qInfo().noquote() << uid << "(the line above" << repeats << "times more)";
        repeats = 0;
    };
    for (const QString& line : lines) {
        if (!line.contains(QLatin1String("live:")))
            continue;
        if (line == previous) {
            ++repeats;
            continue;
        }
        flush();
        previous = line;
        qInfo().noquote() << uid << line.left(300);
    }
    flush();
}

} // namespace

class TestLiveChannel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void twoMembersSeeHearAndLeave();
    void threeMembersMuteAndMessage();
    void crashedMemberLeavesWithinSeconds();
    void engineOutputsGetTheDecodedMedia();
    void wrongMediaKeyFailsTheJoin();
    void mediaKeyIsAskedForBeforeItEnds();
    void sameUidElsewhereNeverPushesTheFirstOut();
    void joinWithoutServerFails();
    void engineMembersMeetThroughTheServer();
    void aMessageWaitsForAMemberStillComing();
    void losingTheServerIsReportedAndRecovered();

private:
    std::unique_ptr<ChannelMember> member(const QString& room, const QString& uid, bool tone = false);
    bool joined(ChannelMember& member, const QString& uid);

    std::unique_ptr<JanusServer> m_server;
};

void TestLiveChannel::initTestCase()
{
    const QString reason = JanusServer::unavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    m_server = std::make_unique<JanusServer>();
    for (const char* room : {"two", "three", "crash", "outputs", "key", "twice", "engine", "waiting", "loss"})
        m_server->addRoom(QLatin1String(room));
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

void TestLiveChannel::cleanupTestCase()
{
    m_server.reset();
}

std::unique_ptr<ChannelMember> TestLiveChannel::member(const QString& room, const QString& uid, bool tone)
{
    auto started = std::make_unique<ChannelMember>();
    if (!started->start(*m_server))
        return nullptr;
    started->join(room, m_server->admit(room, uid), uid, tone);
    return started;
}

bool TestLiveChannel::joined(ChannelMember& member, const QString& uid)
{
    const ChannelMember::Event event = member.waitForLive(QStringLiteral("ZOLIVE_JOIN_SUCCESS"), 20000,
        [&](const QJsonValue& payload) { return payload.toObject().value("uid").toString() == uid; });
    // Every live event reaches its handler on the main thread.
    return !event.name.isEmpty() && event.args.at(2).toBool();
}

void TestLiveChannel::twoMembersSeeHearAndLeave()
{
    auto a = member("two", "2001", true);
    auto b = member("two", "2002");
    QVERIFY(a && b);
    QVERIFY2(joined(*a, "2001"), qPrintable(a->errors()));
    QVERIFY2(joined(*b, "2002"), qPrintable(b->errors()));
    a->send("watch", {{"uid", "2002"}});
    b->send("watch", {{"uid", "2001"}});

    QVERIFY(!a->waitForLive("ZOLIVE_USER_JOIN", 15000, [](const QJsonValue& p) {
                  return isUid(p, "2002");
              }).name.isEmpty());
    QVERIFY(!b->waitForLive("ZOLIVE_USER_JOIN", 15000, [](const QJsonValue& p) {
                  return isUid(p, "2001");
              }).name.isEmpty());
    QVERIFY2(a->waitForFrames("2002", 10), qPrintable(a->errors()));
    QVERIFY2(b->waitForFrames("2001", 10), qPrintable(b->errors()));

    // B hears A's tone and sees A speaking.
    QVERIFY(!b->waitForLive("ZOLIVE_VOLUME_CHANGE", 10000, [](const QJsonValue& p) {
                  return p.toObject().value("uid").toString() == "2001"
                      && p.toObject().value("volume").toInt() > 100;
              }).name.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(b->heardLevel() > kToneLevel, 10000);
    QCOMPARE(a->heardLevel(), 0);

    // A new video profile: B's view gets the new picture size. The encoder starts again at the new
    // size and the first picture of it waits for a key frame; under AddressSanitizer encoding and
    // decoding run several times slower, so the wait is longer there (and says so).
    QElapsedTimer resized;
    resized.start();
    a->send("format", {{"width", 160}, {"height", 120}, {"fps", 15}, {"kbps", 150}});
    const bool newSizeSeen = !b->waitFor("frames", kFormatChangeWaitMs, [](const ChannelMember::Event& e) {
                                   return e.args.at(0).toString() == "2001" && e.args.at(2).toInt() == 160
                                       && e.args.at(3).toInt() == 120;
                               }).name.isEmpty();
    qInfo("the new picture size arrived after %lld ms (wait bounded at %d ms%s)", resized.elapsed(),
        kFormatChangeWaitMs, kSanitized ? ", longer under AddressSanitizer" : "");
    QVERIFY(newSizeSeen);

    a->send("leave");
    QVERIFY(!b->waitForLive("ZOLIVE_USER_LEAVE", 15000, [](const QJsonValue& p) {
                  return isUid(p, "2001");
              }).name.isEmpty());
    QCOMPARE(a->liveEvents("ZOLIVE_USER_JOIN").size(), 1);
    QCOMPARE(b->liveEvents("ZOLIVE_USER_JOIN").size(), 1);
    QCOMPARE(b->liveEvents("ZOLIVE_USER_LEAVE").size(), 1);
}

void TestLiveChannel::threeMembersMuteAndMessage()
{
    auto a = member("three", "3001");
    auto b = member("three", "3002", true);
    auto c = member("three", "3003");
    QVERIFY(a && b && c);
    const QList<std::pair<ChannelMember*, QString>> all {
        {a.get(), "3001"}, {b.get(), "3002"}, {c.get(), "3003"}};
    for (const auto& [who, uid] : all) {
        QVERIFY2(joined(*who, uid), qPrintable(who->errors()));
        for (const auto& [other, otherUid] : all) {
            if (other != who)
                who->send("watch", {{"uid", otherUid}});
        }
    }
    for (const auto& [who, uid] : all) {
        for (const auto& [other, otherUid] : all) {
            if (other == who)
                continue;
            const bool seen = who->waitForFrames(otherUid, 5);
            if (!seen) {
                logMediaSteps(*who, uid);
                logMediaSteps(*other, otherUid);
            }
            QVERIFY2(seen, qPrintable(uid + " sees no pictures of " + otherUid));
        }
        // Each of the others joined once (their pictures came after their joins).
        QCOMPARE(who->liveEvents("ZOLIVE_USER_JOIN").size(), 2);
    }

    // B turns its camera off: A and C are told, and B's pictures stop.
    b->send("muteLocalVideo", {{"mute", true}});
    for (ChannelMember* viewer : {a.get(), c.get()}) {
        QVERIFY(!viewer
                     ->waitForLive("ZOLIVE_USER_CAMERA_MUTE", 10000,
                         [](const QJsonValue& p) {
                             return p.toObject().value("uid").toString() == "3002"
                                 && p.toObject().value("mute").toBool();
                         })
                     .name.isEmpty());
    }
    const qint64 atMute = a->framesFrom("3002");
    QTest::qWait(1500);
    QVERIFY2(a->framesFrom("3002") <= atMute + 3,
        qPrintable(QString("pictures kept coming: %1 -> %2").arg(atMute).arg(a->framesFrom("3002"))));
    QVERIFY(a->framesFrom("3003") > 0);
    b->send("muteLocalVideo", {{"mute", false}});
    QVERIFY(!a->waitForLive("ZOLIVE_USER_CAMERA_MUTE", 10000, [](const QJsonValue& p) {
                  return p.toObject().value("uid").toString() == "3002"
                      && !p.toObject().value("mute").toBool();
              }).name.isEmpty());
    QVERIFY(a->waitForFrames("3002", a->framesFrom("3002") + 5));

    // A silences B in its own mix only: C still hears B.
    QTRY_VERIFY_WITH_TIMEOUT(a->heardLevel() > kToneLevel, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(c->heardLevel() > kToneLevel, 10000);
    a->send("muteRemoteAudio", {{"uid", "3002"}, {"mute", true}});
    QTRY_COMPARE_WITH_TIMEOUT(a->heardLevel(), 0, 10000);
    QVERIFY(c->heardLevel() > kToneLevel);
    a->send("muteRemoteAudio", {{"uid", "3002"}, {"mute", false}});
    QTRY_VERIFY_WITH_TIMEOUT(a->heardLevel() > kToneLevel, 10000);

    // A stream message reaches its target once and nobody else: B gets only the message sent to
    // it after the one to C (both leave A on the same path, in order).
    a->send("send", {{"to", "3003"}, {"text", "for C"}, {"uuid", "m-1"}});
    a->send("send", {{"to", "3002"}, {"text", "for B"}, {"uuid", "m-2"}});
    const auto message = [](const QString& text) {
        return [text](const QJsonValue& p) { return p.toObject().value("message").toString() == text; };
    };
    const ChannelMember::Event atC = c->waitForLive("ZOLIVE_STREAM_MESSAGE", 10000, message("for C"));
    QVERIFY2(!atC.name.isEmpty(), qPrintable(c->errors()));
    QCOMPARE(atC.payload().toObject().value("uid").toString(), QString("3001"));
    QCOMPARE(atC.payload().toObject().value("uuid").toString(), QString("m-1"));
    QVERIFY(!b->waitForLive("ZOLIVE_STREAM_MESSAGE", 10000, message("for B")).name.isEmpty());
    QCOMPARE(b->liveEvents("ZOLIVE_STREAM_MESSAGE").size(), 1);
    QCOMPARE(c->liveEvents("ZOLIVE_STREAM_MESSAGE").size(), 1);
    QCOMPARE(a->liveEvents("ZOLIVE_STREAM_MESSAGE").size(), 0);
}

void TestLiveChannel::crashedMemberLeavesWithinSeconds()
{
    auto a = member("crash", "4001");
    auto b = member("crash", "4002");
    QVERIFY(a && b);
    QVERIFY(joined(*a, "4001"));
    QVERIFY(joined(*b, "4002"));
    QVERIFY(!a->waitForLive("ZOLIVE_USER_JOIN", 15000, [](const QJsonValue& p) {
                  return isUid(p, "4002");
              }).name.isEmpty());
    b->kill();
    QVERIFY(!a->waitForLive("ZOLIVE_USER_LEAVE", 12000, [](const QJsonValue& p) {
                  return isUid(p, "4002");
              }).name.isEmpty());
    // Its place is free again: the same uid joins at once.
    auto again = member("crash", "4002");
    QVERIFY(again && joined(*again, "4002"));
    QVERIFY(!a->waitForLive("ZOLIVE_USER_JOIN", 15000, [&](const QJsonValue& p) {
                  return isUid(p, "4002") && a->liveEvents("ZOLIVE_USER_JOIN").size() == 2;
              }).name.isEmpty());
}

void TestLiveChannel::engineOutputsGetTheDecodedMedia()
{
    auto a = std::make_unique<ChannelMember>();
    QVERIFY(a->start(*m_server));
    a->send("join",
        {{"room", "outputs"}, {"key", m_server->admit("outputs", "4501")}, {"uid", "4501"},
            {"external", true}, {"video", "videotestsrc is-live=true ! video/x-raw,width=320,height=240"},
            {"audio", "audiotestsrc is-live=true wave=silence"}});
    auto b = member("outputs", "4502", true);
    QVERIFY(b);
    QVERIFY(joined(*a, "4501"));
    QVERIFY(joined(*b, "4502"));
    // The engine's own sink gets B's pictures; sound levels are the engine's to report, not the channel's.
    QVERIFY2(a->waitForFrames("4502", 10), qPrintable(a->errors()));
    b->send("watch", {{"uid", "4501"}});
    QVERIFY(b->waitForFrames("4501", 10));
    QVERIFY(!b->waitForLive("ZOLIVE_VOLUME_CHANGE", 10000).name.isEmpty());
    QVERIFY(a->liveEvents("ZOLIVE_VOLUME_CHANGE").isEmpty());
}

void TestLiveChannel::wrongMediaKeyFailsTheJoin()
{
    ChannelMember intruder;
    QVERIFY(intruder.start(*m_server));
    const auto join = [&intruder](const QString& room, const QString& key) {
        intruder.send("join",
            {{"room", room}, {"key", key}, {"uid", "5001"}, {"video", "videotestsrc is-live=true"},
                {"audio", "audiotestsrc is-live=true"}});
    };
    const auto failedWith = [&intruder](int code) {
        return !intruder
                    .waitFor("live", 15000,
                        [code](const ChannelMember::Event& e) {
                            return e.liveName() == "ZOLIVE_JOIN_FAIL"
                                && e.payload().toObject().value("code").toInt() == code;
                        })
                    .name.isEmpty();
    };
    // A key the server never issued: no session at all (the core's "unauthorized"), at once and once.
    join("key", "not-the-key");
    QVERIFY2(failedWith(403), qPrintable(intruder.errors()));
    QVERIFY(intruder.liveEvents("ZOLIVE_JOIN_SUCCESS").isEmpty());
    // The key never reaches a log.
    QVERIFY(!intruder.errors().contains("not-the-key"));

    // The member's own credential for another room does not open this one (the room's
    // "unauthorized"), and a room that does not exist fails the same way.
    join("key", m_server->admit("two", "5001"));
    QVERIFY(failedWith(433));
    join("no-such-room", m_server->admit("key", "5001"));
    QVERIFY(failedWith(426));
    QVERIFY(intruder.liveEvents("ZOLIVE_JOIN_SUCCESS").isEmpty());
}

void TestLiveChannel::mediaKeyIsAskedForBeforeItEnds()
{
    ChannelMember member;
    QVERIFY(member.start(*m_server, {QStringLiteral("NORVALE_LIVE_MEDIA_KEY_LIFETIME=3")}));
    member.join("key", m_server->admit("key", "5101"), "5101");
    QVERIFY(joined(member, "5101"));
    QVERIFY(!member.waitForLive("AGORA_REQUEST_CHANNEL_KEY", 10000).name.isEmpty());
    QCOMPARE(member.liveEvents("AGORA_REQUEST_CHANNEL_KEY").size(), 1);
}

void TestLiveChannel::sameUidElsewhereNeverPushesTheFirstOut()
{
    auto watcher = member("twice", "6000");
    auto first = member("twice", "6001");
    QVERIFY(watcher && first);
    QVERIFY(joined(*watcher, "6000"));
    QVERIFY(joined(*first, "6001"));
    // The same uid from another place waits while the first is in: only the signalling login may
    // end the first one's place, never the media room.
    auto second = member("twice", "6001");
    QVERIFY(second);
    QVERIFY(second->waitForLive("ZOLIVE_JOIN_SUCCESS", 4000).name.isEmpty());
    QVERIFY(first->liveEvents("ZOLIVE_USER_FORCE_OFFLINE").isEmpty());
    watcher->send("watch", {{"uid", "6001"}});
    QVERIFY(watcher->waitForFrames("6001", 5));
    // Once the first has left, the second takes the place; the watcher sees one member 6001 come
    // and go and come again.
    first->send("leave");
    QVERIFY(joined(*second, "6001"));
    QVERIFY(watcher->waitForFrames("6001", watcher->framesFrom("6001") + 5));
    QVERIFY(second->liveEvents("ZOLIVE_USER_FORCE_OFFLINE").isEmpty());
    QVERIFY(second->liveEvents("ZOLIVE_JOIN_FAIL").isEmpty());
}

void TestLiveChannel::joinWithoutServerFails()
{
    QVector<std::pair<QString, KxAny>> events;
    MediaChannel::Settings settings; // no server
    MediaChannel channel(settings, [&events](const QString& name, const KxAny& payload) {
        QMetaObject::invokeMethod(qApp, [&events, name, payload] { events.append({name, payload}); });
    });
    ChannelSources sources;
    sources.videoDescription = QStringLiteral("videotestsrc is-live=true");
    QVERIFY(!channel.join("room", kAnyKey, "7001", sources));
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(events.first().first, QString("ZOLIVE_JOIN_FAIL"));
    QVERIFY(kxAnyCast<ZoLiveError>(events.first().second).message.contains("no media server"));
    // Every other call without a channel does nothing, and leaving twice is harmless.
    channel.muteLocalVideo(true);
    channel.sendStreamMessage("7002", "hello", "u");
    channel.leave();
    channel.leave();
    QTest::qWait(100);
    QCOMPARE(events.size(), 1);
    QVERIFY(!channel.isJoined());
}

void TestLiveChannel::engineMembersMeetThroughTheServer()
{
    // The client's whole engine (capture, views, data stream) with its default channel.
    ChannelMember first;
    ChannelMember second;
    const QString helper = QStringLiteral("liveengineclient");
    QVERIFY(first.start(*m_server, {}, helper));
    QVERIFY(second.start(*m_server, {}, helper));
    for (auto [who, uid] : {std::make_pair(&first, "6101"), std::make_pair(&second, "6102")}) {
        who->send("start", {{"uid", uid}});
        QVERIFY2(!who->waitForLive("ZOLIVE_ENGIN_INIT").name.isEmpty(), qPrintable(who->errors()));
        who->send("join", {{"channel", "engine"}, {"key", m_server->admit("engine", uid)}});
        QVERIFY2(joined(*who, uid), qPrintable(who->errors()));
    }
    QVERIFY(
        !first.waitForLive("ZOLIVE_USER_JOIN", 15000, [](const QJsonValue& p) { return isUid(p, "6102"); })
             .name.isEmpty());
    QVERIFY(
        !second.waitForLive("ZOLIVE_USER_JOIN", 15000, [](const QJsonValue& p) { return isUid(p, "6101"); })
             .name.isEmpty());
    first.send("view", {{"uid", "6102"}});
    second.send("view", {{"uid", "6101"}});
    QVERIFY2(first.waitForFrames("6102", 10), qPrintable(first.errors()));
    QVERIFY2(second.waitForFrames("6101", 10), qPrintable(second.errors()));

    first.send("send", {{"to", "6102"}, {"text", "through the engine"}, {"uuid", "e-1"}});
    const ChannelMember::Event message = second.waitForLive("ZOLIVE_STREAM_MESSAGE");
    QVERIFY2(!message.name.isEmpty(), qPrintable(second.errors()));
    QCOMPARE(message.payload().toObject().value("message").toString(), QString("through the engine"));
    QCOMPARE(message.payload().toObject().value("uid").toString(), QString("6101"));

    first.send("muteLocalVideo", {{"mute", true}});
    QVERIFY(!second
                 .waitForLive("ZOLIVE_USER_CAMERA_MUTE", 10000,
                     [](const QJsonValue& p) {
                         return p.toObject().value("uid").toString() == "6101"
                             && p.toObject().value("mute").toBool();
                     })
                 .name.isEmpty());
    first.send("leave");
    QVERIFY(
        !second.waitForLive("ZOLIVE_USER_LEAVE", 15000, [](const QJsonValue& p) { return isUid(p, "6101"); })
             .name.isEmpty());
}

void TestLiveChannel::aMessageWaitsForAMemberStillComing()
{
    // A stream message to a member whose message connection is not up yet reaches it once it is
    // (a member that has just come opens that connection a moment after its pictures).
    ChannelMember first;
    const QString helper = QStringLiteral("liveengineclient");
    QVERIFY(first.start(*m_server, {}, helper));
    first.send("start", {{"uid", "6201"}});
    QVERIFY2(!first.waitForLive("ZOLIVE_ENGIN_INIT").name.isEmpty(), qPrintable(first.errors()));
    first.send("join", {{"channel", "waiting"}, {"key", m_server->admit("waiting", "6201")}});
    QVERIFY2(joined(first, "6201"), qPrintable(first.errors()));
    first.send("send", {{"to", "6202"}, {"text", "before you came"}, {"uuid", "w-1"}});

    ChannelMember second;
    QVERIFY(second.start(*m_server, {}, helper));
    second.send("start", {{"uid", "6202"}});
    QVERIFY2(!second.waitForLive("ZOLIVE_ENGIN_INIT").name.isEmpty(), qPrintable(second.errors()));
    second.send("join", {{"channel", "waiting"}, {"key", m_server->admit("waiting", "6202")}});
    QVERIFY2(joined(second, "6202"), qPrintable(second.errors()));
    const ChannelMember::Event message = second.waitForLive("ZOLIVE_STREAM_MESSAGE");
    QVERIFY2(!message.name.isEmpty(), qPrintable(second.errors()));
    QCOMPARE(message.payload().toObject().value("message").toString(), QString("before you came"));
    QCOMPARE(message.payload().toObject().value("uid").toString(), QString("6201"));
}

void TestLiveChannel::losingTheServerIsReportedAndRecovered()
{
    auto a = member("loss", "8001");
    auto b = member("loss", "8002");
    QVERIFY(a && b);
    QVERIFY(joined(*a, "8001"));
    QVERIFY(joined(*b, "8002"));
    a->send("watch", {{"uid", "8002"}});
    QVERIFY(a->waitForFrames("8002", 5));

    m_server->kill();
    for (ChannelMember* who : {a.get(), b.get()}) {
        QVERIFY2(
            !who->waitForLive("ZOLIVE_NETWORK_STATUS", 5000, [](const QJsonValue& p) { return !p.toBool(); })
                 .name.isEmpty(),
            qPrintable(who->errors()));
    }
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    for (ChannelMember* who : {a.get(), b.get()}) {
        QVERIFY2(
            !who->waitForLive("ZOLIVE_NETWORK_STATUS", 30000, [](const QJsonValue& p) { return p.toBool(); })
                 .name.isEmpty(),
            qPrintable(who->errors()));
    }
    QVERIFY(a->waitForFrames("8002", a->framesFrom("8002") + 5, 20000));
    // The other member stayed a member through the loss: no second join, no leave.
    QCOMPARE(a->liveEvents("ZOLIVE_USER_JOIN").size(), 1);
    QVERIFY(a->liveEvents("ZOLIVE_USER_LEAVE").isEmpty());
    QVERIFY(a->liveEvents("ZOLIVE_JOIN_FAIL").isEmpty());
}

QTEST_MAIN(TestLiveChannel)
#include "test_livechannel.moc"
