/*
 * Exercises the managers that sit between the application and the live engine, together with the
 * playback bar that sets the volume multiple. Unlike independent tests, these build on each other
 * in the order they are declared: the bar stores a multiple before any login, the first login must
 * pick it up, and later tests go on with the engine it started. State is kept in the settings, the
 * device file and the singletons, and is cleared only once, in initTestCase. A test that changes a
 * manager's engine therefore has to put it back.
 */
#include "live/audiomixer.h"
#include "live/liveengine.h"
#include "live/zoliveresult.h"
#include "live/zoliveutils.h"
#include "mgr/agoraaudiomgr.h"
#include "mgr/singleton.h"
#include "mgr/zodevicemgr.h"
#include "mgr/zostrovamgr.h"
#include "support/livetestsupport.h"
#include "support/messagecapture.h"
#include "support/testsupport.h"
#include "utility/pathutil.h"
#include "utility/settingsutil.h"
#include "utility/widget/zocpuvideorender.h"
#include "widget/widgetplayback.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kWait = 10000;

ZoLiveInitParams loginParams()
{
    ZoLiveInitParams params;
    params.appId = QStringLiteral("6f2b1d9c84e04a7f9c3e5b7a1d0f2e48");
    params.userId = QStringLiteral("1001");
    return params;
}

// Returns the stored JSON text as it is, so that the tests check its exact form and not just the
// number in it.
QString storedMultiple()
{
    return SettingsUtil::value(QStringLiteral("enhance/multiple")).toString();
}

// Reads the device file through a QSettings of its own, so the check does not depend on what the
// device manager reports.
QString iniValue(const QString& key)
{
    return QSettings(PathUtil::getDeviceIniPath(), QSettings::IniFormat).value(key).toString();
}
} // namespace

// The managers over the live engine, on the virtual devices: the engine manager at each login and
// the playback volume, the device manager with its device file, the mixing manager.
class TestLiveManagers : public QObject
{
    Q_OBJECT
private:
    ZoStrovaMgr* m_mgr = ZoStrovaMgr::instance();
    QTemporaryDir m_dir;

    // The engine must be started first, because the device manager gets its lists from it and a
    // refresh without an engine changes nothing.
    void login()
    {
        ZoLiveInitParams params = loginParams();
        m_mgr->init(params);
        ZoDeviceMgr::instance()->initDevices();
    }

private slots:
    void initTestCase()
    {
        qputenv("NORVALE_LIVE_DEVICE_SET", "virtual");
        // Clears what an earlier run has stored. The first two tests depend on there being no
        // saved multiple and no device file.
        QVERIFY(TestSupport::resetUserFolders());
        QVERIFY(m_dir.isValid());
    }

    void thePlaybackBarWorksBeforeAnyLogin()
    {
        QVERIFY(!m_mgr->engine());
        // Created before the bar, since the message is logged while the bar is being constructed.
        MessageCapture logs;
        WidgetPlayback bar;
        QVERIFY(logs.contains(QStringLiteral("no jsonMulInfo")));
        auto* slider = bar.findChild<QSlider*>(QStringLiteral("verticalSlider"));
        auto* label = bar.findChild<QLabel*>(QStringLiteral("label"));
        QCOMPARE(slider->value(), 1);
        QCOMPARE(label->text(), QStringLiteral("25"));
        // The scale starts at 0, so the handle of 25 stands a quarter up; it goes no lower.
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 4);
        // 0 is on the scale but not allowed as a value: the slider goes back to 1. The label shows
        // the value times 25, so 1 to 4 read 25 to 100.
        slider->setValue(0);
        QCOMPARE(slider->value(), 1);
        QCOMPARE(label->text(), QStringLiteral("25"));
        // Created after the correction above, so it counts only the change to 3.
        QSignalSpy changes(&bar, &WidgetPlayback::mulInfoChange);
        slider->setValue(3);
        QCOMPARE(label->text(), QStringLiteral("75"));
        QCOMPARE(storedMultiple(), QStringLiteral("{\"number\":3}"));
        QCOMPARE(changes.count(), 1);
    }

    void theFirstLoginStartsTheEngineAndSelectsTheFirstDevices()
    {
        QVERIFY(!QFileInfo::exists(PathUtil::getDeviceIniPath()));
        LiveEventRecorder events({QLatin1String(ZoLiveEvent::EngineInit)});
        login();
        LiveEngine* engine = m_mgr->engine();
        QVERIFY(engine && engine->isInitialized());
        QVERIFY(m_mgr->deviceManager() && m_mgr->audioMixer() && m_mgr->streamMessenger());
        QTRY_COMPARE_WITH_TIMEOUT(events.count(QLatin1String(ZoLiveEvent::EngineInit)), 1, kWait);
        // The engine logs into the log folder under a dated name.
        QCOMPARE(QDir(engine->logDir()), QDir(PathUtil::getLogDir()));
        QVERIFY2(QRegularExpression(QStringLiteral("^video_%1_\\d{13}\\.log$")
                                        .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))))
                     .match(engine->logFileName())
                     .hasMatch(),
            qPrintable(engine->logFileName()));
        QVERIFY(QFileInfo::exists(engine->logDir() + engine->logFileName()));
        // The stored multiple of the bar above reached the engine.
        QCOMPARE(engine->volumeMultiple(), 3);
        // Every kind selects its first (here: only) device, and the file keeps the choice.
        ZoDeviceMgr* devices = ZoDeviceMgr::instance();
        QCOMPARE(devices->cameraList().devices.size(), 1);
        QCOMPARE(devices->cameraList().selectedId, QStringLiteral("virtual:camera"));
        QCOMPARE(devices->cameraList().selectedName, QStringLiteral("Test camera"));
        QCOMPARE(devices->microphoneList().selectedId, QStringLiteral("virtual:microphone"));
        QCOMPARE(devices->speakerList().selectedId, QStringLiteral("virtual:speaker"));
        // Each kind of device has its own key. The file did not exist before the login, so these
        // entries were written by the selection itself.
        QCOMPARE(iniValue(QStringLiteral("MyCamGuid")), QStringLiteral("virtual:camera"));
        QCOMPARE(iniValue(QStringLiteral("MyMicGuid")), QStringLiteral("virtual:microphone"));
        QCOMPARE(iniValue(QStringLiteral("MySpkGuid")), QStringLiteral("virtual:speaker"));
    }

    void aSecondLoginStartsTheEngineAgainWithANewLogFile()
    {
        LiveEngine* engine = m_mgr->engine();
        const QString first = engine->logFileName();
        QTest::qWait(5); // the name carries the milliseconds
        LiveEventRecorder events({QLatin1String(ZoLiveEvent::EngineInit)});
        login();
        QVERIFY(engine->isInitialized());
        // A login while the engine runs restarts the same engine object under a new log name.
        QVERIFY(engine->logFileName() != first);
        QTRY_COMPARE_WITH_TIMEOUT(events.count(QLatin1String(ZoLiveEvent::EngineInit)), 1, kWait);
        QFile log(engine->logDir() + engine->logFileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // The new file holds the end of the old run as well as the new start, so the name has to
        // be changed before the engine is released.
        QVERIFY(text.contains("release: the engine has stopped"));
        QVERIFY(text.contains("start: user 1001"));
    }

    void theStoredMultipleReachesTheEngine_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("multiple");
        QTest::newRow("none") << QString() << 1;
        QTest::newRow("number") << QStringLiteral("{\"number\":2}") << 2;
        QTest::newRow("digits-text") << QStringLiteral("{\"number\":\"3\"}") << 3;
        // The multiple is kept within 1 to 4, so 9 becomes 4 and -2 becomes 1. Where no number can
        // be read, 1 is used.
        QTest::newRow("too-high") << QStringLiteral("{\"number\":9}") << 4;
        QTest::newRow("too-low") << QStringLiteral("{\"number\":-2}") << 1;
        QTest::newRow("no-number") << QStringLiteral("{\"volume\":2}") << 1;
        QTest::newRow("not-json") << QStringLiteral("{number") << 1;
    }

    void theStoredMultipleReachesTheEngine()
    {
        QFETCH(QString, stored);
        QFETCH(int, multiple);
        SettingsUtil::setValue(QStringLiteral("enhance/multiple"), stored);
        // Moved to 4 first, so in the rows that expect less the value found must come from
        // initVolume() and not from an earlier row.
        m_mgr->engine()->setVolumeMultiple(4);
        m_mgr->initVolume();
        QCOMPARE(m_mgr->engine()->volumeMultiple(), multiple);
        // The bar reads the setting on its own, so it has to apply the same limits as the engine
        // manager.
        WidgetPlayback bar;
        QCOMPARE(bar.value(), multiple);
    }

    void theSliderStoresAndAppliesTheMultiple()
    {
        SettingsUtil::setValue(QStringLiteral("enhance/multiple"), QStringLiteral("{\"number\":2}"));
        WidgetPlayback bar;
        auto* slider = bar.findChild<QSlider*>(QStringLiteral("verticalSlider"));
        slider->setValue(4);
        QCOMPARE(m_mgr->engine()->volumeMultiple(), 4);
        QCOMPARE(storedMultiple(), QStringLiteral("{\"number\":4}"));
        QCOMPARE(bar.findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("100"));
    }

    void anUnpluggedSavedDeviceFallsBackToTheFirst()
    {
        ZoDeviceMgr* devices = ZoDeviceMgr::instance();
        // The virtual set has no such device, so for the manager it is like a saved camera that
        // has been unplugged.
        devices->setDeviceConfig(QStringLiteral("MyCamGuid"), QStringLiteral("v4l2src:/dev/video9"));
        QCOMPARE(
            devices->getDeviceConfig(QStringLiteral("MyCamGuid")), QStringLiteral("v4l2src:/dev/video9"));
        QSignalSpy updates(devices, &ZoDeviceMgr::onDeviceUpdate);
        ZoLiveUtils::instance()->dispatchEvent(QLatin1String(ZoLiveEvent::DeviceRefresh), KxAny());
        // Checked at once: an event raised on the GUI thread is handled before dispatchEvent()
        // returns.
        QCOMPARE(updates.count(), 1);
        QCOMPARE(devices->cameraList().selectedId, QStringLiteral("virtual:camera"));
        // The fallback is saved as well, so the id of the missing camera is gone from the file and
        // will not be selected again when that camera returns.
        QCOMPARE(iniValue(QStringLiteral("MyCamGuid")), QStringLiteral("virtual:camera"));
        QCOMPARE(devices->getDeviceConfig(QStringLiteral("hasDeviceChecked")), QString());
    }

    void withoutAnEngineARefreshChangesNothing()
    {
        LiveEngine* engine = m_mgr->engine();
        // Only the manager's pointer is taken away; the engine itself keeps running. It is set
        // again at the end, since the following tests need it.
        m_mgr->setEngine(nullptr);
        ZoDeviceMgr* devices = ZoDeviceMgr::instance();
        QSignalSpy updates(devices, &ZoDeviceMgr::onDeviceUpdate);
        ZoLiveUtils::instance()->dispatchEvent(QLatin1String(ZoLiveEvent::DeviceRefresh), KxAny());
        QCOMPARE(updates.count(), 0);
        // The last known list is kept, not emptied.
        QCOMPARE(devices->cameraList().devices.size(), 1);
        QCOMPARE(devices->setMicrophoneTest(true), int(ZoLiveResult::NotInitialized));
        m_mgr->setEngine(engine);
    }

    void theCameraPreviewGoesOnAndOff()
    {
        ZoDeviceMgr* devices = ZoDeviceMgr::instance();
        ZoCpuVideoRender preview;
        QCOMPARE(devices->setCameraPreview(&preview, true), int(ZoLiveResult::Ok));
        QTRY_VERIFY_WITH_TIMEOUT(preview.frameCount() >= 2, kWait);
        QCOMPARE(devices->setCameraPreview(&preview, false), int(ZoLiveResult::Ok));
        // The view is cleared before the call returns, so no wait is needed here.
        QVERIFY(!preview.hasFrame());
        const int stopped = preview.frameCount();
        QTest::qWait(300);
        QCOMPARE(preview.frameCount(), stopped);
    }

    void mixingStopsOnlyTheFileStartedLast()
    {
        const QString first = m_dir.filePath(QStringLiteral("first.wav"));
        const QString second = m_dir.filePath(QStringLiteral("second.wav"));
        QVERIFY(LiveTestSupport::writeToneWav(first, 3000));
        QVERIFY(LiveTestSupport::writeToneWav(second, 3000, 660));
        auto* audio = Singleton<AgoraAudioMgr>::instance();
        AudioMixer* mixer = m_mgr->audioMixer();
        QSignalSpy starts(audio, &AgoraAudioMgr::signal_onStartAudioMixing);
        QCOMPARE(audio->startAudioMixing(first, false, true, 1), 0);
        QCOMPARE(audio->startAudioMixing(second, false, true, 1), 0);
        QCOMPARE(starts.count(), 2);
        MessageCapture logs;
        // The second start took over from the first file, so a late stop for the first is refused
        // with -1 and leaves the second playing, as the position below shows.
        QCOMPARE(audio->stopAudioMixing(first), -1);
        QVERIFY(logs.contains(QStringLiteral("different file, return")));
        QVERIFY(mixer->getMixingPosition() >= 0);
        QCOMPARE(audio->stopAudioMixing(second), 0);
        QCOMPARE(mixer->getMixingPosition(), -1);
        // The remembered file stays: stopping it again reaches the mixer again.
        QCOMPARE(audio->stopAudioMixing(second), 0);
        QCOMPARE(audio->lastFilePath(), second);
        // The same file can be started again after a stop, and the signal is raised for it too.
        QCOMPARE(audio->startAudioMixing(second, false, true, 1), 0);
        QCOMPARE(starts.count(), 3);
        // Without a path there is no comparison with the remembered file: whatever plays is
        // stopped.
        QCOMPARE(audio->stopAudioMixing(), 0);
    }
};

// The playback bar and the preview are widgets, so the full application object is needed here.
QTEST_MAIN(TestLiveManagers)
#include "test_livemanagers.moc"
