#pragma once

#include "live/zolivedevicelist.h"

#include <QMap>
#include <QObject>
#include <QString>

// The device lists of the live engine, by kind: "audio" (playout devices), "micphone" (recording
// devices) and "camera". A kind that was never loaded has an empty list.
class ZoDeviceMgr : public QObject
{
    Q_OBJECT
public:
    static ZoDeviceMgr* instance();

    ZoLiveDeviceList& speakerList() { return deviceList(QStringLiteral("audio")); }
    ZoLiveDeviceList& microphoneList() { return deviceList(QStringLiteral("micphone")); }
    ZoLiveDeviceList& cameraList() { return deviceList(QStringLiteral("camera")); }

    // The list of one kind; an empty one is made when the kind is missing.
    ZoLiveDeviceList& deviceList(const QString& kind) { return m_devices[kind]; }

private:
    ZoDeviceMgr() = default;
    QMap<QString, ZoLiveDeviceList> m_devices;
};
