#pragma once

#include "live/zolivedevicelist.h"

#include <QMap>
#include <QObject>
#include <QString>

class IZoLiveVideoView;
class KxAny;

// The device lists of the live engine by kind ("audio": playout devices, "micphone": recording
// devices, "camera"), the user's choice of each, remembered in the device INI file and applied to
// the engine, and the engine's device tests. Loaded at every login and refreshed whenever the engine
// reports a device change. GUI thread only.
class ZoDeviceMgr : public QObject
{
    Q_OBJECT
public:
    static ZoDeviceMgr* instance();
    ~ZoDeviceMgr() override;

    // Loads the lists from the engine and selects the saved devices (or the first ones). Nothing
    // changes when the engine has no device manager.
    void initDevices();
    // The engine's "ZOLIVE_DEVICE_REFRESH": loads the lists again, then onDeviceUpdate.
    void onDeviceRefresh(const QString& eventType, const KxAny& data);

    ZoLiveDeviceList& speakerList() { return deviceList(QStringLiteral("audio")); }
    ZoLiveDeviceList& microphoneList() { return deviceList(QStringLiteral("micphone")); }
    ZoLiveDeviceList& cameraList() { return deviceList(QStringLiteral("camera")); }
    // The list of one kind; an empty one is made when the kind is missing.
    ZoLiveDeviceList& deviceList(const QString& kind) { return m_devices[kind]; }

    // Makes the device with id current (a listed id stands; otherwise the first listed device),
    // stores its id under "MySpkGuid" / "MyMicGuid" / "MyCamGuid" and applies it to the engine.
    void selectSpeaker(const QString& id);
    void selectMicrophone(const QString& id);
    void selectCamera(const QString& id);

    // The device INI file: a value, empty when absent; writing one.
    QString getDeviceConfig(const QString& key) const;
    void setDeviceConfig(const QString& key, const QString& value);

    // The device preview into view (uid LiveEngine::kPreviewUid) and the camera test.
    virtual int setCameraPreview(IZoLiveVideoView* view, bool on);
    virtual int setMicrophoneTest(bool on);
    // Plays the test sound file (an empty name stops it); the flag goes to the engine unchanged.
    virtual void playSpeakerTest(const QString& fileName, bool flag);

signals:
    // The lists were loaded again after a device change.
    void onDeviceUpdate();

private:
    ZoDeviceMgr();
    void loadDevices();
    void select(const QString& kind, const QString& key, int engineKind, const QString& id);

    QMap<QString, ZoLiveDeviceList> m_devices;
};
