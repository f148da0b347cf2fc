#pragma once

#include "live/zolivedevice.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <gst/gst.h>
#include <memory>

class LiveGate;

// The devices the engine can use, by kind. Either the system's (cameras, microphones and speakers
// that GStreamer's device monitor sees, followed while it runs) or a virtual set for machines
// without devices and for tests: a test camera (scrolling colour bars), a test tone microphone (a
// tone that swells and fades) and a silent speaker.
class LiveDeviceWatcher : public QObject
{
    Q_OBJECT
public:
    enum Mode
    {
        SystemDevices,
        VirtualDevices,
    };

    explicit LiveDeviceWatcher(QObject* parent = nullptr);
    ~LiveDeviceWatcher() override;

    // The mode of the start-up configuration "live/device_set": "virtual", or the system's.
    static Mode configuredMode();

    void start(Mode mode);
    void stop();
    // Lists the devices again; signal_devicesChanged when the lists differ.
    void rescan();

    ZoLiveDeviceMap devices() const;
    bool contains(int kind, const QString& id) const;
    // A new element of the device of kind with id, or of the kind's first device when the id is
    // not listed; usedId tells which. Null when the kind has no device.
    GstElement* createElement(int kind, const QString& id, QString* usedId = nullptr) const;
    // The id createElement would use; empty when the kind has no device.
    QString resolveId(int kind, const QString& id) const;

    static QString virtualId(int kind);

signals:
    void signal_devicesChanged();

private:
    struct Entry
    {
        ZoLiveDevice device;
        GstDevice* gstDevice = nullptr; // null for a virtual device
    };
    using Lists = QMap<int, QVector<Entry>>;

    static void releaseLists(Lists& lists);
    Lists listSystemDevices() const;
    static Lists virtualDevices();
    static bool sameDevices(const Lists& a, const Lists& b);
    void replaceLists(Lists lists);

    Mode m_mode = SystemDevices;
    GstDeviceMonitor* m_monitor = nullptr;
    std::shared_ptr<LiveGate> m_gate;
    bool m_rescanPosted = false;
    Lists m_lists;
};
