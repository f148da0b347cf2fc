/*
 * Keeps the speaker, microphone and camera lists in step with the live engine and carries each
 * choice to the list, the INI file and the engine. initDevices and the engine's refresh event both
 * run loadDevices, which replaces the lists and then selects the saved ids; a choice by the user
 * takes the same way through select. The device manager is fetched anew at each use and may be
 * null, in which case the lists stay as they are.
 */
#include "mgr/zodevicemgr.h"

#include "live/devicemanager.h"
#include "live/liveengine.h"
#include "live/zoliveresult.h"
#include "live/zoliveutils.h"
#include "mgr/zostrovamgr.h"
#include "utility/pathutil.h"

#include <QSettings>
#include <QtDebug>

namespace {
// Keys of the three lists in m_devices. The header's accessors spell out the same texts, so both
// must change together, or a lookup would create a separate empty list.
const char* const kSpeaker = "audio";
const char* const kMicrophone = "micphone";
const char* const kCamera = "camera";
} // namespace

ZoDeviceMgr* ZoDeviceMgr::instance()
{
    static ZoDeviceMgr manager;
    return &manager;
}

ZoDeviceMgr::ZoDeviceMgr()
{
    // The registration holds this object's address, so the destructor must remove it with the same
    // three arguments.
    ZoLiveUtils::instance()->registEventHandle(
        QLatin1String(ZoLiveEvent::DeviceRefresh), &ZoDeviceMgr::onDeviceRefresh, this);
}

ZoDeviceMgr::~ZoDeviceMgr()
{
    // At process exit the dispatcher may already be gone.
    if (ZoLiveUtils::exists()) {
        ZoLiveUtils::instance()->removeEventHandle(
            QLatin1String(ZoLiveEvent::DeviceRefresh), &ZoDeviceMgr::onDeviceRefresh, this);
    }
}

void ZoDeviceMgr::initDevices()
{
    qInfo() << "initDevices";
    loadDevices();
}

void ZoDeviceMgr::onDeviceRefresh(const QString& eventType, const KxAny& data)
{
    Q_UNUSED(data)
    qInfo().noquote() << "onDeviceRefresh" << eventType;
    if (!ZoStrovaMgr::instance()->deviceManager())
        return;
    loadDevices();
    // Sent even when the engine listed no device and the old lists were kept.
    emit onDeviceUpdate();
}

void ZoDeviceMgr::loadDevices()
{
    DeviceManager* manager = ZoStrovaMgr::instance()->deviceManager();
    if (!manager) {
        qWarning() << "loadDevices: the live engine has no device manager";
        return;
    }
    const ZoLiveDeviceMap map = manager->deviceMap();
    if (map.isEmpty()) {
        qInfo() << "loadDevices: the engine lists no device; the lists stay";
        return;
    }
    // Each pair holds the name first and the id second, as select expects. A kind missing from the
    // map yields an empty list, so its old entries go while other kinds are filled.
    const auto entries = [&map](int kind) {
        QVector<QPair<QString, QString>> list;
        for (const ZoLiveDevice& device : map.value(kind))
            list.append(qMakePair(device.name, device.id));
        return list;
    };
    deviceList(QLatin1String(kMicrophone)).devices = entries(ZoLiveDeviceRecording);
    deviceList(QLatin1String(kCamera)).devices = entries(ZoLiveDeviceCamera);
    deviceList(QLatin1String(kSpeaker)).devices = entries(ZoLiveDevicePlayout);
    qInfo("loadDevices: %d microphones, %d cameras, %d speakers", int(microphoneList().devices.size()),
        int(cameraList().devices.size()), int(speakerList().devices.size()));
    // Selecting also writes back: if the saved camera is no longer listed, the first listed one
    // takes its place in the INI file.
    selectCamera(getDeviceConfig(QStringLiteral("MyCamGuid")));
    selectMicrophone(getDeviceConfig(QStringLiteral("MyMicGuid")));
    selectSpeaker(getDeviceConfig(QStringLiteral("MySpkGuid")));
}

void ZoDeviceMgr::selectSpeaker(const QString& id)
{
    select(QLatin1String(kSpeaker), QStringLiteral("MySpkGuid"), ZoLiveDevicePlayout, id);
}

void ZoDeviceMgr::selectMicrophone(const QString& id)
{
    select(QLatin1String(kMicrophone), QStringLiteral("MyMicGuid"), ZoLiveDeviceRecording, id);
}

void ZoDeviceMgr::selectCamera(const QString& id)
{
    select(QLatin1String(kCamera), QStringLiteral("MyCamGuid"), ZoLiveDeviceCamera, id);
}

void ZoDeviceMgr::select(const QString& kind, const QString& key, int engineKind, const QString& id)
{
    ZoLiveDeviceList& list = deviceList(kind);
    QString chosen = id;
    bool listed = false;
    // An empty id never counts as listed, so with nothing saved the first device is taken.
    for (const auto& entry : qAsConst(list.devices))
        listed = listed || (!id.isEmpty() && entry.second == id);
    // With A and B listed, B stays B and an unknown C becomes A. With an empty list the id passes
    // through unchanged, and the list keeps its previous selected name and id.
    if (!listed && !list.devices.isEmpty())
        chosen = list.devices.first().second;
    for (const auto& entry : qAsConst(list.devices)) {
        if (entry.second == chosen) {
            list.selectedName = entry.first;
            list.selectedId = entry.second;
            break;
        }
    }
    qInfo().noquote() << "select" << kind << "device:" << list.selectedName << chosen;
    // Stored before the engine is looked for, so a choice made without a device manager is still
    // there at the next load.
    setDeviceConfig(key, chosen);
    DeviceManager* manager = ZoStrovaMgr::instance()->deviceManager();
    if (!manager)
        return;
    switch (engineKind) {
    case ZoLiveDevicePlayout:
        manager->setPlayoutDevice(chosen);
        break;
    case ZoLiveDeviceRecording:
        manager->setRecordingDevice(chosen);
        break;
    default:
        manager->setCamera(chosen);
        break;
    }
}

QString ZoDeviceMgr::getDeviceConfig(const QString& key) const
{
    const QSettings settings(PathUtil::getDeviceIniPath(), QSettings::IniFormat);
    return settings.value(key).toString();
}

void ZoDeviceMgr::setDeviceConfig(const QString& key, const QString& value)
{
    QSettings settings(PathUtil::getDeviceIniPath(), QSettings::IniFormat);
    settings.setValue(key, value);
    // Writes now rather than when the object is destroyed, so that the status below reflects the
    // write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCritical().noquote() << "the device settings cannot be written:" << settings.fileName();
}

int ZoDeviceMgr::setCameraPreview(IZoLiveVideoView* view, bool on)
{
    LiveEngine* engine = ZoStrovaMgr::instance()->engine();
    DeviceManager* manager = ZoStrovaMgr::instance()->deviceManager();
    if (!engine || !manager)
        return ZoLiveResult::NotInitialized;
    // The view is in place before the camera test starts; when switching off, it is replaced by
    // null before the test stops.
    engine->setupLocalVideo(on ? view : nullptr, LiveEngine::kPreviewUid);
    return manager->enableCameraTest(on);
}

int ZoDeviceMgr::setMicrophoneTest(bool on)
{
    DeviceManager* manager = ZoStrovaMgr::instance()->deviceManager();
    return manager ? manager->enableMicrophoneTest(on) : ZoLiveResult::NotInitialized;
}

void ZoDeviceMgr::playSpeakerTest(const QString& fileName, bool flag)
{
    // Without a device manager the call does nothing, and unlike the other two tests it returns no
    // code.
    if (DeviceManager* manager = ZoStrovaMgr::instance()->deviceManager())
        manager->playTestFile(fileName, flag);
}
