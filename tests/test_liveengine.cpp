/*
 * Drives the live engine through its public calls, with virtual devices as hardware and a loopback
 * channel as the network. initTestCase chooses the device set and installs the channel factory
 * once; tests that need a running engine call startEngine, and cleanup releases it and resets the
 * channel state after each test. That shared state works both ways: a test sets fields such as
 * echoUid or failJoin before it joins, and reads joins or sent afterwards. What the running
 * pipelines deliver is awaited with the QTRY macros, while the absence of frames or levels is
 * checked after a fixed wait.
 */
#include "live/audiomixer.h"
#include "live/devicemanager.h"
#include "live/engine/liveviewsize.h"
#include "live/liveengine.h"
#include "live/streammessenger.h"
#include "live/zoliveresult.h"
#include "live/zoliveutils.h"
#include "support/livetestsupport.h"
#include "support/loopbackchannel.h"
#include "utility/widget/zocpuvideorender.h"
#include "utility/widget/zovideorender.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The same uid twice, as text for the login and the event payloads and as a number for the view
// calls. The two must agree, or a view bound with kOwn would not belong to the user who logged in.
const QString kOwnUid = QStringLiteral("1001");
constexpr unsigned kOwn = 1001;
// The member under whose uid the loopback channel returns what the engine sends, once a test has
// put it in echoUid. It must differ from the own uid, so that levels and pictures of the two can
// be told apart.
constexpr unsigned kEchoUid = 77;
// Upper bound in milliseconds for the QTRY waits. They end as soon as their condition holds, so a
// large value costs time only when a test fails.
constexpr int kWait = 10000;

QString eventName(const char* name)
{
    return QLatin1String(name);
}
} // namespace

// The engine on the virtual devices (a test camera, a test tone microphone, a silent speaker): real
// pipelines on a machine without devices.
class TestLiveEngine : public QObject
{
    Q_OBJECT
private:
    LiveEngine* m_engine = nullptr;
    QTemporaryDir m_dir;
    // The factory was given this pointer, so the state is reset by assigning to the object it
    // points to. A new pointer would leave the engine's channels with the old object.
    std::shared_ptr<LoopbackChannel::Shared> m_channel = std::make_shared<LoopbackChannel::Shared>();

    // A failing QVERIFY in this helper returns from the helper only: the test is marked as failed,
    // but its remaining lines still run.
    void startEngine()
    {
        ZoLiveInitParams params;
        params.userId = kOwnUid;
        params.tx_sig = QStringLiteral("secret-signature");
        // start() takes no arguments. The user id and the signature reach the engine through these
        // stored parameters, so they must be set first.
        ZoLiveUtils::instance()->setInitParams(params);
        m_engine->start();
        QVERIFY(m_engine->isInitialized());
    }

    // The length is part of the file name, so a tone is written once per length and shared by the
    // tests that ask for the same one, for example tone-5000.wav.
    QString toneFile(int milliseconds)
    {
        const QString path = m_dir.filePath(QStringLiteral("tone-%1.wav").arg(milliseconds));
        if (!QFileInfo::exists(path))
            LiveTestSupport::writeToneWav(path, milliseconds);
        return path;
    }

private slots:
    void initTestCase()
    {
        // Set before the engine is first obtained, so that it finds the virtual set at whatever
        // point it reads the variable.
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        QVERIFY(m_dir.isValid());
        m_engine = LiveEngine::instance();
        // Installed once for all tests: the factory has to survive release(), since later tests
        // join again without setting it.
        m_engine->setChannelFactory(LoopbackChannel::factory(m_channel));
    }

    void cleanup()
    {
        // The engine is released before the shared state is overwritten, so that a channel still
        // open does not work on values that have just been reset.
        m_engine->release();
        *m_channel = LoopbackChannel::Shared();
    }

    void everyCallBeforeStartOrAfterReleaseDoesNothing()
    {
        // Round 0 meets an engine that has not been started in this test, round 1 one that was
        // started and released twice. Both must answer alike: null managers, a refused join, and
        // setters that return without effect.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(!m_engine->isInitialized());
            QVERIFY(!m_engine->deviceManager());
            QVERIFY(!m_engine->audioMixer());
            QVERIFY(!m_engine->streamMessenger());
            QVERIFY(!m_engine->joinChannel());
            QCOMPARE(m_engine->setVideoProfile(40), int(ZoLiveResult::NotInitialized));
            ZoVideoRender view;
            m_engine->setupLocalVideo(&view, kOwn);
            m_engine->setupRemoteVideo(&view, kEchoUid);
            m_engine->muteLocalAudio(true);
            m_engine->muteLocalVideo(true);
            m_engine->muteRemoteAudio(kEchoUid, true);
            m_engine->setVolumeMultiple(3);
            m_engine->leaveChannel();
            m_engine->release();
            // The counter belongs to the channel, so 0 shows that the refused joinChannel() never
            // got as far as joining, which its false result alone would not prove.
            QCOMPARE(m_channel->joins, 0);
            // Started and released: the same again, and a second release is harmless.
            startEngine();
            m_engine->release();
            m_engine->release();
        }
    }

    void startRaisesInitAndKeepsItsLogFile()
    {
        // The recorder is created before the start, so the event cannot be raised while nobody
        // listens. The log file is also set before the start, because the start line is looked for
        // in it.
        LiveEventRecorder events({eventName(ZoLiveEvent::EngineInit)});
        m_engine->setLogFile(m_dir.path(), QStringLiteral("engine.log"));
        // A slash is added to the folder, so logDir() + logFileName() is a complete path, as used
        // below.
        QCOMPARE(m_engine->logDir(), m_dir.path() + QLatin1Char('/'));
        QCOMPARE(m_engine->logFileName(), QStringLiteral("engine.log"));
        startEngine();
        QTRY_COMPARE_WITH_TIMEOUT(events.count(eventName(ZoLiveEvent::EngineInit)), 1, kWait);
        QFile log(m_engine->logDir() + m_engine->logFileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("start: user 1001"));
        QVERIFY2(!text.contains("secret-signature"), "the signature must not reach the engine log");
        // The mask keeps only the read bits of the group and of others, and both must be clear:
        // only the owner may read the log.
        QCOMPARE(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
        // A plain file name only: a path would let the log land elsewhere.
        m_engine->setLogFile(m_dir.path(), QStringLiteral("../elsewhere.log"));
        // The refused call leaves the earlier name in place rather than clearing it.
        QCOMPARE(m_engine->logFileName(), QStringLiteral("engine.log"));
    }

    void theVirtualSetListsOneDeviceOfEachKind()
    {
        startEngine();
        const ZoLiveDeviceMap map = m_engine->deviceManager()->deviceMap();
        QCOMPARE(map.value(ZoLiveDeviceRecording).size(), 1);
        QCOMPARE(map.value(ZoLiveDevicePlayout).size(), 1);
        QCOMPARE(map.value(ZoLiveDeviceCamera).size(), 1);
        QCOMPARE(map.value(ZoLiveDeviceCamera).first().id, QStringLiteral("virtual:camera"));
        QCOMPARE(
            m_engine->deviceManager()->setCamera(QStringLiteral("virtual:camera")), int(ZoLiveResult::Ok));
        // An unknown device is kept for later, and the first one is used meanwhile.
        QCOMPARE(m_engine->deviceManager()->setCamera(QStringLiteral("v4l2src:/dev/video7")),
            int(ZoLiveResult::InvalidArgument));
    }

    void aViewShowsTheCameraUntilTheVideoIsMuted()
    {
        startEngine();
        ZoVideoRender view;
        view.resize(268, 180);
        m_engine->setupLocalVideo(&view, kOwn);
        // Three frames rather than one, to show that pictures keep coming. hasFrame() tells
        // whether the view holds a picture now, while frameCount() counts arrivals.
        QTRY_VERIFY_WITH_TIMEOUT(view.frameCount() >= 3, kWait);
        QVERIFY(view.hasFrame());
        m_engine->muteLocalVideo(true);
        // Checked without a wait: the mute must have cleared the view by the time it returns.
        QVERIFY(!view.hasFrame());
        const int muted = view.frameCount();
        QTest::qWait(400); // six frame times of the test camera
        QCOMPARE(view.frameCount(), muted);
        m_engine->muteLocalVideo(false);
        QTRY_VERIFY_WITH_TIMEOUT(view.frameCount() > muted, kWait);
        // Detached, the view is cleared and gets nothing more.
        m_engine->setupLocalVideo(nullptr, kOwn);
        QVERIFY(!view.hasFrame());
        const int detached = view.frameCount();
        QTest::qWait(300);
        QCOMPARE(view.frameCount(), detached);
    }

    void thePreviewRunsWithTheCameraTestAndUidZeroIsRefused()
    {
        startEngine();
        ZoCpuVideoRender preview;
        ZoVideoRender nobody;
        // The preview has a uid of its own, apart from the user's. That is why muting the own
        // video further down does not stop it.
        m_engine->setupLocalVideo(&preview, LiveEngine::kPreviewUid);
        m_engine->setupLocalVideo(&nobody, 0);
        QTest::qWait(300);
        QCOMPARE(preview.frameCount(), 0); // no camera test, no own view: the camera is off
        QCOMPARE(m_engine->deviceManager()->enableCameraTest(true), int(ZoLiveResult::Ok));
        QTRY_VERIFY_WITH_TIMEOUT(preview.frameCount() >= 3, kWait);
        // Muting the own video leaves the device test alone.
        m_engine->muteLocalVideo(true);
        const int before = preview.frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(preview.frameCount() > before, kWait);
        // setupLocalVideo() returns nothing to check, so the refusal of uid 0 shows here: the
        // camera has delivered frames to the preview, and this view got none.
        QCOMPARE(nobody.frameCount(), 0);
        QCOMPARE(m_engine->deviceManager()->enableCameraTest(false), int(ZoLiveResult::Ok));
        QVERIFY(!preview.hasFrame());
    }

    void aDestroyedViewIsForgotten()
    {
        startEngine();
        // Created on the heap so that it can be destroyed while still bound, without a
        // setupLocalVideo(nullptr) first.
        auto* view = new ZoVideoRender;
        m_engine->setupLocalVideo(view, kOwn);
        QTRY_VERIFY_WITH_TIMEOUT(view->frameCount() > 0, kWait);
        delete view;
        // Frames keep coming for nobody; a crash here would mean a view left dangling.
        ZoVideoRender other;
        // A second view is needed to see that the camera still delivers after the first one is
        // gone. It uses the preview uid, which gets pictures only while the camera test is on.
        m_engine->setupLocalVideo(&other, LiveEngine::kPreviewUid);
        m_engine->deviceManager()->enableCameraTest(true);
        QTRY_VERIFY_WITH_TIMEOUT(other.frameCount() >= 3, kWait);
    }

    void theMicrophoneTestRaisesLevelsAndZeroWhenMuted()
    {
        startEngine();
        LiveEventRecorder events({eventName(ZoLiveEvent::VolumeChange)});
        QCOMPARE(m_engine->deviceManager()->enableMicrophoneTest(true), int(ZoLiveResult::Ok));
        // The newest level is checked, not the first, since the first ones may be measured before
        // the tone gets through.
        QTRY_VERIFY_WITH_TIMEOUT(
            !events.volumes(kOwnUid).isEmpty() && events.volumes(kOwnUid).last() > 0, kWait);
        for (int volume : events.volumes(kOwnUid))
            QVERIFY2(volume >= 0 && volume <= 255, qPrintable(QString::number(volume)));
        m_engine->muteLocalAudio(true);
        events.clear();
        // The levels measured after the mute are all 0.
        QTRY_VERIFY_WITH_TIMEOUT(events.volumes(kOwnUid).size() >= 3, kWait);
        // The first level after the clear may have been measured before the mute and delivered
        // after it, so it is skipped. The wait for three levels leaves at least two to check;
        // all_of on an empty list would be true.
        const QVector<int> muted = events.volumes(kOwnUid).mid(1);
        QVERIFY(std::all_of(muted.cbegin(), muted.cend(), [](int volume) { return volume == 0; }));
        m_engine->muteLocalAudio(false);
        events.clear();
        QTRY_VERIFY_WITH_TIMEOUT(
            !events.volumes(kOwnUid).isEmpty() && events.volumes(kOwnUid).last() > 0, kWait);
        QCOMPARE(m_engine->deviceManager()->enableMicrophoneTest(false), int(ZoLiveResult::Ok));
        events.clear();
        QTest::qWait(500);
        // One level may already have been on its way when the test was switched off; a second
        // would mean that measuring goes on.
        QVERIFY(events.volumes(kOwnUid).size() <= 1);
    }

    void aMixingFilePlaysPausesAndResumes()
    {
        startEngine();
        AudioMixer* mixer = m_engine->audioMixer();
        // -1 is the position when no file is mixed. It is returned before a start, after a stop,
        // after the last cycle and after a refused start.
        QCOMPARE(mixer->getMixingPosition(), -1);
        QCOMPARE(
            mixer->startMixing(toneFile(5000).toUtf8().constData(), false, false, 1), int(ZoLiveResult::Ok));
        QTRY_VERIFY_WITH_TIMEOUT(mixer->getMixingPosition() >= 300, kWait);
        QCOMPARE(mixer->pauseMixing(), int(ZoLiveResult::Ok));
        const int paused = mixer->getMixingPosition();
        QTest::qWait(400);
        // The position may run on a little while the pause takes effect. Paused at 320, up to 380
        // passes; a file that played on through the 400 ms wait would be near 720.
        QVERIFY2(mixer->getMixingPosition() <= paused + 60,
            qPrintable(QStringLiteral("%1 after a pause at %2").arg(mixer->getMixingPosition()).arg(paused)));
        QCOMPARE(mixer->resumeMixing(), int(ZoLiveResult::Ok));
        QTRY_VERIFY_WITH_TIMEOUT(mixer->getMixingPosition() >= paused + 300, kWait);
        QCOMPARE(mixer->stopMixing(), int(ZoLiveResult::Ok));
        QCOMPARE(mixer->getMixingPosition(), -1);
        // With nothing to pause the mixer answers NotReady, not Ok.
        QCOMPARE(mixer->pauseMixing(), int(ZoLiveResult::NotReady));
    }

    void aMixingFileEndsAfterItsCycles()
    {
        startEngine();
        AudioMixer* mixer = m_engine->audioMixer();
        QCOMPARE(
            mixer->startMixing(toneFile(300).toUtf8().constData(), true, false, 2), int(ZoLiveResult::Ok));
        // The position is valid as soon as startMixing() returns. Two cycles of 300 ms last about
        // 600 ms, so the file is still playing here, and the change to -1 comes by itself.
        QVERIFY(mixer->getMixingPosition() >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(mixer->getMixingPosition(), -1, kWait);
    }

    void startMixing_refuses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<int>("result");
        // Held as int because the column is declared as int, and QFETCH needs exactly the declared
        // type.
        const int invalid = ZoLiveResult::InvalidArgument;
        QTest::newRow("missing-file") << QStringLiteral("/nonexistent/tone.wav") << 1 << invalid;
        QTest::newRow("remote-url") << QStringLiteral("http://127.0.0.1:9/tone.wav") << 1 << invalid;
        QTest::newRow("folder") << QStringLiteral("/tmp") << 1 << invalid;
        // An empty path is replaced by a valid tone file in the test, so the cycle count is the
        // only thing wrong in this row and the next.
        QTest::newRow("zero-cycles") << QString() << 0 << invalid;
        QTest::newRow("bad-cycles") << QString() << -2 << invalid;
        // The word "text" is a marker for a file without sound in it. That file exists and its
        // cycle count is valid, so the error is Failed, from its contents, and not
        // InvalidArgument.
        QTest::newRow("not-a-sound") << QStringLiteral("text") << 1 << int(ZoLiveResult::Failed);
    }

    void startMixing_refuses()
    {
        QFETCH(QString, path);
        QFETCH(int, cycle);
        QFETCH(int, result);
        startEngine();
        if (path.isEmpty())
            path = toneFile(300);
        if (path == QLatin1String("text")) {
            path = m_dir.filePath(QStringLiteral("notes.wav"));
            // The file object ends with this block, which flushes and closes it before
            // startMixing() opens the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        QCOMPARE(m_engine->audioMixer()->startMixing(path.toUtf8().constData(), false, false, cycle), result);
        // A refused start must leave nothing half started behind, or the mixer would report a
        // position.
        QCOMPARE(m_engine->audioMixer()->getMixingPosition(), -1);
    }

    void theTestSoundStartsAndStops()
    {
        startEngine();
        DeviceManager* devices = m_engine->deviceManager();
        QCOMPARE(devices->playTestFile(QStringLiteral("/nonexistent.wav"), true),
            int(ZoLiveResult::InvalidArgument));
        QCOMPARE(devices->playTestFile(toneFile(300), true), int(ZoLiveResult::Ok));
        // An empty path is not treated like the missing file above: it returns Ok, which lets it
        // serve as the call that ends the sound.
        QCOMPARE(devices->playTestFile(QString(), true), int(ZoLiveResult::Ok));
    }

    void aChannelMembersPictureAndSoundReachTheirViewAndLevel()
    {
        m_channel->echoUid = kEchoUid;
        startEngine();
        LiveEventRecorder events({eventName(ZoLiveEvent::JoinSuccess), eventName(ZoLiveEvent::UserJoin),
            eventName(ZoLiveEvent::VolumeChange), eventName(ZoLiveEvent::UserCameraMute)});
        ZoVideoRender remote;
        // The view is bound before the join. The engine has to keep the binding until the member's
        // pictures begin to arrive.
        m_engine->setupRemoteVideo(&remote, kEchoUid);
        QVERIFY(m_engine->joinChannel());
        QVERIFY(!m_engine->joinChannel()); // one channel at a time
        // joinChannel() returning true means only that joining has begun; the outcome arrives
        // later as an event.
        QTRY_COMPARE_WITH_TIMEOUT(events.count(eventName(ZoLiveEvent::JoinSuccess)), 1, kWait);
        QCOMPARE(kxAnyCast<QVariantMap>(events.events(eventName(ZoLiveEvent::JoinSuccess)).first().payload)
                     .value(QStringLiteral("uid"))
                     .toString(),
            kOwnUid);
        // Read without a wait of its own, so this relies on UserJoin being recorded by the time
        // JoinSuccess is. The payload types differ as well: a map with the uid there, the bare uid
        // as text here.
        QCOMPARE(kxAnyCast<QString>(events.events(eventName(ZoLiveEvent::UserJoin)).first().payload),
            QString::number(kEchoUid));
        // The own camera and tone come back as member 77's.
        QTRY_VERIFY_WITH_TIMEOUT(remote.frameCount() >= 3, kWait);
        const QString echo = QString::number(kEchoUid);
        QTRY_VERIFY_WITH_TIMEOUT(!events.volumes(echo).isEmpty() && events.volumes(echo).last() > 0, kWait);
        // Muted, the member's level drops to 0.
        m_engine->muteRemoteAudio(kEchoUid, true);
        events.clear();
        QTRY_VERIFY_WITH_TIMEOUT(events.volumes(echo).size() >= 3, kWait);
        // As in the microphone test, the first level may date from before the mute.
        const QVector<int> muted = events.volumes(echo).mid(1);
        QVERIFY(std::all_of(muted.cbegin(), muted.cend(), [](int volume) { return volume == 0; }));
        // The own video muted: the member's camera is reported off and its view cleared.
        m_engine->muteLocalVideo(true);
        QTRY_COMPARE_WITH_TIMEOUT(events.count(eventName(ZoLiveEvent::UserCameraMute)), 1, kWait);
        // The view must be empty already when the event arrives, so that a listener reacting to it
        // does not find the last picture still there.
        QVERIFY(!remote.hasFrame());
        m_engine->leaveChannel();
        QVERIFY(!m_engine->isInChannel());
        events.clear();
        QTest::qWait(300);
        QVERIFY(events.volumes(echo).size() <= 1);
    }

    void aMixingFileIsSentToTheOthersUnlessLoopback()
    {
        m_channel->echoUid = kEchoUid;
        startEngine();
        LiveEventRecorder events({eventName(ZoLiveEvent::VolumeChange)});
        const QString echo = QString::number(kEchoUid);
        // The others hear silence from the muted microphone.
        m_engine->muteLocalAudio(true);
        QVERIFY(m_engine->joinChannel());
        // Returns the newest levels, or an empty list while fewer than count have arrived. After
        // 0, 0, 0, 90 a count of 3 gives 0, 0, 90, which is not silence.
        const auto lastLevels = [&events, &echo](int count) {
            const QVector<int> volumes = events.volumes(echo);
            return volumes.size() >= count ? volumes.mid(volumes.size() - count) : QVector<int>();
        };
        // The empty list is ruled out first, because all_of would be true for it and missing
        // levels would pass as silence.
        const auto silent = [&lastLevels] {
            const QVector<int> last = lastLevels(3);
            return !last.isEmpty() && std::all_of(last.cbegin(), last.cend(), [](int v) { return v == 0; });
        };
        // Silence is established before the file starts, so with the microphone still muted a
        // later level above 0 can come only from the file.
        QTRY_VERIFY_WITH_TIMEOUT(silent(), kWait);
        AudioMixer* mixer = m_engine->audioMixer();
        QCOMPARE(
            mixer->startMixing(toneFile(5000).toUtf8().constData(), false, false, 1), int(ZoLiveResult::Ok));
        QTRY_VERIFY_WITH_TIMEOUT(!lastLevels(1).isEmpty() && lastLevels(1).first() > 0, kWait);
        // Played for the own speaker only, the file does not reach the others.
        QCOMPARE(
            mixer->startMixing(toneFile(5000).toUtf8().constData(), true, false, 1), int(ZoLiveResult::Ok));
        // The second start came without a stopMixing(), so it replaces the first file. Levels of
        // the first may still arrive, hence the wait for three zeros in a row before every level
        // is checked.
        QTRY_VERIFY_WITH_TIMEOUT(silent(), kWait);
        events.clear();
        QTest::qWait(600);
        const QVector<int> later = events.volumes(echo);
        QVERIFY(std::all_of(later.cbegin(), later.cend(), [](int v) { return v == 0; }));
        // The file is still playing, so the silence of the others is not due to its having ended.
        QVERIFY(mixer->getMixingPosition() >= 0);
    }

    void aFailedJoinIsReportedAndAllowsANewJoin()
    {
        m_channel->failJoin = true;
        startEngine();
        LiveEventRecorder events({eventName(ZoLiveEvent::JoinFail)});
        // The join fails, yet the call returns true: the failure is known only later and comes as
        // JoinFail with a ZoLiveError.
        QVERIFY(m_engine->joinChannel());
        QTRY_COMPARE_WITH_TIMEOUT(events.count(eventName(ZoLiveEvent::JoinFail)), 1, kWait);
        QCOMPARE(kxAnyCast<ZoLiveError>(events.events(eventName(ZoLiveEvent::JoinFail)).first().payload).code,
            433);
        // Since a second join is refused while in a channel, the failed one must have left this
        // state before the retry below can work.
        QVERIFY(!m_engine->isInChannel());
        m_channel->failJoin = false;
        QVERIFY(m_engine->joinChannel());
    }

    void theDataStreamGoesThroughTheChannelWithinItsLimit()
    {
        startEngine();
        LiveEventRecorder events({eventName(ZoLiveEvent::StreamMessage)});
        StreamMessenger* stream = m_engine->streamMessenger();
        stream->sendStreamMessage(QStringLiteral("2002"), QStringLiteral("outside"), QStringLiteral("u0"));
        QVERIFY(m_channel->sent.isEmpty()); // not in a channel
        QVERIFY(m_engine->joinChannel());
        stream->sendStreamMessage(QStringLiteral("2002"), QStringLiteral("hello"), QStringLiteral("u1"));
        stream->sendStreamMessage(QStringLiteral("not a uid"), QStringLiteral("lost"), QStringLiteral("u2"));
        stream->sendStreamMessage(QString(), QStringLiteral("to all"), QStringLiteral("u3"));
        // The target that is not a number is dropped, so two of the three messages reach the
        // channel. The empty target goes out as "0", which addresses everyone.
        QCOMPARE(m_channel->sent.size(), 2);
        QCOMPARE(m_channel->sent.at(0).targetUid, QStringLiteral("2002"));
        QCOMPARE(m_channel->sent.at(1).targetUid, QStringLiteral("0"));
        // The loopback channel brings each sent message back, which is why the sender found in the
        // payload is the own uid.
        QTRY_COMPARE_WITH_TIMEOUT(events.count(eventName(ZoLiveEvent::StreamMessage)), 2, kWait);
        const QVariantMap arrived
            = kxAnyCast<QVariantMap>(events.events(eventName(ZoLiveEvent::StreamMessage)).first().payload);
        QCOMPARE(arrived.value(QStringLiteral("message")).toString(), QStringLiteral("hello"));
        QCOMPARE(arrived.value(QStringLiteral("uid")).toString(), kOwnUid);
        // An arrival over the size limit is dropped.
        qputenv("NORVALE_LIVE_MAX_STREAM_MESSAGE_BYTES", "16");
        // 17 letters are 17 bytes, one over the limit of 16, so this message raises no event. The
        // next one has 5 bytes and passes, taking the count from 2 to 3.
        stream->sendStreamMessage(
            QStringLiteral("2002"), QString(17, QLatin1Char('x')), QStringLiteral("u4"));
        stream->sendStreamMessage(QStringLiteral("2002"), QStringLiteral("short"), QStringLiteral("u5"));
        QTRY_COMPARE_WITH_TIMEOUT(events.count(eventName(ZoLiveEvent::StreamMessage)), 3, kWait);
        // Removed only after the arrivals, because the limit applies to them and they come later
        // than the sends. Left set, it would hold for the tests that follow too.
        qunsetenv("NORVALE_LIVE_MAX_STREAM_MESSAGE_BYTES");
        QCOMPARE(kxAnyCast<QVariantMap>(events.events(eventName(ZoLiveEvent::StreamMessage)).last().payload)
                     .value(QStringLiteral("message"))
                     .toString(),
            QStringLiteral("short"));
    }

    void thePictureSizeForAView_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("made");
        const int cover = ZoLiveRenderHidden;
        const int fit = ZoLiveRenderFit;
        // Covering takes the larger of the two scales. 268/640 is about 0.42 and 140/480 about
        // 0.29, so the width leads and the height becomes 480 * 268/640 = 201, more than the 140
        // shown.
        QTest::newRow("tile-covered-width-leads")
            << QSize(640, 480) << QSize(268, 140) << cover << QSize(268, 201);
        // Here 268/480, about 0.56, is the larger scale. 640 * 268/480 is 357.3, which is rounded
        // up to 358 so that no column of the view stays uncovered.
        QTest::newRow("tall-tile-covered-height-leads")
            << QSize(640, 480) << QSize(180, 268) << cover << QSize(358, 268);
        // Fitting takes the smaller scale: 200/480 against 400/640. The width is 640 * 200/480 =
        // 266.7, made 267.
        QTest::newRow("wide-view-fitted-height-leads")
            << QSize(640, 480) << QSize(400, 200) << fit << QSize(267, 200);
        QTest::newRow("tall-view-fitted-width-leads")
            << QSize(640, 480) << QSize(200, 400) << fit << QSize(200, 150);
        // Both scales are above 1 here. Pictures are not enlarged, so they keep the size of the
        // source.
        QTest::newRow("larger-view-as-they-come")
            << QSize(640, 480) << QSize(1000, 700) << cover << QSize(640, 480);
        QTest::newRow("cover-wider-than-source")
            << QSize(640, 480) << QSize(640, 100) << cover << QSize(640, 480);
        QTest::newRow("view-without-size") << QSize(640, 480) << QSize() << cover << QSize(640, 480);
        QTest::newRow("view-of-no-width") << QSize(640, 480) << QSize(0, 140) << fit << QSize(640, 480);
        // 1/480 of the source would be 1.3 by 1 pixels; neither side goes below 2.
        QTest::newRow("tiny-view-two-pixels") << QSize(640, 480) << QSize(1, 1) << cover << QSize(2, 2);
        QTest::newRow("no-picture-yet") << QSize() << QSize(268, 140) << cover << QSize();
    }

    void thePictureSizeForAView()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, view);
        QFETCH(int, mode);
        QFETCH(QSize, made);
        QCOMPARE(LiveViewSize::forView(source, view, ZoLiveRenderMode(mode)), made);
        // The idle size, for pictures that no view shows, is at most 160 wide. Without a source
        // picture it is invalid, and then there is no width to check.
        QVERIFY(!LiveViewSize::idle(source).isValid() || LiveViewSize::idle(source).width() <= 160);
    }

    // The engine converts each picture once, at the size its view draws it: a tile gets pictures
    // that just cover it, a view larger than the pictures gets them as they come.
    void picturesAreMadeAtTheSizeOfTheirView()
    {
        m_channel->echoUid = kEchoUid;
        startEngine();
        ZoVideoRender remote;
        remote.resize(268, 140);
        ZoVideoRender own;
        own.resize(180, 268);
        m_engine->setupRemoteVideo(&remote, kEchoUid);
        m_engine->setupLocalVideo(&own, kOwn);
        QVERIFY(m_engine->joinChannel());
        QTRY_COMPARE_WITH_TIMEOUT(remote.frameSize(), QSize(268, 201), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(own.frameSize(), QSize(358, 268), kWait);
        // The view stays bound while it is resized, so the engine has to notice the new size by
        // itself.
        remote.resize(1000, 700);
        QTRY_COMPARE_WITH_TIMEOUT(remote.frameSize(), QSize(640, 480), kWait);
        // Without a view the member's pictures shrink to a thumbnail; a view bound again gets its size.
        m_engine->setupRemoteVideo(nullptr, kEchoUid);
        ZoVideoRender again;
        again.resize(320, 240);
        // Gives the pictures time to shrink, so that the size seen below has to come from the new
        // binding. 320x240 has the shape of the 640x480 source, so picture and view match exactly.
        QTest::qWait(300);
        m_engine->setupRemoteVideo(&again, kEchoUid);
        QTRY_COMPARE_WITH_TIMEOUT(again.frameSize(), QSize(320, 240), kWait);
    }

    // A picture made at the view's size is copied, not scaled: a pattern of one-pixel lines comes
    // out unblurred, the middle of the picture, whatever the view's shape cuts off.
    void aPictureMadeForItsViewIsDrawnPixelForPixel()
    {
        QImage picture(268, 201, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            // Every second pixel is white, so any blur changes it. The others carry their row
            // number as red, which makes rows distinguishable: a plain checkerboard moved by two
            // rows would look the same.
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(y, 0, 0));
        }
        ZoVideoRender view;
        view.resize(268, 140);
        auto frame = std::make_shared<ZoLiveVideoFrame>();
        frame->image = picture;
        view.onFrame(frame);
        const QImage drawn = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), QSize(268, 140));
        // (201 - 140) / 2 is 30.5, cut to 30. The exact middle lies between two rows, so a cut
        // from row 30 or from row 31 is accepted.
        const int middle = (201 - 140) / 2;
        QVERIFY2(drawn == picture.copy(0, middle, 268, 140) || drawn == picture.copy(0, middle + 1, 268, 140),
            "the picture was scaled or shifted by part of a pixel");
    }

    void aNewVideoProfileRestartsTheCamera()
    {
        startEngine();
        ZoVideoRender view;
        m_engine->setupLocalVideo(&view, kOwn);
        QTRY_VERIFY_WITH_TIMEOUT(view.frameCount() > 0, kWait);
        QCOMPARE(view.frameSize(), QSize(640, 480));
        QCOMPARE(m_engine->setVideoProfile(12345), int(ZoLiveResult::InvalidArgument));
        QCOMPARE(m_engine->setVideoProfile(30), int(ZoLiveResult::Ok));
        const int before = view.frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(view.frameCount() > before + 2, kWait);
        // Frames of the old size may still arrive after the change, so the new size is awaited
        // rather than compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(view.frameSize(), QSize(320, 240), kWait);
    }
};

// The views are widgets, so this main creates a full application object. The .moc file is included
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestLiveEngine)
#include "test_liveengine.moc"
