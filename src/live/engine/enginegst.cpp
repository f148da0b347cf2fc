#include "live/engine/enginegst.h"

#include "live/engine/liveenginelog.h"

#include <algorithm>
#include <cmath>
#include <gst/video/video.h>
#include <mutex>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// Allocations from this size up are mapped on their own, and unmapped when freed.
constexpr int kLargeBufferBytes = 128 * 1024;

// Pictures and codec frames are large buffers that streaming threads make and drop all the time.
// glibc raises its mapping threshold to the largest block freed so far, so after the first picture
// is dropped such buffers come from the threads' heaps, where the memory stays resident (in a
// class of five about 14 MiB per client) however few are alive. A fixed threshold keeps them apart.
void keepLargeBuffersApart()
{
#ifdef __GLIBC__
    if (mallopt(M_MMAP_THRESHOLD, kLargeBufferBytes) != 1)
        LiveEngineLog::warning(QStringLiteral("memory: the allocator keeps its sliding threshold"));
#endif
}

struct MappedFrame
{
    GstVideoFrame frame;
    GstSample* sample;
};

void releaseMappedFrame(void* info)
{
    auto* mapped = static_cast<MappedFrame*>(info);
    gst_video_frame_unmap(&mapped->frame);
    gst_sample_unref(mapped->sample);
    delete mapped;
}
} // namespace

bool EngineGst::init(QString* error)
{
    static std::once_flag once;
    static bool ok = false;
    static QString reason;
    std::call_once(once, [] {
        keepLargeBuffersApart();
        GError* gerror = nullptr;
        ok = gst_init_check(nullptr, nullptr, &gerror);
        if (!ok) {
            reason = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("GStreamer cannot start");
            g_clear_error(&gerror);
            return;
        }
        LiveEngineLog::captureGstreamerLog();
    });
    if (!ok && error)
        *error = reason;
    return ok;
}

GstElement* EngineGst::makeElement(const char* factory, const char* name)
{
    GstElement* element = gst_element_factory_make(factory, name);
    if (!element)
        LiveEngineLog::error(QStringLiteral("missing GStreamer element %1").arg(QLatin1String(factory)));
    return element;
}

GstElement* EngineGst::makeBin(const QString& description)
{
    GError* gerror = nullptr;
    GstElement* bin = gst_parse_bin_from_description_full(
        description.toUtf8().constData(), TRUE, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &gerror);
    if (!bin || gerror) {
        LiveEngineLog::error(QStringLiteral("cannot build \"%1\": %2")
                                 .arg(description, gerror ? QString::fromUtf8(gerror->message) : QString()));
        g_clear_error(&gerror);
        if (bin)
            gst_object_unref(bin);
        return nullptr;
    }
    return bin;
}

GstElement* EngineGst::child(GstElement* bin, const char* name)
{
    return bin ? gst_bin_get_by_name(GST_BIN(bin), name) : nullptr;
}

ZoLiveVideoFramePtr EngineGst::frameFromSample(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)
        || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx)
        return nullptr;
    auto* mapped = new MappedFrame;
    if (!gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ)) {
        delete mapped;
        return nullptr;
    }
    mapped->sample = gst_sample_ref(sample);
    auto frame = std::make_shared<ZoLiveVideoFrame>();
    frame->image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)),
        GST_VIDEO_FRAME_WIDTH(&mapped->frame), GST_VIDEO_FRAME_HEIGHT(&mapped->frame),
        GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0), QImage::Format_RGB32, &releaseMappedFrame, mapped);
    frame->timestampUs = g_get_monotonic_time();
    return frame;
}

QString EngineGst::audioCaps()
{
    return QStringLiteral("audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved");
}

int EngineGst::levelFromDecibels(double peakDb)
{
    if (!std::isfinite(peakDb))
        return 0;
    const double amplitude = std::pow(10.0, peakDb / 20.0);
    return int(std::lround(std::min(1.0, std::max(0.0, amplitude)) * 255.0));
}

int EngineGst::levelOf(GstMessage* message)
{
    const GstStructure* structure = gst_message_get_structure(message);
    if (!structure || !gst_structure_has_name(structure, "level"))
        return -1;
    const GValue* peaks = gst_structure_get_value(structure, "peak");
    double loudest = -INFINITY;
    // The level element gives one peak per channel in a GValueArray.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (peaks && G_VALUE_TYPE(peaks) == g_type_from_name("GValueArray")) {
        auto* array = static_cast<GValueArray*>(g_value_get_boxed(peaks));
        for (guint i = 0; array && i < array->n_values; ++i)
            loudest = std::max(loudest, g_value_get_double(g_value_array_get_nth(array, i)));
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    return levelFromDecibels(loudest);
}
