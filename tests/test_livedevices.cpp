/*
 * Checks that devices added to and removed from a PulseAudio server show up in the engine's device
 * map and events, and in the selection that ZoDeviceMgr keeps. initTestCase starts the server,
 * then the engine, and the slots after it share both. Qt Test runs the slots in declaration order,
 * and a slot that loads an extra sink unloads it again before it ends.
 */
#include "live/devicemanager.h"
#include "live/liveengine.h"
#include "live/zoliveresult.h"
#include "live/zoliveutils.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "support/livetestsupport.h"
#include "support/pulseaudioserver.h"
#include "support/testsupport.h"

#include <QtTest>

namespace {
// Milliseconds. The QTRY macros return as soon as their condition holds, so the full time is spent
// only on a failure.
constexpr int kWait = 10000;

bool listed(const ZoLiveDeviceMap& map, int kind, const QString& id)
{
    // A kind missing from the map gives an empty list, so the device counts as not listed.
    const QVector<ZoLiveDevice> devices = map.value(kind);
    return std::any_of(
        devices.cbegin(), devices.cend(), [&id](const ZoLiveDevice& device) { return device.id == id; });
}
} // namespace

// The system's devices as the engine sees them, on a private sound server whose null sinks and sine
// sources stand in for speakers and microphones.
class TestLiveDevices : public QObject
{
    Q_OBJECT
private:
    PulseAudioServer m_pulse;
    LiveEngine* m_engine = nullptr;
    // An id is the element's name, a colon and the server's own name: sink_name=speakers is listed
    // as pulsesink:speakers.
    const QString m_speaker = QStringLiteral("pulsesink:speakers");
    const QString m_headset = QStringLiteral("pulsesink:headset");
    const QString m_microphone = QStringLiteral("pulsesrc:tone");

    // Reads the map anew at each call, so a QTRY condition that uses it sees later changes.
    ZoLiveDeviceMap deviceMap() const { return m_engine->deviceManager()->deviceMap(); }

private slots:
    void initTestCase()
    {
        qunsetenv("NORVALE_LIVE_DEVICE_SET");
        QVERIFY(TestSupport::resetUserFolders());
        QString error;
        QVERIFY2(m_pulse.start(&error), qPrintable(error));
        // Has to come before the engine starts, which finds the private server through the
        // environment.
        m_pulse.exportToEnvironment();
        // Module index 0 is a success here; only a negative result is a failure.
        QVERIFY(m_pulse.loadModule(QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=speakers")})
            >= 0);
        QVERIFY(m_pulse.loadModule(QStringLiteral("module-sine-source"), {QStringLiteral("source_name=tone")})
            >= 0);
        ZoLiveInitParams params;
        params.userId = QStringLiteral("1001");
        // The microphone test later looks up its levels under this user id.
        ZoLiveUtils::instance()->setInitParams(params);
        m_engine = LiveEngine::instance();
        m_engine->start();
        ZoStrovaMgr::instance()->setEngine(m_engine);
    }

    void theSoundServersDevicesAreListedWithoutMonitors()
    {
        const ZoLiveDeviceMap map = deviceMap();
        // value(0) keeps the failure message valid even when no speaker is listed.
        QVERIFY2(listed(map, ZoLiveDevicePlayout, m_speaker),
            qPrintable(map.value(ZoLiveDevicePlayout).value(0).id));
        QVERIFY(listed(map, ZoLiveDeviceRecording, m_microphone));
        // The sink's monitor is a source of the server, but no microphone.
        QVERIFY(!listed(map, ZoLiveDeviceRecording, QStringLiteral("pulsesrc:speakers.monitor")));
        QVERIFY(!map.value(ZoLiveDevicePlayout).first().name.isEmpty());
    }

    void aPluggedAndUnpluggedDeviceRaisesARefresh()
    {
        LiveEventRecorder events({QLatin1String(ZoLiveEvent::DeviceRefresh)});
        const int module
            = m_pulse.loadModule(QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=headset")});
        QVERIFY(module >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(events.count(QLatin1String(ZoLiveEvent::DeviceRefresh)) >= 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listed(deviceMap(), ZoLiveDevicePlayout, m_headset), kWait);
        // Without this, the refresh from plugging in would already satisfy the wait after the
        // unload.
        events.clear();
        QVERIFY(m_pulse.unloadModule(module));
        QTRY_VERIFY_WITH_TIMEOUT(events.count(QLatin1String(ZoLiveEvent::DeviceRefresh)) >= 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!listed(deviceMap(), ZoLiveDevicePlayout, m_headset), kWait);
    }

    void idsStayTheSameWhenTheEngineStartsAgain()
    {
        const ZoLiveDeviceMap before = deviceMap();
        m_engine->release();
        m_engine->start();
        QCOMPARE(deviceMap(), before);
    }

    void aSavedDeviceStandsAndFallsBackToTheFirstWhenUnplugged()
    {
        const int module
            = m_pulse.loadModule(QStringLiteral("module-null-sink"), {QStringLiteral("sink_name=headset")});
        // The headset must be listed before initDevices runs, or the saved id would have no device
        // to match.
        QTRY_VERIFY_WITH_TIMEOUT(listed(deviceMap(), ZoLiveDevicePlayout, m_headset), kWait);
        ZoDeviceMgr* devices = ZoDeviceMgr::instance();
        devices->setDeviceConfig(QStringLiteral("MySpkGuid"), m_headset);
        devices->initDevices();
        QCOMPARE(devices->speakerList().selectedId, m_headset);
        // Created after initDevices and before the unload, so it counts updates from the
        // unplugging only.
        QSignalSpy updates(devices, &ZoDeviceMgr::onDeviceUpdate);
        QVERIFY(m_pulse.unloadModule(module));
        QTRY_VERIFY_WITH_TIMEOUT(updates.count() >= 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(
            devices->speakerList().selectedId, devices->speakerList().devices.first().second, kWait);
        // Not implied by the line above, which would also hold if the headset were still first in
        // the list.
        QVERIFY(devices->speakerList().selectedId != m_headset);
        // The fallback also replaces the saved id.
        QCOMPARE(devices->getDeviceConfig(QStringLiteral("MySpkGuid")), devices->speakerList().selectedId);
    }

    void theSoundServersMicrophoneGivesLevels()
    {
        LiveEventRecorder events({QLatin1String(ZoLiveEvent::VolumeChange)});
        QCOMPARE(m_engine->deviceManager()->setRecordingDevice(m_microphone), int(ZoLiveResult::Ok));
        QCOMPARE(m_engine->deviceManager()->enableMicrophoneTest(true), int(ZoLiveResult::Ok));
        // Early zero levels do no harm: the latest level is read again until it is above zero.
        QTRY_VERIFY_WITH_TIMEOUT(!events.volumes(QStringLiteral("1001")).isEmpty()
                && events.volumes(QStringLiteral("1001")).last() > 0,
            kWait);
        m_engine->deviceManager()->enableMicrophoneTest(false);
    }

    void cleanupTestCase()
    {
        // Qt Test calls this even when initTestCase failed, so the engine may still be null.
        if (m_engine)
            m_engine->release();
        ZoStrovaMgr::instance()->setEngine(nullptr);
    }
};

QTEST_MAIN(TestLiveDevices)
#include "test_livedevices.moc"
