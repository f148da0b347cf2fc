#include "live/livegst.h"

#include "live/livegstlibrary.h"

#include <QDebug>
#include <mutex>

namespace LiveGst {

bool ensureInitialized()
{
    static std::once_flag once;
    static bool initialized = false;
    std::call_once(once, [] {
        if (!liveGstLibrary().load())
            return; // the reason is logged
        GError* error = nullptr;
        initialized = gst_init_check(nullptr, nullptr, &error);
        if (!initialized) {
            qCritical().noquote() << "GStreamer did not start:" << (error ? error->message : "unknown error");
            g_clear_error(&error);
        }
    });
    return initialized;
}

GstElement* binFromDescription(const QString& description, const QString& name)
{
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(
        description.toUtf8().constData(), TRUE /* ghost unlinked pads */, &error);
    if (!bin || error) {
        qCritical().noquote() << "live: cannot build" << name << "from" << description << ":"
                              << (error ? error->message : "unknown error");
        g_clear_error(&error);
        if (bin)
            gst_object_unref(bin);
        return nullptr;
    }
    gst_object_set_name(GST_OBJECT(bin), name.toUtf8().constData());
    return bin;
}

bool hasElement(const char* factory)
{
    GstElementFactory* found = gst_element_factory_find(factory);
    if (!found)
        return false;
    gst_object_unref(found);
    return true;
}

} // namespace LiveGst
