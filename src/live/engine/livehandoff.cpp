#include "live/engine/livehandoff.h"

#include "live/engine/enginegst.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <algorithm>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

// ---- LiveGate ----

LiveGate::LiveGate(QObject* target)
    : m_target(target)
{
}

void LiveGate::post(std::function<void()> function)
{
    QMutexLocker locker(&m_mutex);
    if (!m_target)
        return;
    std::shared_ptr<LiveGate> self = shared_from_this();
    QMetaObject::invokeMethod(
        m_target,
        [self, function] {
            if (self->isOpen())
                function();
        },
        Qt::QueuedConnection);
}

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
    std::shared_ptr<T> owner;
    static void destroy(gpointer data) { delete static_cast<CallbackOwner*>(data); }
};

template <typename T> GstFlowReturn pullInto(GstAppSink* sink, gpointer data)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    static_cast<CallbackOwner<T>*>(data)->owner->push(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

template <typename T> void attachAppSink(GstElement* appsink, const std::shared_ptr<T>& owner)
{
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = &pullInto<T>;
    gst_app_sink_set_callbacks(
        GST_APP_SINK(appsink), &callbacks, new CallbackOwner<T> {owner}, &CallbackOwner<T>::destroy);
}
} // namespace

LiveFrameRelay::LiveFrameRelay(std::shared_ptr<LiveGate> gate, Deliver deliver)
    : m_gate(std::move(gate))
    , m_deliver(std::move(deliver))
{
}

LiveFrameRelay::~LiveFrameRelay()
{
    if (m_latest)
        gst_sample_unref(m_latest);
}

void LiveFrameRelay::push(GstSample* sample)
{
    QMutexLocker locker(&m_mutex);
    if (m_latest)
        gst_sample_unref(m_latest);
    m_latest = gst_sample_ref(sample);
    if (m_posted)
        return;
    m_posted = true;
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

void LiveFrameRelay::deliverLatest()
{
    GstSample* sample = nullptr;
    {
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
}

// ---- LiveSendTap ----

namespace {
void freeWeakRef(GWeakRef* ref)
{
    g_weak_ref_clear(ref);
    delete ref;
}
} // namespace

LiveSendTap::~LiveSendTap() = default;

GstElement* LiveSendTap::createSource(const QString& caps, const char* namePrefix)
{
    GstElement* source = EngineGst::makeElement("appsrc", nullptr);
    if (!source)
        return nullptr;
    GstElement* bin = gst_bin_new(nullptr);
    GstCaps* parsed = gst_caps_from_string(caps.toUtf8().constData());
    g_object_set(source, "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME, "caps", parsed,
        "max-buffers", guint64(8), "leaky-type", 2 /* downstream: drop the oldest */, nullptr);
    gst_caps_unref(parsed);
    gst_bin_add(GST_BIN(bin), source);
    GstPad* pad = gst_element_get_static_pad(source, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
    gst_object_unref(pad);
    gchar* name = g_strdup_printf("%s%p", namePrefix, static_cast<void*>(source));
    gst_object_set_name(GST_OBJECT(bin), name);
    g_free(name);
    auto* ref = new GWeakRef;
    g_weak_ref_init(ref, source);
    QMutexLocker locker(&m_mutex);
    m_sources.emplace_back(ref, &freeWeakRef);
    return bin;
}

void LiveSendTap::setEnabled(bool enabled)
{
    QMutexLocker locker(&m_mutex);
    m_enabled = enabled;
}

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
