/*
 * Carries samples from GStreamer's streaming threads to a Qt object's thread, and from one engine
 * stream into other pipelines' app sources. A streaming thread enters through an appsink callback,
 * which hands each sample to a relay or a tap. The relay stores it under its mutex and posts a
 * delivery through the gate; that delivery calls the receiver and then adjusts the scaler. The tap
 * instead pushes the sample straight on to its sources, on the calling thread. Elements are
 * remembered by weak reference, so neither class keeps a pipeline's parts alive.
 */
#include "live/engine/livehandoff.h"

#include "live/engine/enginegst.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <algorithm>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

// ---- LiveGate ----

LiveGate::LiveGate(QObject* target)
    : m_target(target)
{
}

void LiveGate::post(std::function<void()> function)
{
    // Held across the check and the queueing, so close() cannot clear the target between the two.
    QMutexLocker locker(&m_mutex);
    if (!m_target)
        return;
    // The queued call owns the gate, which may lose its other owners before the target's event
    // loop gets to it.
    std::shared_ptr<LiveGate> self = shared_from_this();
    QMetaObject::invokeMethod(
        m_target,
        [self, function] {
            // Asked again on the target's thread, because close() may have run while the call was
            // queued. isOpen() releases the mutex before function runs, so function may itself
            // close the gate without deadlocking.
            if (self->isOpen())
                function();
        },
        Qt::QueuedConnection);
}

// Must run before the target is destroyed, since the gate holds a plain pointer to it. Calls
// already queued then do nothing.
void LiveGate::close()
{
    QMutexLocker locker(&m_mutex);
    m_target = nullptr;
}

bool LiveGate::isOpen() const
{
    QMutexLocker locker(&m_mutex);
    return m_target != nullptr;
}

// ---- LiveFrameRelay ----

namespace {
// Holds a shared owner as an appsink's callback data, dropped with the appsink.
template <typename T> struct CallbackOwner
{
    // Keeps the receiver alive for as long as the appsink can call it.
    std::shared_ptr<T> owner;
    static void destroy(gpointer data) { delete static_cast<CallbackOwner*>(data); }
};

template <typename T> GstFlowReturn pullInto(GstAppSink* sink, gpointer data)
{
    // Returns a reference owned here, or null once the sink has ended or stopped. push() takes
    // whatever references it needs, so this one is dropped afterwards.
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    static_cast<CallbackOwner<T>*>(data)->owner->push(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

template <typename T> void attachAppSink(GstElement* appsink, const std::shared_ptr<T>& owner)
{
    // Zeroed, so the callbacks that are not set stay null. GStreamer copies the struct, which may
    // therefore live on the stack.
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = &pullInto<T>;
    gst_app_sink_set_callbacks(
        GST_APP_SINK(appsink), &callbacks, new CallbackOwner<T> {owner}, &CallbackOwner<T>::destroy);
}
} // namespace

namespace {
void freeWeakRef(GWeakRef* ref)
{
    if (!ref)
        return;
    g_weak_ref_clear(ref);
    delete ref;
}

GWeakRef* weakRefTo(GstElement* element)
{
    // On the heap because GObject records the address of a GWeakRef: it must not move while it is
    // set, as it would inside a growing vector.
    auto* ref = new GWeakRef;
    g_weak_ref_init(ref, element);
    return ref;
}

// The size of the raw pictures passing pad; invalid before they are negotiated.
QSize pictureSizeAt(GstPad* pad)
{
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (!caps)
        return QSize();
    QSize size;
    GstVideoInfo info;
    if (gst_video_info_from_caps(&info, caps))
        size = QSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
    gst_caps_unref(caps);
    return size;
}
} // namespace

LiveFrameRelay::LiveFrameRelay(std::shared_ptr<LiveGate> gate, Deliver deliver, Target target)
    : m_gate(std::move(gate))
    , m_deliver(std::move(deliver))
    , m_target(std::move(target))
    , m_converter(nullptr, &freeWeakRef)
    , m_filter(nullptr, &freeWeakRef)
{
}

QString LiveFrameRelay::scalerDescription()
{
    // One pass converts and scales; no borders: the views cut or place the picture themselves.
    return QStringLiteral("videoconvertscale name=scale add-borders=false ! "
                          "capsfilter name=size caps=video/x-raw,format=BGRx");
}

LiveFrameRelay::~LiveFrameRelay()
{
    if (m_latest)
        gst_sample_unref(m_latest);
}

void LiveFrameRelay::push(GstSample* sample)
{
    // Example: samples A, B and C arrive before the target's thread runs. A posts the delivery, B
    // and C only replace the stored sample, and the one delivery hands over C.
    QMutexLocker locker(&m_mutex);
    if (m_latest)
        gst_sample_unref(m_latest);
    m_latest = gst_sample_ref(sample);
    if (m_posted)
        return;
    m_posted = true;
    // Weak, so a queued delivery does not prolong the relay's life.
    std::weak_ptr<LiveFrameRelay> weak = shared_from_this();
    locker.unlock();
    m_gate->post([weak] {
        if (auto relay = weak.lock())
            relay->deliverLatest();
    });
}

void LiveFrameRelay::attach(GstElement* appsink)
{
    attachAppSink<LiveFrameRelay>(appsink, shared_from_this());
}

void LiveFrameRelay::scaleWith(GstElement* bin)
{
    GstElement* converter = EngineGst::child(bin, "scale");
    GstElement* filter = EngineGst::child(bin, "size");
    QMutexLocker locker(&m_mutex);
    m_converter.reset(converter ? weakRefTo(converter) : nullptr);
    m_filter.reset(filter ? weakRefTo(filter) : nullptr);
    // A newly attached filter has had no size set by this relay, so the next delivery must compare
    // against "no size".
    m_applied = QSize();
    locker.unlock();
    if (converter)
        gst_object_unref(converter);
    if (filter)
        gst_object_unref(filter);
}

void LiveFrameRelay::followTarget()
{
    if (!m_target)
        return;
    GstElement* converter = nullptr;
    GstElement* filter = nullptr;
    {
        // Taken only to turn the weak references into strong ones. The target callback and the
        // caps change below run unlocked, so push() is not held up by them.
        QMutexLocker locker(&m_mutex);
        if (!m_converter || !m_filter)
            return;
        converter = static_cast<GstElement*>(g_weak_ref_get(m_converter.get()));
        filter = static_cast<GstElement*>(g_weak_ref_get(m_filter.get()));
    }
    if (converter && filter) {
        // Measured before the scaler. The size behind it is the one set here and would feed back
        // into the choice.
        GstPad* input = gst_element_get_static_pad(converter, "sink");
        const QSize source = pictureSizeAt(input);
        if (input)
            gst_object_unref(input);
        QSize wanted = source.isValid() ? m_target(source) : QSize();
        if (wanted == source)
            wanted = QSize(); // as they come: a new size from the sender passes too
        bool change = false;
        {
            QMutexLocker locker(&m_mutex);
            // Before negotiation the source is invalid and so is wanted; without the first test
            // that would wipe a size already applied. Example: 1280x720 wanted at 640x360 sets the
            // caps once, and later deliveries with the same answer change nothing.
            change = source.isValid() && wanted != m_applied;
            if (change)
                m_applied = wanted;
        }
        if (change) {
            // The converter takes the new size with the next picture.
            GstCaps* caps = wanted.isValid()
                ? gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                    wanted.width(), "height", G_TYPE_INT, wanted.height(), nullptr)
                : gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
            g_object_set(filter, "caps", caps, nullptr);
            // The filter holds its own reference to the caps.
            gst_caps_unref(caps);
        }
    }
    if (converter)
        gst_object_unref(converter);
    if (filter)
        gst_object_unref(filter);
}

void LiveFrameRelay::deliverLatest()
{
    GstSample* sample = nullptr;
    {
        // Sample and flag are taken in one step, so a sample that comes during the delivery below
        // posts a new one.
        QMutexLocker locker(&m_mutex);
        sample = m_latest;
        m_latest = nullptr;
        m_posted = false;
    }
    if (!sample)
        return;
    const ZoLiveVideoFramePtr frame = EngineGst::frameFromSample(sample);
    gst_sample_unref(sample);
    if (frame)
        m_deliver(frame);
    // Runs even when the sample gave no frame, on the same thread as the delivery, as the target
    // callback requires.
    followTarget();
}

// ---- LiveSendTap ----

LiveSendTap::~LiveSendTap() = default;

GstElement* LiveSendTap::createSource(const QString& caps, const char* namePrefix)
{
    GstElement* source = EngineGst::makeElement("appsrc", nullptr);
    if (!source)
        return nullptr;
    GstElement* bin = gst_bin_new(nullptr);
    GstCaps* parsed = gst_caps_from_string(caps.toUtf8().constData());
    // At most eight samples wait in each source, which bounds how far a slow channel can lag
    // behind.
    g_object_set(source, "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME, "caps", parsed,
        "max-buffers", guint64(8), "leaky-type", 2 /* downstream: drop the oldest */, nullptr);
    gst_caps_unref(parsed);
    gst_bin_add(GST_BIN(bin), source);
    GstPad* pad = gst_element_get_static_pad(source, "src");
    // The ghost pad lets the bin be linked like a plain element; the bin takes ownership of it.
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
    gst_object_unref(pad);
    // The source's address makes the name unique among the living sources, as elements within one
    // bin need distinct names.
    gchar* name = g_strdup_printf("%s%p", namePrefix, static_cast<void*>(source));
    gst_object_set_name(GST_OBJECT(bin), name);
    g_free(name);
    auto* ref = new GWeakRef;
    g_weak_ref_init(ref, source);
    // Registered last, so push() sees the source only once it is fully set up.
    QMutexLocker locker(&m_mutex);
    m_sources.emplace_back(ref, &freeWeakRef);
    return bin;
}

void LiveSendTap::setEnabled(bool enabled)
{
    // A push() that has already collected its sources still finishes after this returns.
    QMutexLocker locker(&m_mutex);
    m_enabled = enabled;
}

// The caller must hold m_mutex and must unref every element returned.
std::vector<GstElement*> LiveSendTap::liveSources() const
{
    std::vector<GstElement*> sources;
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        auto* source = static_cast<GstElement*>(g_weak_ref_get(it->get()));
        if (!source) {
            it = m_sources.erase(it);
            continue;
        }
        sources.push_back(source);
        ++it;
    }
    return sources;
}

void LiveSendTap::push(GstSample* sample)
{
    std::vector<GstElement*> sources;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_enabled)
            return;
        sources = liveSources();
    }
    // Done without the lock; the strong references keep the sources alive meanwhile. Pushing a
    // sample does not take ownership of it, so the same one serves all sources.
    for (GstElement* source : sources) {
        gst_app_src_push_sample(GST_APP_SRC(source), sample);
        gst_object_unref(source);
    }
}

void LiveSendTap::attach(GstElement* appsink)
{
    attachAppSink<LiveSendTap>(appsink, shared_from_this());
}

int LiveSendTap::sourceCount() const
{
    std::vector<GstElement*> sources;
    {
        QMutexLocker locker(&m_mutex);
        sources = liveSources();
    }
    for (GstElement* source : sources)
        gst_object_unref(source);
    return int(sources.size());
}
