/*
 * Wraps GStreamer start-up, bin building and element lookups so that failures come back as false,
 * null or -1. The rank helpers and openAndClose start GStreamer themselves through
 * ensureInitialized, while binFromDescription and hasElement rely on the caller having done so.
 */
#include "live/livegst.h"

#include <QDebug>
#include <mutex>

namespace LiveGst {

bool ensureInitialized()
{
    // The first result is kept for the process: after a failed start, later calls return false
    // without trying again.
    static std::once_flag once;
    static bool initialized = false;
    std::call_once(once, [] {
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
    // The parser can set an error and still return a bin; such a partial bin is dropped as well,
    // so a non-null result was parsed without error.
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

namespace {
Ptr<GstPluginFeature> feature(const char* factory)
{
    if (!ensureInitialized())
        return nullptr;
    // The lookup returns a reference that the caller owns, which Ptr gives back.
    return Ptr<GstPluginFeature>(gst_registry_lookup_feature(gst_registry_get(), factory));
}
} // namespace

bool excludeFromAutomaticChoice(const char* factory)
{
    const Ptr<GstPluginFeature> found = feature(factory);
    if (!found)
        return false;
    gst_plugin_feature_set_rank(found.get(), GST_RANK_NONE);
    return true;
}

int rankOf(const char* factory)
{
    const Ptr<GstPluginFeature> found = feature(factory);
    return found ? int(gst_plugin_feature_get_rank(found.get())) : -1;
}

bool openAndClose(const char* factory)
{
    if (!ensureInitialized())
        return false;
    GstElement* made = gst_element_factory_make(factory, nullptr);
    if (!made)
        return false;
    // A new element has a floating reference; sinking it makes it a real one that Ptr can release.
    const Ptr<GstElement> element(GST_ELEMENT(gst_object_ref_sink(made)));
    const bool ready = gst_element_set_state(element.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    // Needed after a failed READY too, because an element must be in NULL before its last
    // reference goes.
    gst_element_set_state(element.get(), GST_STATE_NULL);
    return ready;
}

} // namespace LiveGst
