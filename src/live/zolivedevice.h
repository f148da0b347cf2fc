#pragma once

#include <QMap>
#include <QString>
#include <QVector>

// Device kinds of the engine's device map.
enum ZoLiveDeviceKind
{
    ZoLiveDeviceRecording = 1, // microphones
    ZoLiveDevicePlayout = 2, // speakers and headsets
    ZoLiveDeviceCamera = 4,
};

// One device as the engine lists it. The id stays the same for the same device across runs.
struct ZoLiveDevice
{
    QString name;
    QString id;

    bool operator==(const ZoLiveDevice& other) const { return name == other.name && id == other.id; }
};

// The engine's devices by kind (ZoLiveDeviceKind), each list in the engine's order: the system's
// default device first.
using ZoLiveDeviceMap = QMap<int, QVector<ZoLiveDevice>>;
