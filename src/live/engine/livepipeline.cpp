/*
 * Runs one GStreamer pipeline at a time and turns its bus messages into Qt signals. run() takes a
 * pipeline, gives it a fresh gate and a synchronous bus handler, and sets it playing; stop()
 * undoes this in the reverse sense and may be called when nothing runs. Element messages go to the
 * subclass at once on the posting thread, while errors, warnings and end of stream travel through
 * the gate to handleMessage() on the object's own thread.
 */
#include "live/engine/livepipeline.h"

#include "live/engine/enginegst.h"
#include "live/engine/liveenginelog.h"
#include "live/engine/livehandoff.h"

LivePipeline::LivePipeline(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
{
}

LivePipeline::~LivePipeline()
{
    stop();
}

namespace {
struct BusHandlerData
{
    // Shared with m_gate, so the handler can ask it from a streaming thread without touching the
    // object's member.
    std::shared_ptr<LiveGate> gate;
    LivePipeline* self;
};
} // namespace

bool LivePipeline::run(GstElement* pipeline)
{
    // Ends any earlier run first; this happens even if the new pipeline is null.
    stop();
    if (!pipeline)
        return false;
    m_pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    // A new gate for each run: messages still queued from the previous run hold the old, closed
    // gate and are dropped.
    m_gate = std::make_shared<LiveGate>(this);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // Installed before the pipeline plays, so its first messages are caught too. The bus owns the
    // handler data and deletes it when stop() replaces the handler.
    gst_bus_set_sync_handler(bus, &LivePipeline::busSyncHandler, new BusHandlerData {m_gate, this},
        [](gpointer data) { delete static_cast<BusHandlerData*>(data); });
    gst_object_unref(bus);
    // Catches only an immediate failure. A start that goes on asynchronously counts as success
    // here, and a later error arrives through the bus.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        LiveEngineLog::error(QStringLiteral("%1: the pipeline does not start").arg(m_name));
        stop();
        return false;
    }
    LiveEngineLog::info(QStringLiteral("%1: started").arg(m_name));
    return true;
}

void LivePipeline::stop()
{
    if (!m_pipeline)
        return;
    // Closed first, so that functions already queued find the gate shut. Do not call stop() from
    // one of the pipeline's own streaming threads: the state change below would wait for the
    // calling thread.
    m_gate->close();
    // Joins the pipeline's threads: no bus message or sample callback of it runs after this.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
    m_gate.reset();
    LiveEngineLog::info(QStringLiteral("%1: stopped").arg(m_name));
}

bool LivePipeline::takeElementMessage(GstMessage*)
{
    return false;
}

void LivePipeline::postToGui(std::function<void()> function)
{
    // Set before the pipeline's threads start and dropped only after they have been joined.
    std::shared_ptr<LiveGate> gate = m_gate;
    if (!gate)
        return;
    gate->post(std::move(function));
}

// On failure both elements stay with the caller, who must release them.
bool LivePipeline::linkBins(GstElement* source, GstElement* sink)
{
    if (gst_element_link(source, sink))
        return true;
    LiveEngineLog::error(
        QStringLiteral("cannot link %1 to %2")
            .arg(QString::fromUtf8(GST_OBJECT_NAME(source)), QString::fromUtf8(GST_OBJECT_NAME(sink))));
    return false;
}

GstBusSyncReply LivePipeline::busSyncHandler(GstBus*, GstMessage* message, gpointer data)
{
    const auto* handler = static_cast<BusHandlerData*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ELEMENT:
        // The pipeline's threads run only while its object holds it (stop() joins them).
        if (handler->gate->isOpen())
            handler->self->takeElementMessage(message);
        break;
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_WARNING:
    case GST_MESSAGE_EOS: {
        // The queued function needs its own reference, as the handler's is released below.
        std::shared_ptr<GstMessage> held = EngineGst::share(gst_message_ref(message));
        std::shared_ptr<LiveGate> gate = handler->gate;
        LivePipeline* self = handler->self;
        // A message of a pipeline that has been stopped since is stale: the closed gate drops it.
        gate->post([held, self] { self->handleMessage(held.get()); });
        break;
    }
    default:
        break;
    }
    // A handler that answers GST_BUS_DROP must release the message itself. Nothing is left on the
    // bus's queue, so no one has to poll it.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void LivePipeline::handleMessage(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_WARNING: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        const bool isError = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        if (isError)
            gst_message_parse_error(message, &error, &debug);
        else
            gst_message_parse_warning(message, &error, &debug);
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        // One arg() call with all the texts replaces them in a single pass, so a "%1" inside
        // GStreamer's text is not taken for a placeholder.
        const QString line = QStringLiteral("%1: %2 from %3: %4 (%5)")
                                 .arg(m_name, isError ? QStringLiteral("error") : QStringLiteral("warning"),
                                     QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))), text,
                                     QString::fromUtf8(debug ? debug : ""));
        g_clear_error(&error);
        g_free(debug);
        if (!isError) {
            LiveEngineLog::warning(line);
            return;
        }
        LiveEngineLog::error(line);
        // Before the signal, so a slot finds the pipeline stopped and may start it again. Further
        // errors of the same run are dropped by the gate closed here.
        stop();
        emit signal_failed(text);
        return;
    }
    case GST_MESSAGE_EOS:
        emit signal_endOfStream();
        return;
    default:
        return;
    }
}
