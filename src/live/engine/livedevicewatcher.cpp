/*
 * Keeps one list of devices per kind and makes GStreamer elements from its entries. In system mode
 * start() sets up a device monitor and lists what it finds; later device messages pass from the
 * bus handler through the gate to a queued rescan(), which swaps the lists and emits the signal
 * only when something differs. In virtual mode the lists are fixed and there is neither monitor
 * nor gate. The lists own a reference to each GstDevice they hold, so they are replaced and
 * emptied through releaseLists(). stop() undoes either mode and also runs at the start of start()
 * and in the destructor.
 */
#include "live/engine/livedevicewatcher.h"

#include "live/engine/enginegst.h"
#include "live/engine/liveenginelog.h"
#include "live/engine/livehandoff.h"
#include "utility/startupconfig.h"

#include <QCryptographicHash>

namespace {
// The filter class the monitor is given for a kind; kindOf() is the way back. A kind that is
// neither recording nor playout counts as a camera here.
const char* monitorClass(int kind)
{
    switch (kind) {
    case ZoLiveDeviceRecording:
        return "Audio/Source";
    case ZoLiveDevicePlayout:
        return "Audio/Sink";
    default:
        return "Video/Source";
    }
}

// Returns 0 for a device of no listed kind, which listSystemDevices() then skips. The order
// matters only for a device that has several of these classes: the first match wins, so it is
// listed once.
int kindOf(GstDevice* device)
{
    if (gst_device_has_classes(device, "Video/Source"))
        return ZoLiveDeviceCamera;
    if (gst_device_has_classes(device, "Audio/Source"))
        return ZoLiveDeviceRecording;
    if (gst_device_has_classes(device, "Audio/Sink"))
        return ZoLiveDevicePlayout;
    return 0;
}

// Accepts null properties and gives an empty string for a missing field or one that is not a
// string, so callers can compare the result directly.
QString stringProperty(GstStructure* properties, const char* name)
{
    const gchar* value = properties ? gst_structure_get_string(properties, name) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// The id of a device that stays the same across runs: the element that opens it and the device
// name that element is given (the sound server's sink or source name, the camera's device node).
QString stableId(GstDevice* device, const QString& displayName)
{
    // The element is made only to read which device it was set up with, and is dropped again below
    // without ever being started.
    GstElement* element = gst_device_create_element(device, nullptr);
    QString id;
    if (element) {
        GstElementFactory* factory = gst_element_get_factory(element);
        const QString factoryName
            = factory ? QString::fromUtf8(GST_OBJECT_NAME(factory)) : QStringLiteral("device");
        // The first property that exists and is not empty decides. A v4l2src whose "device" is
        // /dev/video0 gives "v4l2src:/dev/video0", and the two other names are not tried.
        for (const char* property : {"device", "device-path", "device-name"}) {
            if (!g_object_class_find_property(G_OBJECT_GET_CLASS(element), property))
                continue;
            gchar* value = nullptr;
            g_object_get(element, property, &value, nullptr);
            if (value && *value)
                id = factoryName + QLatin1Char(':') + QString::fromUtf8(value);
            g_free(value);
            if (!id.isEmpty())
                break;
        }
        // Without a device name the id rests on the display name, marked with ":name:" to keep it
        // apart from the ids above. Such an id changes when the device is renamed.
        if (id.isEmpty())
            id = factoryName + QStringLiteral(":name:") + displayName;
        gst_object_unref(element);
    }
    // Reached when no element could be made. The id is then the first 16 of the 40 hex digits of
    // the display name's SHA-1, which is the same in every run for the same name.
    if (id.isEmpty()) {
        id = QStringLiteral("device:")
            + QString::fromLatin1(
                QCryptographicHash::hash(displayName.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    }
    return id;
}
} // namespace

LiveDeviceWatcher::LiveDeviceWatcher(QObject* parent)
    : QObject(parent)
{
}

LiveDeviceWatcher::~LiveDeviceWatcher()
{
    stop();
}

LiveDeviceWatcher::Mode LiveDeviceWatcher::configuredMode()
{
    // Case and surrounding blanks do not matter, so " Virtual " selects the virtual set. Any other
    // value, or none, means the system's devices.
    const QString set = StartupConfig::value(QStringLiteral("live/device_set")).trimmed().toLower();
    return set == QLatin1String("virtual") ? VirtualDevices : SystemDevices;
}

QString LiveDeviceWatcher::virtualId(int kind)
{
    switch (kind) {
    case ZoLiveDeviceRecording:
        return QStringLiteral("virtual:microphone");
    case ZoLiveDevicePlayout:
        return QStringLiteral("virtual:speaker");
    default:
        return QStringLiteral("virtual:camera");
    }
}

// Fills the lists before it returns but does not emit signal_devicesChanged; a caller reads
// devices() afterwards. Calling it again switches modes, since the old monitor, gate and lists go
// first.
void LiveDeviceWatcher::start(Mode mode)
{
    stop();
    m_mode = mode;
    if (mode == VirtualDevices) {
        LiveEngineLog::info(QStringLiteral("devices: the virtual set"));
        replaceLists(virtualDevices());
        return;
    }
    m_gate = std::make_shared<LiveGate>(this);
    m_monitor = gst_device_monitor_new();
    for (int kind : {ZoLiveDeviceRecording, ZoLiveDevicePlayout, ZoLiveDeviceCamera}) {
        GstCaps* caps = gst_caps_new_empty_simple(kind == ZoLiveDeviceCamera ? "video/x-raw" : "audio/x-raw");
        gst_device_monitor_add_filter(m_monitor, monitorClass(kind), caps);
        // The monitor keeps its own reference to the caps, so this one is dropped.
        gst_caps_unref(caps);
    }
    // Lives as long as the bus handler. Its own share of the gate keeps the gate valid for a
    // handler call even after m_gate has been reset.
    struct HandlerData
    {
        std::shared_ptr<LiveGate> gate;
        LiveDeviceWatcher* self;
    };
    GstBus* bus = gst_device_monitor_get_bus(m_monitor);
    // The handler runs on whichever thread posts the message, so it does not touch the watcher
    // itself and leaves that to the closure given to the gate. It is installed before the monitor
    // starts, so no message is missed.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
            switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_DEVICE_ADDED:
            case GST_MESSAGE_DEVICE_REMOVED:
            case GST_MESSAGE_DEVICE_CHANGED: {
                const auto* handler = static_cast<HandlerData*>(data);
                LiveDeviceWatcher* self = handler->self;
                // Bursts of changes (a headset brings two devices) become one rescan.
                handler->gate->post([self] {
                    // The flag is set by the first change and makes the following ones return
                    // until the queued call runs: three messages in a row lead to one rescan.
                    if (self->m_rescanPosted)
                        return;
                    self->m_rescanPosted = true;
                    QMetaObject::invokeMethod(
                        self,
                        [self] {
                            // Cleared before the scan, so a change that arrives during it can
                            // queue another.
                            self->m_rescanPosted = false;
                            self->rescan();
                        },
                        Qt::QueuedConnection);
                });
                break;
            }
            default:
                break;
            }
            // A handler that answers GST_BUS_DROP has to release the message itself. Dropping
            // every message also keeps the bus queue from growing, as nothing here reads it.
            gst_message_unref(message);
            return GST_BUS_DROP;
        },
        new HandlerData {m_gate, this}, [](gpointer data) { delete static_cast<HandlerData*>(data); });
    gst_object_unref(bus);
    if (!gst_device_monitor_start(m_monitor))
        LiveEngineLog::warning(QStringLiteral("devices: the device monitor does not start; listing once"));
    replaceLists(listSystemDevices());
    const ZoLiveDeviceMap map = devices();
    LiveEngineLog::info(QStringLiteral("devices: %1 microphones, %2 speakers, %3 cameras")
                            .arg(map.value(ZoLiveDeviceRecording).size())
                            .arg(map.value(ZoLiveDevicePlayout).size())
                            .arg(map.value(ZoLiveDeviceCamera).size()));
}

// Can be called repeatedly or without a start. The gate is closed first, before the monitor is
// stopped, so that device messages arriving meanwhile meet a closed gate.
void LiveDeviceWatcher::stop()
{
    if (m_gate)
        m_gate->close();
    if (m_monitor) {
        gst_device_monitor_stop(m_monitor);
        GstBus* bus = gst_device_monitor_get_bus(m_monitor);
        // Removing the handler runs its destroy function, which deletes the HandlerData and its
        // share of the gate.
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_monitor);
        m_monitor = nullptr;
    }
    m_gate.reset();
    releaseLists(m_lists);
    m_lists.clear();
}

void LiveDeviceWatcher::rescan()
{
    // A rescan still queued when stop() ran ends here, because the monitor is gone.
    if (m_mode == VirtualDevices || !m_monitor)
        return;
    Lists lists = listSystemDevices();
    if (sameDevices(lists, m_lists)) {
        // The fresh lists hold references of their own, which must be dropped when the old lists
        // stay.
        releaseLists(lists);
        return;
    }
    replaceLists(std::move(lists));
    LiveEngineLog::info(QStringLiteral("devices: changed"));
    emit signal_devicesChanged();
}

ZoLiveDeviceMap LiveDeviceWatcher::devices() const
{
    ZoLiveDeviceMap map;
    for (auto it = m_lists.cbegin(); it != m_lists.cend(); ++it) {
        QVector<ZoLiveDevice>& list = map[it.key()];
        for (const Entry& entry : it.value())
            list.append(entry.device);
    }
    return map;
}

bool LiveDeviceWatcher::contains(int kind, const QString& id) const
{
    for (const Entry& entry : m_lists.value(kind)) {
        if (entry.device.id == id)
            return true;
    }
    return false;
}

// The result is a new element on each call, which the caller takes over. An unknown id is no
// error: the first entry is used, which for system devices is the default one if the system names
// one.
GstElement* LiveDeviceWatcher::createElement(int kind, const QString& id, QString* usedId) const
{
    const QVector<Entry> entries = m_lists.value(kind);
    if (entries.isEmpty())
        return nullptr;
    // Points into the local copy of the list, which lives until the function returns.
    const Entry* chosen = &entries.first();
    for (const Entry& entry : entries) {
        if (entry.device.id == id) {
            chosen = &entry;
            break;
        }
    }
    if (usedId)
        *usedId = chosen->device.id;
    if (chosen->gstDevice)
        return gst_device_create_element(chosen->gstDevice, nullptr);
    // The virtual devices move as real ones do, so a preview and a level meter visibly live: the
    // colour bars scroll, and two tones half a hertz apart swell and fade every two seconds (never
    // to silence within one level period).
    switch (kind) {
    case ZoLiveDeviceCamera:
        return EngineGst::makeBin(
            QStringLiteral("videotestsrc is-live=true pattern=smpte horizontal-speed=2"));
    // Each tone has amplitude 0.25, so the mix peaks at 0.5 when they are in step, about 128 on
    // the 0-255 level scale.
    case ZoLiveDeviceRecording:
        return EngineGst::makeBin(
            QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.25 ! audiomixer name=tones "
                           "audiotestsrc is-live=true wave=sine freq=440.5 volume=0.25 ! tones."));
    default:
        return EngineGst::makeBin(QStringLiteral("fakesink sync=true"));
    }
}

// Follows the same choice as createElement(), a listed id or else the first entry, without making
// an element. The two must change together.
QString LiveDeviceWatcher::resolveId(int kind, const QString& id) const
{
    const QVector<Entry> entries = m_lists.value(kind);
    if (entries.isEmpty())
        return QString();
    return contains(kind, id) ? id : entries.first().device.id;
}

// Copies of an Entry share the pointer without adding a reference, so one set of lists may be
// released once only. Setting the pointer to null makes a second pass over the same lists
// harmless.
void LiveDeviceWatcher::releaseLists(Lists& lists)
{
    for (QVector<Entry>& entries : lists) {
        for (Entry& entry : entries) {
            if (entry.gstDevice)
                gst_object_unref(entry.gstDevice);
            entry.gstDevice = nullptr;
        }
    }
}

LiveDeviceWatcher::Lists LiveDeviceWatcher::listSystemDevices() const
{
    Lists lists;
    if (!m_monitor)
        return lists;
    // Default devices are collected apart and put in front at the end, because the first entry is
    // the fallback for an unknown id. Found as A, B (default), C, the list becomes B, A, C.
    QMap<int, QVector<Entry>> defaults;
    GList* found = gst_device_monitor_get_devices(m_monitor);
    for (GList* item = found; item; item = item->next) {
        auto* device = GST_DEVICE(item->data);
        const int kind = kindOf(device);
        GstStructure* properties = gst_device_get_properties(device);
        // The sound server's monitor of a speaker is no microphone.
        const bool isMonitor = stringProperty(properties, "device.class") == QLatin1String("monitor");
        // Stays false when the device has no such property; the device then keeps its place among
        // the others.
        gboolean isDefault = FALSE;
        if (properties)
            gst_structure_get_boolean(properties, "is-default", &isDefault);
        if (properties)
            gst_structure_free(properties);
        if (kind == 0 || (kind == ZoLiveDeviceRecording && isMonitor)) {
            // The found list carries a reference for each device, so a skipped one is released
            // here, while a kept one passes its reference to the entry.
            gst_object_unref(device);
            continue;
        }
        gchar* name = gst_device_get_display_name(device);
        Entry entry;
        entry.device.name = QString::fromUtf8(name ? name : "");
        g_free(name);
        entry.device.id = stableId(device, entry.device.name);
        entry.gstDevice = device; // takes the list's reference
        (isDefault ? defaults[kind] : lists[kind]).append(entry);
    }
    // Frees the list's nodes only; the devices' references have been passed on or dropped in the
    // loop.
    g_list_free(found);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        lists[it.key()] = it.value() + lists.value(it.key());
    return lists;
}

LiveDeviceWatcher::Lists LiveDeviceWatcher::virtualDevices()
{
    Lists lists;
    lists[ZoLiveDeviceCamera].append(Entry {{QStringLiteral("Test camera"), virtualId(ZoLiveDeviceCamera)}});
    lists[ZoLiveDeviceRecording].append(
        Entry {{QStringLiteral("Test tone microphone"), virtualId(ZoLiveDeviceRecording)}});
    lists[ZoLiveDevicePlayout].append(
        Entry {{QStringLiteral("Null speaker"), virtualId(ZoLiveDevicePlayout)}});
    return lists;
}

// Compares position by position, so the same devices in another order count as a change. That is
// how a new default, which moves to the front, reaches the listeners.
bool LiveDeviceWatcher::sameDevices(const Lists& a, const Lists& b)
{
    for (int kind : {ZoLiveDeviceRecording, ZoLiveDevicePlayout, ZoLiveDeviceCamera}) {
        const QVector<Entry> left = a.value(kind);
        const QVector<Entry> right = b.value(kind);
        if (left.size() != right.size())
            return false;
        for (int i = 0; i < left.size(); ++i) {
            if (!(left.at(i).device == right.at(i).device))
                return false;
        }
    }
    return true;
}

// Takes over the references in lists. Releasing the old set first leaves the new one valid even
// when both name the same GstDevice, since each holds its own reference.
void LiveDeviceWatcher::replaceLists(Lists lists)
{
    releaseLists(m_lists);
    m_lists = std::move(lists);
}
