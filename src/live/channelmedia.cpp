/*
 * Runs one GStreamer pipeline that sends the local sound and pictures over WebRTC and decodes what
 * the other members send, either mixing and showing it here or handing it to the engine's sinks.
 * start() has to succeed before a publisher, subscriber or data peer can be created, and stop()
 * takes those down before the pipeline. Incoming streams reach linkIncoming on streaming threads,
 * and bus messages become calls through the poster. What those threads need sits in Shared, Feed
 * and FrameGate; the maps and the gain in Shared are used under its mutex.
 */
#include "live/channelmedia.h"

#include "live/livegst.h"

#include <QDebug>
#include <QRandomGenerator>
#include <cmath>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

namespace {

const char* const kUidKey = "norvale-uid";
// Counted in quarter steps: setVolumeMultiple multiplies by 0.25, so 40 gives exactly 10.0 and 4
// leaves the sound as it is.
constexpr int kMaxVolumeMultiple = 40; // the volume element's ceiling is 10.0

// A level message's loudest channel RMS in dB mapped to 0 (-60 dB and below) .. 255 (0 dB).
int levelFromMessage(const GstStructure* structure)
{
    // Without an rms field the result is -1, which onBusMessage takes as no measurement; 0 is a
    // real result and means silence.
    const GValue* rms = gst_structure_get_value(structure, "rms");
    if (!rms)
        return -1;
    // Starts far below the -60 dB floor, so an array without channels, or one holding only digital
    // silence, ends as 0.
    double loudest = -200.0;
    if (GST_VALUE_HOLDS_ARRAY(rms)) {
        for (guint i = 0; i < gst_value_array_get_size(rms); ++i)
            loudest = qMax(loudest, g_value_get_double(gst_value_array_get_value(rms, i)));
    } else {
        // level still posts a GValueArray.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (G_VALUE_TYPE(rms) != g_value_array_get_type())
            return -1;
        auto* array = static_cast<GValueArray*>(g_value_get_boxed(rms));
        for (guint i = 0; array && i < array->n_values; ++i)
            loudest = qMax(loudest, g_value_get_double(g_value_array_get_nth(array, i)));
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    if (!std::isfinite(loudest) || loudest <= -60.0)
        return 0;
    if (loudest >= 0.0)
        return 255;
    // Linear in dB and cut to a whole number: -30 dB gives 30 / 60 * 255 = 127.5, so 127, and -6
    // dB gives 229.
    return int((loudest + 60.0) / 60.0 * 255.0);
}

// The new element carries a floating reference, which the bin it is added to takes over. A missing
// plugin gives null and a log line, so callers test the result before they configure or link
// anything.
GstElement* make(const char* factory, const char* name = nullptr)
{
    GstElement* element = gst_element_factory_make(factory, name);
    if (!element)
        qCritical().noquote() << "live: the GStreamer element" << factory << "is missing";
    return element;
}

// Ties a heap copy of the uid to the element, which deletes it when the element is destroyed or
// gets another uid. A level message can so be traced to its member through uidOf, without a table
// to keep in step.
void setUid(GstElement* element, const QString& uid)
{
    g_object_set_data_full(G_OBJECT(element), kUidKey, new QString(uid),
        [](gpointer data) { delete static_cast<QString*>(data); });
}

QString uidOf(GstObject* object)
{
    const auto* uid = static_cast<const QString*>(g_object_get_data(G_OBJECT(object), kUidKey));
    return uid ? *uid : QString();
}

// A source description may end in caps ("... ! video/x-raw,width=320"), which the parser only takes
// between two elements.
QString sourceDescription(const QString& description)
{
    return description + QStringLiteral(" ! identity");
}

// From 1 to 0xffffffef, because bounded() leaves out its upper limit; 0 is never drawn.
guint randomSsrc()
{
    return QRandomGenerator::global()->bounded(1u, 0xfffffff0u);
}

// The picture size only: the rate is held down by the frame gate, which (unlike videorate) never
// keeps a picture back until the next one comes.
GstCaps* rawVideoCaps(const ChannelVideoFormat& format)
{
    // Each side is raised to at least 16 pixels, so a format of 0 x 0 gives 16 x 16. The caller
    // owns the caps and unrefs them once they are set on the capsfilter.
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
        qMax(16, format.width), "height", G_TYPE_INT, qMax(16, format.height), "pixel-aspect-ratio",
        GST_TYPE_FRACTION, 1, 1, nullptr);
}

// Links neighbours in the order given and stops at the first pair that fails, leaving the earlier
// pairs linked. The elements must already be in the same bin, since GStreamer does not link
// elements with different parents.
bool linkMany(std::initializer_list<GstElement*> elements)
{
    GstElement* previous = nullptr;
    for (GstElement* element : elements) {
        if (previous && !gst_element_link(previous, element)) {
            qCritical().noquote() << "live: cannot link" << GST_ELEMENT_NAME(previous) << "to"
                                  << GST_ELEMENT_NAME(element);
            return false;
        }
        previous = element;
    }
    return true;
}

// A sink added to the running pipeline plays what comes at once instead of waiting, paused, for a
// first buffer: one that waits (a sink's default) takes the whole pipeline out of its playing state
// until every such sink has had its buffer, and the sound and the pictures of a member, linked at
// the same moment on two streaming threads, can leave one of them paused for good, its member's
// tile black. Every sink inside a bin is set too.
void playWithoutPreroll(GstElement* element)
{
    // A single element is changed only if it is a sink and has the async property; setting a
    // property that a sink does not have would log a GLib warning.
    if (!GST_IS_BIN(element)) {
        if (GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK)
            && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "async"))
            g_object_set(element, "async", FALSE, nullptr);
        return;
    }
    // The recursive iterator goes into nested bins by itself, so the loop handles the leaves and
    // passes over the inner bins.
    GstIterator* children = gst_bin_iterate_recurse(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(children, &item)) {
        case GST_ITERATOR_OK: {
            auto* child = GST_ELEMENT(g_value_get_object(&item));
            if (!GST_IS_BIN(child))
                playWithoutPreroll(child);
            // Gives back the reference to this child and leaves the value ready for the next one.
            g_value_reset(&item);
            break;
        }
        // The bin's children changed during the walk, so it starts over. Sinks already visited are
        // set again, which changes nothing.
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(children);
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(children);
}

// Logs once, when the first buffer passes pad (with keyOnly: the first that is not a delta unit,
// saying how many came before it), then takes itself off.
void logFirstBuffer(GstPad* pad, const QString& text, bool keyOnly)
{
    // The probe's own state. The destroy callback deletes it when the probe goes, be it through
    // GST_PAD_PROBE_REMOVE or together with its pad.
    struct Watch
    {
        QString text;
        bool keyOnly;
        int before = 0;
    };
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto* watch = static_cast<Watch*>(data);
            // Pictures that depend on earlier ones are counted and let through while the watch
            // goes on. With three of them before the key frame, the log line ends in "after 3
            // pictures without one".
            if (watch->keyOnly
                && GST_BUFFER_FLAG_IS_SET(GST_PAD_PROBE_INFO_BUFFER(info), GST_BUFFER_FLAG_DELTA_UNIT)) {
                ++watch->before;
                return GST_PAD_PROBE_OK;
            }
            if (watch->keyOnly && watch->before > 0)
                qInfo().noquote() << "live:" << watch->text << "after" << watch->before
                                  << "pictures without one";
            else
                qInfo().noquote() << "live:" << watch->text;
            return GST_PAD_PROBE_REMOVE;
        },
        new Watch {text, keyOnly}, [](gpointer data) { delete static_cast<Watch*>(data); });
}

// Logs the steps of a received stream that tell where its pictures stop: its first packet, (for
// video) its first key frame, the requests for one that go back to the sender, and the first
// decoded picture.
void watchReceivedStream(
    GstPad* incoming, GstElement* depay, GstElement* decoder, const QString& uid, const QString& media)
{
    // The probes have to be in place before the incoming pad is linked, or the first packet could
    // pass unseen; both callers link the pad after this call.
    logFirstBuffer(incoming, QStringLiteral("first %1 packet of %2").arg(media, uid), false);
    GstPad* decoded = gst_element_get_static_pad(decoder, "src");
    logFirstBuffer(decoded, QStringLiteral("first decoded %1 of %2").arg(media, uid), false);
    // The probe stays with the pad, which its element keeps, so the reference taken to set it can
    // go.
    gst_object_unref(decoded);
    if (media != QLatin1String("video"))
        return;
    GstPad* frames = gst_element_get_static_pad(depay, "src");
    logFirstBuffer(frames, QStringLiteral("first key frame of %1").arg(uid), true);
    gst_object_unref(frames);
    // An upstream event on this pad is on its way from the decoding elements back to webrtcbin. It
    // is logged and passed on unchanged.
    gst_pad_add_probe(
        incoming, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            if (gst_video_event_is_force_key_unit(GST_PAD_PROBE_INFO_EVENT(info)))
                qInfo().noquote() << "live: asking" << *static_cast<QString*>(data) << "for a key frame";
            return GST_PAD_PROBE_OK;
        },
        new QString(uid), [](gpointer data) { delete static_cast<QString*>(data); });
}
} // namespace

// One remote connection and the elements that play it. It is held by shared pointers in m_feeds
// and in running calls, while the peer's callback has only a weak one because the feed owns the
// peer. bin, ghostPad and volume are borrowed from the pipeline; mixerPad carries a reference of
// its own that removeSubscriber gives back.
struct ChannelMedia::Feed
{
    QString key;
    QString uid;
    GstElement* bin = nullptr; // owned by the pipeline
    std::unique_ptr<WebRtcPeer> peer;
    QMutex mutex; // guards the pads made on streaming threads
    GstPad* mixerPad = nullptr;
    GstPad* ghostPad = nullptr;
    GstElement* volume = nullptr;
};

// Shared and FrameGate live on the heap, so callbacks that hold a shared pointer can use them
// independently of this object's lifetime. The poster is stored in Shared because onBusMessage has
// no ChannelMedia to ask for it.
ChannelMedia::ChannelMedia(Poster poster)
    : m_shared(std::make_shared<Shared>())
    , m_frameGate(std::make_shared<FrameGate>())
{
    m_shared->post = std::move(poster);
}

ChannelMedia::~ChannelMedia()
{
    stop();
}

// Returns true with the pipeline set to play, or false with m_pipeline null again. Running media
// is stopped first, so a second call restarts with the new settings and ends all earlier peers.
bool ChannelMedia::start(const Settings& settings)
{
    stop();
    if (!LiveGst::ensureInitialized())
        return false;
    m_settings = settings;
    m_pipeline = gst_pipeline_new("norvale-live");
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // The handler gets its own shared pointer on the heap. The bus deletes it when the handler is
    // replaced, which stop() does by setting a null one.
    auto* keep = new std::shared_ptr<Shared>(m_shared);
    gst_bus_set_sync_handler(bus, &ChannelMedia::onBusMessage, keep,
        [](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
    gst_object_unref(bus);
    // m_mixer stays null in this mode, so linkIncoming must not reach its mixing branch;
    // linkToOutput takes every VP8 and Opus stream before that.
    if (m_settings.outputs.external()) {
        // The engine plays and shows the others: nothing here but the connections.
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            stop();
            return false;
        }
        qInfo().noquote() << "live: media pipeline started for the engine's outputs, jitter buffer"
                          << m_settings.jitterMs << "ms";
        return true;
    }

    // Everything heard is mixed here; a silent source keeps the mix running while nobody speaks.
    GstElement* silence = make("audiotestsrc", "silence");
    GstElement* silenceCaps = make("capsfilter");
    m_mixer = make("audiomixer", "mix");
    GstElement* mixCaps = make("capsfilter");
    GstElement* convert = make("audioconvert");
    GstElement* heard = make("level", "heard");
    GstElement* output
        = LiveGst::binFromDescription(m_settings.audioSinkDescription, QStringLiteral("playback"));
    if (!silence || !silenceCaps || !m_mixer || !mixCaps || !convert || !heard || !output) {
        // None of these is in a bin yet, so nothing owns them. ref_sink turns the floating
        // reference into a real one, and unref then frees the element.
        for (GstElement* element : {silence, silenceCaps, m_mixer, mixCaps, convert, heard, output}) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        m_mixer = nullptr;
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        return false;
    }
    GstCaps* caps = gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2");
    // 960 samples at 48000 a second make buffers of 20 ms. is-live paces the silence by the clock
    // instead of producing it as fast as it is taken.
    g_object_set(silence, "wave", 4 /* silence */, "is-live", TRUE, "samplesperbuffer", 960, nullptr);
    g_object_set(silenceCaps, "caps", caps, nullptr);
    g_object_set(mixCaps, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // Ten measurements a second of the whole mix. onBusMessage tells this element from the
    // members' level elements by its name, so the name must stay the same in both places.
    g_object_set(heard, "interval", guint64(100 * GST_MSECOND), "post-messages", TRUE, nullptr);
    gst_bin_add_many(
        GST_BIN(m_pipeline), silence, silenceCaps, m_mixer, mixCaps, convert, heard, output, nullptr);
    // The pipeline owns the elements from here on, so stop() is enough to clean up after a
    // failure.
    if (!linkMany({silence, silenceCaps, m_mixer, mixCaps, convert, heard, output})) {
        stop();
        return false;
    }
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        qCritical().noquote() << "live: the media pipeline does not start (audio output"
                              << m_settings.audioSinkDescription << ")";
        stop();
        return false;
    }
    qInfo().noquote() << "live: media pipeline started, jitter buffer" << m_settings.jitterMs << "ms";
    return true;
}

// Does nothing without a pipeline, so start() and the destructor call it unconditionally. The mute
// choices, the gain and the picture sinks are kept and apply again after the next start().
void ChannelMedia::stop()
{
    if (!m_pipeline)
        return;
    // Peers first: each stops its own element.
    removePublisher();
    m_data.reset();
    // removeSubscriber erases the entry it is given, so the loop takes the first one until none is
    // left instead of iterating over a changing map.
    while (!m_feeds.empty())
        removeSubscriber(m_feeds.begin()->first);
    // Ends the streaming threads before the bus handler and the pipeline's last reference held
    // here go.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
    m_mixer = nullptr;
    m_publishBin = nullptr;
    m_videoCaps = m_videoValve = m_videoEncoder = m_audioMute = nullptr;
    {
        QMutexLocker locker(&m_shared->mutex);
        m_shared->remoteVolumes.clear();
    }
    m_shared->lastRemoteMediaMs = 0;
    m_shared->heardLevel = 0;
}

// Runs in whichever thread posts the message, often a streaming thread, so it uses no member of
// ChannelMedia and leaves the callbacks to the poster. Every message ends in GST_BUS_DROP, so none
// gathers in the bus queue.
GstBusSyncReply ChannelMedia::onBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    // A copy of the pointer, so that the posted lambdas keep Shared alive until they have run.
    auto shared = *static_cast<std::shared_ptr<Shared>*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ELEMENT: {
        const GstStructure* structure = gst_message_get_structure(message);
        if (!structure || !gst_structure_has_name(structure, "level"))
            break;
        const int level = levelFromMessage(structure);
        if (level < 0)
            break;
        // The level of the mix is only stored. A level from another element belongs to one member
        // and is posted with the uid that setUid left on it.
        if (qstrcmp(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), "heard") == 0) {
            shared->heardLevel = level;
            break;
        }
        const QString uid = uidOf(GST_MESSAGE_SRC(message));
        if (uid.isEmpty())
            break;
        // onLevel is tested when the posted call runs, so a callback cleared in the meantime is
        // not called.
        shared->post([shared, uid, level] {
            if (shared->onLevel)
                shared->onLevel(uid, level);
        });
        break;
    }
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        const QString text
            = QStringLiteral("%1: %2").arg(QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))),
                error ? error->message : "unknown error");
        qCritical().noquote() << "live: media error:" << text << (debug ? debug : "");
        g_clear_error(&error);
        g_free(debug);
        shared->post([shared, text] {
            if (shared->onError)
                shared->onError(text);
        });
        break;
    }
    case GST_MESSAGE_WARNING: {
        GError* error = nullptr;
        gst_message_parse_warning(message, &error, nullptr);
        qWarning().noquote() << "live: media warning:" << GST_OBJECT_NAME(GST_MESSAGE_SRC(message))
                             << (error ? error->message : "");
        g_clear_error(&error);
        break;
    }
    case GST_MESSAGE_LATENCY: {
        GstObject* source = GST_MESSAGE_SRC(message);
        GstElement* pipeline = nullptr;
        // The message can come from an element deep inside webrtcbin, so the loop climbs through
        // all parents and keeps the outermost pipeline. Without one there is nothing to
        // recalculate.
        for (GstObject* parent = source; parent; parent = GST_OBJECT_PARENT(parent)) {
            if (GST_IS_PIPELINE(parent))
                pipeline = GST_ELEMENT(parent);
        }
        if (pipeline) {
            // The posted call needs a reference of its own, as stop() may let the pipeline go
            // before it runs. Posting also keeps the recalculation out of the thread that is just
            // sending the message.
            gst_object_ref(pipeline);
            shared->post([pipeline] {
                gst_bin_recalculate_latency(GST_BIN(pipeline));
                gst_object_unref(pipeline);
            });
        }
        break;
    }
    default:
        break;
    }
    return GST_BUS_DROP;
}

// ---- publishing ----

GstElement* ChannelMedia::buildVideoBranch(GstBin* bin, const ChannelSources& sources, QString* error)
{
    // Builds the chain from source to RTP and returns its last element, whose source pad goes to
    // webrtcbin; on failure it returns null with the error text set. A makeVideo function is
    // preferred to the description. Pictures are thinned out and muted ahead of the encoder, so
    // those dropped there cost no encoding.
    GstElement* source = sources.makeVideo
        ? sources.makeVideo()
        : LiveGst::binFromDescription(sourceDescription(sources.videoDescription), "video-source");
    if (!source) {
        *error = QStringLiteral("the video source cannot be built");
        return nullptr;
    }
    gst_object_set_name(GST_OBJECT(source), "video-source");
    GstElement* convert = make("videoconvert");
    GstElement* scale = make("videoscale");
    m_videoCaps = make("capsfilter", "video-format");
    m_videoValve = make("valve", "video-valve");
    GstElement* queue = make("queue");
    m_videoEncoder = make("vp8enc", "video-encoder");
    GstElement* pay = make("rtpvp8pay");
    GstElement* rtpCaps = make("capsfilter");
    const std::initializer_list<GstElement*> chain
        = {source, convert, scale, m_videoCaps, m_videoValve, queue, m_videoEncoder, pay, rtpCaps};
    // Elements are all made before this check, so when one is missing the others are freed
    // together. The member pointers set above are then stale until createPublisher calls
    // removePublisher, which clears them.
    for (GstElement* element : chain) {
        if (!element) {
            *error = QStringLiteral("a video element is missing");
            for (GstElement* other : chain) {
                if (other)
                    gst_object_unref(gst_object_ref_sink(other));
            }
            return nullptr;
        }
    }
    GstCaps* caps = rawVideoCaps(m_format);
    g_object_set(m_videoCaps, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // setVideoFormat uses the same limits of 1 to 60. An invalid next means that no turn is set
    // yet, so the first picture passes whatever its timestamp.
    m_frameGate->fps = qBound(1, m_format.fps, 60);
    m_frameGate->next = GST_CLOCK_TIME_NONE;
    GstPad* gatePad = gst_element_get_static_pad(m_videoCaps, "src");
    gst_pad_add_probe(gatePad, GST_PAD_PROBE_TYPE_BUFFER, &ChannelMedia::onFrameGate,
        new std::shared_ptr<FrameGate>(m_frameGate),
        [](gpointer data) { delete static_cast<std::shared_ptr<FrameGate>*>(data); });
    gst_object_unref(gatePad);
    // This reference is kept until removePublisher, because both onFrameGate and
    // setLocalVideoMuted ask for key frames through this pad.
    m_frameGate->encoderSource = gst_element_get_static_pad(m_videoEncoder, "src");
    m_frameGate->keyframeDue = false;
    gst_pad_add_probe(m_frameGate->encoderSource, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
        &ChannelMedia::onKeyframeRequest, new std::shared_ptr<FrameGate>(m_frameGate),
        [](gpointer data) { delete static_cast<std::shared_ptr<FrameGate>*>(data); });
    // A mute chosen before publishing holds from the first picture. The closed valve still passes
    // sticky events such as caps, so the encoder knows the format when it opens.
    g_object_set(
        m_videoValve, "drop-mode", 1 /* forward sticky events */, "drop", m_localVideoMuted, nullptr);
    // At most two pictures wait for the encoder. When it falls behind, the oldest is thrown away
    // and the source is not held up; the limits by time and bytes are off with 0.
    g_object_set(queue, "max-size-buffers", 2u, "max-size-time", guint64(0), "max-size-bytes", 0u, "leaky",
        2 /* downstream */, nullptr);
    // One encoder thread: libvpx's row threads wait for each other by spinning, which on a busy
    // machine turns into whole seconds of delay and several cores of load.
    g_object_set(m_videoEncoder, "deadline", gint64(1), "cpu-used", 8, "lag-in-frames", 0, "end-usage",
        1 /* cbr */, "target-bitrate", qMax(50, m_format.kbps) * 1000, "keyframe-max-dist", 300,
        "error-resilient", 1, "threads", 1, nullptr);
    const guint ssrc = randomSsrc();
    // The payloader and the caps below have to agree on SSRC and payload type, since the
    // capsfilter lets only matching caps through.
    g_object_set(pay, "pt", 96, "mtu", 1200u, "ssrc", ssrc, nullptr);
    // rtcp-fb-nack-pli: a member who joins late asks for, and gets, a keyframe at once.
    GstCaps* rtp
        = gst_caps_from_string("application/x-rtp,media=video,encoding-name=VP8,payload=96,"
                               "clock-rate=90000,rtcp-fb-nack-pli=(boolean)true,rtcp-fb-nack=(boolean)true");
    gst_caps_set_simple(rtp, "ssrc", G_TYPE_UINT, ssrc, nullptr);
    g_object_set(rtpCaps, "caps", rtp, nullptr);
    gst_caps_unref(rtp);
    // The bin owns the elements from here on, so a failed link needs no freeing: they go with the
    // bin in removePublisher.
    for (GstElement* element : chain)
        gst_bin_add(bin, element);
    if (!linkMany(chain)) {
        *error = QStringLiteral("the video branch does not link");
        return nullptr;
    }
    return rtpCaps;
}

GstElement* ChannelMedia::buildAudioBranch(
    GstBin* bin, const ChannelSources& sources, const QString& ownUid, QString* error)
{
    // Follows the same ownership and failure rules as the video branch. The mute stands before the
    // level element and the encoder, so while muted the own level reads as silence and the members
    // receive silence instead of a stream that stops.
    GstElement* source = sources.makeAudio
        ? sources.makeAudio()
        : LiveGst::binFromDescription(sourceDescription(sources.audioDescription), "audio-source");
    if (!source) {
        *error = QStringLiteral("the audio source cannot be built");
        return nullptr;
    }
    gst_object_set_name(GST_OBJECT(source), "audio-source");
    GstElement* queue = make("queue");
    GstElement* convert = make("audioconvert");
    GstElement* resample = make("audioresample");
    m_audioMute = make("volume", "audio-mute");
    GstElement* level = make("level", "own-level");
    GstElement* encoder = make("opusenc");
    GstElement* pay = make("rtpopuspay");
    GstElement* rtpCaps = make("capsfilter");
    const std::initializer_list<GstElement*> chain
        = {source, queue, convert, resample, m_audioMute, level, encoder, pay, rtpCaps};
    for (GstElement* element : chain) {
        if (!element) {
            *error = QStringLiteral("an audio element is missing");
            for (GstElement* other : chain) {
                if (other)
                    gst_object_unref(gst_object_ref_sink(other));
            }
            return nullptr;
        }
    }
    // Holds at most 200 ms of sound and then drops the oldest, so a short stall does not turn into
    // lasting delay.
    g_object_set(queue, "max-size-time", guint64(200 * GST_MSECOND), "leaky", 2, nullptr);
    g_object_set(m_audioMute, "mute", m_localAudioMuted, nullptr);
    // The engine measures its own microphone when it plays the others itself.
    g_object_set(level, "interval", guint64(100 * GST_MSECOND), "post-messages",
        !m_settings.outputs.external(), nullptr);
    setUid(level, ownUid);
    // 20 ms at 32 kbit/s come to about 80 bytes of sound in each of 50 packets a second.
    g_object_set(encoder, "bitrate", 32000, "frame-size", 20, nullptr);
    // The SSRC is named in the offer: the server tells the streams of a connection apart by it.
    const guint ssrc = randomSsrc();
    g_object_set(pay, "pt", 111, "mtu", 1200u, "ssrc", ssrc, nullptr);
    GstCaps* rtp = gst_caps_from_string(
        "application/"
        "x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2");
    gst_caps_set_simple(rtp, "ssrc", G_TYPE_UINT, ssrc, nullptr);
    g_object_set(rtpCaps, "caps", rtp, nullptr);
    gst_caps_unref(rtp);
    for (GstElement* element : chain)
        gst_bin_add(bin, element);
    if (!linkMany(chain)) {
        *error = QStringLiteral("the audio branch does not link");
        return nullptr;
    }
    return rtpCaps;
}

// Requesting the sink pad makes webrtcbin create the transceiver for the stream. It is marked
// send-only, so the offer does not invite media back, and for video do-nack lets lost packets be
// sent again. Only the local references are dropped at the end; webrtcbin keeps the requested pad.
bool ChannelMedia::linkToWebrtc(GstElement* from, GstElement* webrtc, const char* media)
{
    GstPad* source = gst_element_get_static_pad(from, "src");
    GstPad* sink = gst_element_request_pad_simple(webrtc, "sink_%u");
    const bool linked = source && sink && gst_pad_link(source, sink) == GST_PAD_LINK_OK;
    if (linked) {
        GstWebRTCRTPTransceiver* transceiver = nullptr;
        g_object_get(sink, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
            if (qstrcmp(media, "video") == 0)
                g_object_set(transceiver, "do-nack", TRUE, nullptr);
            gst_object_unref(transceiver);
        }
    } else {
        qCritical().noquote() << "live: cannot link the" << media << "branch to webrtcbin";
    }
    if (source)
        gst_object_unref(source);
    if (sink)
        gst_object_unref(sink);
    return linked;
}

WebRtcPeer* ChannelMedia::createPublisher(
    const ChannelSources& sources, const QString& ownUid, QString* error)
{
    // There is at most one publisher. An earlier one is taken down first, which ends the pointer
    // returned for it; the new peer also stays owned by this object.
    removePublisher();
    if (!m_pipeline) {
        *error = QStringLiteral("the media pipeline is not running");
        return nullptr;
    }
    m_publishBin = gst_bin_new("publish");
    gst_bin_add(GST_BIN(m_pipeline), m_publishBin);
    m_publisher = std::make_unique<WebRtcPeer>(GST_BIN(m_publishBin), QStringLiteral("publisher"),
        m_settings.iceAddress, m_settings.jitterMs, m_shared->post);
    if (!m_publisher->element()) {
        *error = QStringLiteral("webrtcbin is missing");
        removePublisher();
        return nullptr;
    }
    // webrtcbin holds what it sends until the pipeline's latency has passed (its clocksync elements,
    // made as the streams are connected), which with a camera reporting one frame of latency delays
    // every picture by that frame. The sources are live: what comes is sent at once.
    g_signal_connect(m_publisher->element(), "deep-element-added",
        G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer) {
            GstElementFactory* factory = gst_element_get_factory(element);
            if (factory && qstrcmp(GST_OBJECT_NAME(factory), "clocksync") == 0)
                g_object_set(element, "sync", FALSE, nullptr);
        }),
        nullptr);
    // The branches come after the signal handler above, so that no clocksync element can appear
    // before it listens.
    if (sources.hasAudio()) {
        GstElement* audio = buildAudioBranch(GST_BIN(m_publishBin), sources, ownUid, error);
        if (!audio || !linkToWebrtc(audio, m_publisher->element(), "audio")) {
            removePublisher();
            return nullptr;
        }
    }
    if (sources.hasVideo()) {
        GstElement* video = buildVideoBranch(GST_BIN(m_publishBin), sources, error);
        if (!video || !linkToWebrtc(video, m_publisher->element(), "video")) {
            removePublisher();
            return nullptr;
        }
    }
    // Started last, when the branches are linked through to webrtcbin, because a source that
    // pushes into an unlinked pad stops with an error.
    if (!gst_element_sync_state_with_parent(m_publishBin)) {
        *error = QStringLiteral("the sources do not start");
        removePublisher();
        return nullptr;
    }
    return m_publisher.get();
}

void ChannelMedia::removePublisher()
{
    // The peer goes while its bin still exists, since its element sits inside. With nothing
    // published the whole method has no effect, which is why createPublisher can begin with it.
    m_publisher.reset();
    if (m_publishBin) {
        // The lock keeps a state change of the pipeline from starting the bin again. An element
        // has to be in the NULL state before its last reference goes, so the removal comes after
        // that.
        gst_element_set_locked_state(m_publishBin, TRUE);
        gst_element_set_state(m_publishBin, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_pipeline), m_publishBin);
        m_publishBin = nullptr;
    }
    // Released only after the bin has stopped: until then onFrameGate may use this pad on a
    // streaming thread.
    if (m_frameGate->encoderSource) {
        gst_object_unref(m_frameGate->encoderSource);
        m_frameGate->encoderSource = nullptr;
    }
    // These pointers were borrowed from the bin. Null tells the setters that no branch is running
    // and that they only have to remember the value.
    m_videoCaps = m_videoValve = m_videoEncoder = m_audioMute = nullptr;
}

void ChannelMedia::setLocalAudioMuted(bool muted)
{
    // Remembered even with nothing published; buildAudioBranch starts the next branch with it.
    m_localAudioMuted = muted;
    if (m_audioMute)
        g_object_set(m_audioMute, "mute", muted, nullptr);
}

void ChannelMedia::setLocalVideoMuted(bool muted)
{
    // Only the change from muted to unmuted asks for a key frame; setting the same state again
    // does not.
    const bool wasMuted = m_localVideoMuted;
    m_localVideoMuted = muted;
    if (!m_videoValve)
        return;
    g_object_set(m_videoValve, "drop", muted, nullptr);
    if (wasMuted && !muted && m_frameGate->encoderSource) {
        // The first picture after the pause is a keyframe, so every view shows it at once.
        m_frameGate->lastKeyframeMs = g_get_monotonic_time() / 1000;
        // The time is noted before asking, so requests from members within the next second fall
        // under the spacing rule.
        requestKeyframe(m_frameGate->encoderSource);
    }
}

namespace {
// The shortest time between key frames made for members. A key frame is much larger than an
// ordinary picture, so many requests at once must not each produce one.
constexpr qint64 kKeyframeSpacingMs = 1000;
const char* const kOwnRequest = "norvale-own";
} // namespace

void ChannelMedia::requestKeyframe(GstPad* encoderSource)
{
    // Sent to the encoder's source pad, where onKeyframeRequest sees it like a member's request.
    // The extra field marks it as an own one; without it the probe would drop it as too soon,
    // because both callers set lastKeyframeMs to the current time just before.
    GstEvent* event = gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0);
    gst_structure_set(gst_event_writable_structure(event), kOwnRequest, G_TYPE_BOOLEAN, TRUE, nullptr);
    gst_pad_send_event(encoderSource, event);
}

GstPadProbeReturn ChannelMedia::onKeyframeRequest(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    // With the last key frame at 5000 ms, a request at 5400 is dropped and sets keyframeDue; the
    // first picture to reach the gate at 6000 or later then asks the encoder. Several requests
    // within that second end in one key frame and one log line.
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!gst_video_event_is_force_key_unit(event))
        return GST_PAD_PROBE_OK;
    const GstStructure* structure = gst_event_get_structure(event);
    if (structure && gst_structure_has_field(structure, kOwnRequest))
        return GST_PAD_PROBE_OK;
    FrameGate& gate = **static_cast<std::shared_ptr<FrameGate>*>(data);
    const qint64 now = g_get_monotonic_time() / 1000;
    if (now - gate.lastKeyframeMs.load() >= kKeyframeSpacingMs) {
        gate.lastKeyframeMs = now;
        qInfo().noquote() << "live: a member asks for a key frame; it is made now";
        return GST_PAD_PROBE_OK;
    }
    // Too soon after the last one: one keyframe follows when its time comes (see onFrameGate).
    if (!gate.keyframeDue.exchange(true))
        qInfo().noquote() << "live: a member asks for a key frame; it follows within a second";
    return GST_PAD_PROBE_DROP;
}

GstPadProbeReturn ChannelMedia::onFrameGate(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    FrameGate& gate = **static_cast<std::shared_ptr<FrameGate>*>(data);
    // The gate runs for each picture of the source, which makes it the timer for postponed
    // requests. The flag and the time are updated before asking, so the next picture does not ask
    // again.
    if (gate.keyframeDue.load() && gate.encoderSource
        && g_get_monotonic_time() / 1000 - gate.lastKeyframeMs.load() >= kKeyframeSpacingMs) {
        gate.keyframeDue = false;
        gate.lastKeyframeMs = g_get_monotonic_time() / 1000;
        requestKeyframe(gate.encoderSource);
    }
    const GstClockTime pts = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
    // Without a timestamp there is no turn to compare with, so the picture passes and the schedule
    // stays as it is.
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return GST_PAD_PROBE_OK;
    const GstClockTime period = GST_SECOND / GstClockTime(qMax(1, gate.fps.load()));
    const GstClockTime next = gate.next;
    // A picture is let through when its turn has come (a quarter period early is on time); turns
    // advance by whole periods, so a 25 or 30 per second source comes out at the asked rate.
    if (GST_CLOCK_TIME_IS_VALID(next) && pts + period / 4 < next)
        return GST_PAD_PROBE_DROP;
    // At 15 a second the period is 66.7 ms. From a source of 25 a second, the picture at 0 passes
    // and sets next to 66.7, 40 is dropped, 80 and 120 pass, 160 is dropped and 200 passes: three
    // turns in 200 ms. When a picture comes more than a period after its turn, the schedule
    // restarts from it, so missed turns are not made up in a burst.
    gate.next = (!GST_CLOCK_TIME_IS_VALID(next) || pts > next + period) ? pts + period : next + period;
    return GST_PAD_PROBE_OK;
}

void ChannelMedia::setVideoFormat(const ChannelVideoFormat& format)
{
    // Kept for the next buildVideoBranch and applied at once to a running one. Nothing is
    // relinked: the new caps make videoscale change its output size, and the bitrate has the same
    // 50 kbps floor as at the start.
    m_format = format;
    m_frameGate->fps = qBound(1, format.fps, 60);
    if (m_videoCaps) {
        GstCaps* caps = rawVideoCaps(format);
        g_object_set(m_videoCaps, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    if (m_videoEncoder)
        g_object_set(m_videoEncoder, "target-bitrate", qMax(50, format.kbps) * 1000, nullptr);
}

// ---- receiving ----

WebRtcPeer* ChannelMedia::createSubscriber(const QString& feedKey, const QString& uid)
{
    // A feed with the same key is replaced, which ends the pointer to its old peer. The peer
    // returned belongs to the new feed and lives until removeSubscriber; null means no pipeline or
    // no webrtcbin.
    removeSubscriber(feedKey);
    if (!m_pipeline)
        return nullptr;
    auto feed = std::make_shared<Feed>();
    feed->key = feedKey;
    feed->uid = uid;
    feed->bin = gst_bin_new(nullptr);
    gst_bin_add(GST_BIN(m_pipeline), feed->bin);
    feed->peer = std::make_unique<WebRtcPeer>(GST_BIN(feed->bin), QStringLiteral("subscriber-") + uid,
        m_settings.iceAddress, m_settings.jitterMs, m_shared->post);
    if (!feed->peer->element()) {
        // The peer goes before its bin here too, as its element would sit inside it.
        feed->peer.reset();
        gst_element_set_state(feed->bin, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_pipeline), feed->bin);
        return nullptr;
    }
    g_signal_connect(feed->peer->element(), "on-new-transceiver",
        G_CALLBACK(+[](GstElement*, GstWebRTCRTPTransceiver* transceiver, gpointer) {
            g_object_set(transceiver, "do-nack", TRUE, nullptr);
        }),
        nullptr);
    // A strong pointer would close a circle from feed to peer to callback and back to the feed,
    // which would then not be freed.
    std::weak_ptr<Feed> weak = feed;
    WebRtcPeer::Callbacks callbacks;
    callbacks.onIncomingPad = [this, weak](GstPad* pad) {
        // The feed is alive: its peer (and so this call) ends before the feed is dropped.
        if (auto strong = weak.lock())
            linkIncoming(strong, pad);
    };
    feed->peer->setCallbacks(callbacks);
    // Started only after the callbacks are set, so that no incoming pad can appear with nobody to
    // link it.
    gst_element_sync_state_with_parent(feed->bin);
    m_feeds[feedKey] = feed;
    return feed->peer.get();
}

void ChannelMedia::linkIncoming(const std::shared_ptr<Feed>& feed, GstPad* pad)
{
    // Runs on a streaming thread when the peer reports a pad. The pad may have no fixed caps yet;
    // then those it could have are asked for instead.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* structure
        = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    const QString media
        = structure ? QString::fromUtf8(gst_structure_get_string(structure, "media")) : QString();
    const QString encoding = structure
        ? QString::fromUtf8(gst_structure_get_string(structure, "encoding-name")).toUpper()
        : QString();
    // The structure belongs to the caps and must not be used after this; media and encoding are
    // copies.
    if (caps)
        gst_caps_unref(caps);

    // Any media packet counts as a sign of life of the server's path.
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            static_cast<Shared*>(data)->lastRemoteMediaMs = g_get_monotonic_time() / 1000;
            return GST_PAD_PROBE_OK;
        },
        m_shared.get(), nullptr);
    // The new pad itself counts as a sign of life, even before its first packet.
    m_shared->lastRemoteMediaMs = g_get_monotonic_time() / 1000;

    GstBin* bin = GST_BIN(feed->bin);
    // linkToOutput also returns true when it could not build its chain, so a VP8 or Opus stream
    // does not fall through to the branches below, where m_mixer would be null.
    if (m_settings.outputs.external() && linkToOutput(bin, pad, feed->uid, media, encoding))
        return;
    if (media == QLatin1String("video") && encoding == QLatin1String("VP8")) {
        GstElement* queue = make("queue");
        GstElement* depay = make("rtpvp8depay");
        GstElement* decoder = make("vp8dec");
        GstElement* convert = make("videoconvert");
        GstElement* sink = make("appsink");
        if (!queue || !depay || !decoder || !convert || !sink)
            return;
        GstCaps* rgb = gst_caps_from_string("video/x-raw,format=BGRx");
        // Pictures are handed on as they come, without waiting for their timestamps, and of those
        // waiting beyond two the oldest is dropped. The last sample is not kept, as it would hold
        // on to a picture's buffer.
        g_object_set(sink, "caps", rgb, "sync", FALSE, "max-buffers", 2u, "drop", TRUE, "emit-signals", FALSE,
            "enable-last-sample", FALSE, nullptr);
        playWithoutPreroll(sink);
        gst_caps_unref(rgb);
        g_object_set(decoder, "threads", 1u, nullptr);
        struct SinkContext
        {
            std::shared_ptr<Shared> shared;
            QString uid;
        };
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = [](GstAppSink* appsink, gpointer data) -> GstFlowReturn {
            auto* context = static_cast<SinkContext*>(data);
            GstSample* sample = gst_app_sink_pull_sample(appsink);
            if (!sample)
                return GST_FLOW_OK;
            RemoteVideoSink target;
            {
                // The sink is copied under the lock and called after it is released. A slow one
                // does not block the other users of Shared, and one that calls setRemoteVideoSink
                // does not deadlock.
                QMutexLocker locker(&context->shared->mutex);
                target = context->shared->sinks.value(context->uid);
            }
            GstVideoInfo info;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            // A picture that nobody wants or that cannot be read is skipped. The result is still
            // GST_FLOW_OK, because an error would end the stream for the pictures after it.
            if (!target || !buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
                gst_sample_unref(sample);
                return GST_FLOW_OK;
            }
            // What the image borrows: the sample keeps the pixels alive and the mapping keeps them
            // readable until the image's cleanup function runs.
            struct Held
            {
                GstSample* sample;
                GstVideoFrame frame;
            };
            auto* held = new Held {sample, {}};
            if (!gst_video_frame_map(&held->frame, &info, buffer, GST_MAP_READ)) {
                gst_sample_unref(sample);
                delete held;
                return GST_FLOW_OK;
            }
            RemoteVideoFrame frame;
            frame.uid = context->uid;
            frame.arrivalUs = g_get_monotonic_time();
            // Wraps the mapped pixels without copying them. BGRx is the byte order of Format_RGB32
            // on a little-endian machine, and the stride is passed because rows can be padded. The
            // cleanup runs in whichever thread drops the last copy of the image.
            frame.image = QImage(
                static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&held->frame, 0)),
                GST_VIDEO_FRAME_WIDTH(&held->frame), GST_VIDEO_FRAME_HEIGHT(&held->frame),
                GST_VIDEO_FRAME_PLANE_STRIDE(&held->frame, 0), QImage::Format_RGB32,
                [](void* data) {
                    auto* held = static_cast<Held*>(data);
                    gst_video_frame_unmap(&held->frame);
                    gst_sample_unref(held->sample);
                    delete held;
                },
                held);
            target(frame);
            return GST_FLOW_OK;
        };
        // The context has its own pointer to Shared and is deleted by the appsink together with
        // the callbacks.
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new SinkContext {m_shared, feed->uid},
            [](gpointer data) { delete static_cast<SinkContext*>(data); });
        gst_bin_add_many(bin, queue, depay, decoder, convert, sink, nullptr);
        linkMany({queue, depay, decoder, convert, sink});
        for (GstElement* element : {queue, depay, decoder, convert, sink})
            gst_element_sync_state_with_parent(element);
        // The order counts: the chain is linked and started, then watched, and only then connected
        // to the incoming pad, so no packet meets an element that is not running yet.
        watchReceivedStream(pad, depay, decoder, feed->uid, media);
        GstPad* queuePad = gst_element_get_static_pad(queue, "sink");
        if (gst_pad_link(pad, queuePad) != GST_PAD_LINK_OK)
            qCritical().noquote() << "live: cannot link the video of" << feed->uid;
        gst_object_unref(queuePad);
        qInfo().noquote() << "live: receiving video of" << feed->uid;
        return;
    }
    if (media == QLatin1String("audio") && encoding == QLatin1String("OPUS")) {
        GstElement* queue = make("queue");
        GstElement* depay = make("rtpopusdepay");
        GstElement* decoder = make("opusdec");
        GstElement* convert = make("audioconvert");
        GstElement* resample = make("audioresample");
        GstElement* level = make("level");
        GstElement* volume = make("volume");
        if (!queue || !depay || !decoder || !convert || !resample || !level || !volume)
            return;
        // Measured ahead of the volume element, so a member's level is that of the received sound
        // even while the member is muted or amplified here.
        g_object_set(level, "interval", guint64(100 * GST_MSECOND), "post-messages", TRUE, nullptr);
        setUid(level, feed->uid);
        g_object_set(volume, "volume", remoteVolumeFor(feed->uid), nullptr);
        gst_bin_add_many(bin, queue, depay, decoder, convert, resample, level, volume, nullptr);
        linkMany({queue, depay, decoder, convert, resample, level, volume});
        GstPad* volumePad = gst_element_get_static_pad(volume, "src");
        // The mixer lies outside the feed's bin, so the volume element's output has to be offered
        // on the bin itself. The ghost pad is activated by hand because the bin may already be
        // running when the pad is added.
        GstPad* ghost = gst_ghost_pad_new(nullptr, volumePad);
        gst_object_unref(volumePad);
        gst_pad_set_active(ghost, TRUE);
        gst_element_add_pad(feed->bin, ghost);
        // The reference from this request passes to feed->mixerPad and is given back in
        // removeSubscriber.
        GstPad* mixerPad = gst_element_request_pad_simple(m_mixer, "sink_%u");
        if (gst_pad_link(ghost, mixerPad) != GST_PAD_LINK_OK)
            qCritical().noquote() << "live: cannot mix the audio of" << feed->uid;
        {
            QMutexLocker locker(&feed->mutex);
            feed->ghostPad = ghost;
            feed->mixerPad = mixerPad;
            feed->volume = volume;
        }
        {
            QMutexLocker locker(&m_shared->mutex);
            // A list, because feeds are told apart by key and several of them can have the same
            // uid. The volume setters reach the running streams through it.
            m_shared->remoteVolumes[feed->uid].append(volume);
        }
        for (GstElement* element : {queue, depay, decoder, convert, resample, level, volume})
            gst_element_sync_state_with_parent(element);
        watchReceivedStream(pad, depay, decoder, feed->uid, media);
        GstPad* queuePad = gst_element_get_static_pad(queue, "sink");
        if (gst_pad_link(pad, queuePad) != GST_PAD_LINK_OK)
            qCritical().noquote() << "live: cannot link the audio of" << feed->uid;
        gst_object_unref(queuePad);
        qInfo().noquote() << "live: receiving audio of" << feed->uid;
        return;
    }
    // Anything else is not played; it is still drained so the connection does not stall.
    GstElement* drain = make("fakesink");
    if (!drain)
        return;
    g_object_set(drain, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(bin, drain);
    gst_element_sync_state_with_parent(drain);
    GstPad* drainPad = gst_element_get_static_pad(drain, "sink");
    gst_pad_link(pad, drainPad);
    gst_object_unref(drainPad);
    qWarning().noquote() << "live: unexpected stream of" << feed->uid << media << encoding << "is dropped";
}

bool ChannelMedia::linkToOutput(
    GstBin* bin, GstPad* pad, const QString& uid, const QString& media, const QString& encoding)
{
    const bool video = media == QLatin1String("video") && encoding == QLatin1String("VP8");
    const bool audio = media == QLatin1String("audio") && encoding == QLatin1String("OPUS");
    // False means the stream is not handled here, and linkIncoming then drains it. From here on
    // the result is true, whatever happens.
    if (!video && !audio)
        return false;
    const ChannelOutputs& outputs = m_settings.outputs;
    GstElement* sink = nullptr;
    if (video && outputs.makeVideoSink)
        sink = outputs.makeVideoSink(uid);
    else if (audio && outputs.makeAudioSink)
        sink = outputs.makeAudioSink(uid);
    // With no maker for this kind of stream, or one that returned null, the stream is still
    // decoded but thrown away without waiting for the clock.
    if (!sink) {
        sink = make("fakesink");
        if (sink)
            g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    }
    GstElement* queue = make("queue");
    GstElement* depay = make(video ? "rtpvp8depay" : "rtpopusdepay");
    GstElement* decoder = make(video ? "vp8dec" : "opusdec");
    const std::initializer_list<GstElement*> chain = {queue, depay, decoder, sink};
    for (GstElement* element : chain) {
        if (!element) {
            for (GstElement* other : chain) {
                if (other)
                    gst_object_unref(gst_object_ref_sink(other));
            }
            return true; // logged by make(); the stream stays unlinked
        }
    }
    if (video)
        g_object_set(decoder, "threads", 1u, nullptr);
    // The sink may be a whole bin supplied by the engine, so the sinks inside it have to be found
    // and set as well.
    playWithoutPreroll(sink);
    // The bin takes over the elements here. The steps after this keep the same order as in
    // linkIncoming, with the incoming pad linked last.
    for (GstElement* element : chain)
        gst_bin_add(bin, element);
    linkMany(chain);
    for (GstElement* element : chain)
        gst_element_sync_state_with_parent(element);
    watchReceivedStream(pad, depay, decoder, uid, media);
    GstPad* queuePad = gst_element_get_static_pad(queue, "sink");
    if (gst_pad_link(pad, queuePad) != GST_PAD_LINK_OK)
        qCritical().noquote() << "live: cannot link the" << media << "of" << uid;
    gst_object_unref(queuePad);
    qInfo().noquote() << "live: receiving" << media << "of" << uid << "for the engine";
    return true;
}

void ChannelMedia::removeSubscriber(const QString& feedKey)
{
    // An unknown key is ignored, so createSubscriber can call this without checking first.
    const auto found = m_feeds.find(feedKey);
    if (found == m_feeds.end())
        return;
    std::shared_ptr<Feed> feed = found->second;
    // stop() passes a reference to the key inside this very entry, so feedKey must not be read
    // after the erase. The local shared pointer keeps the feed itself alive to the end.
    m_feeds.erase(found);
    // Ends the peer's callbacks first, so linkIncoming cannot add elements or pads while the rest
    // is taken down.
    feed->peer.reset();
    GstPad* mixerPad = nullptr;
    GstPad* ghost = nullptr;
    GstElement* volume = nullptr;
    {
        QMutexLocker locker(&feed->mutex);
        mixerPad = std::exchange(feed->mixerPad, nullptr);
        ghost = std::exchange(feed->ghostPad, nullptr);
        volume = std::exchange(feed->volume, nullptr);
    }
    if (volume) {
        QMutexLocker locker(&m_shared->mutex);
        // Taken off the list before the bin goes, since the volume setters use these pointers
        // without a reference of their own. The entry goes with its last element, so members who
        // left do not stay in the map.
        auto& list = m_shared->remoteVolumes[feed->uid];
        list.removeAll(volume);
        if (list.isEmpty())
            m_shared->remoteVolumes.remove(feed->uid);
    }
    gst_element_set_locked_state(feed->bin, TRUE);
    gst_element_set_state(feed->bin, GST_STATE_NULL);
    // Unlinked once the feed's bin has stopped and no more sound flows through the pair.
    if (ghost && mixerPad)
        gst_pad_unlink(ghost, mixerPad);
    if (mixerPad) {
        // Releasing takes the pad off the mixer, so the mix no longer waits for sound from this
        // feed. The unref then returns the reference that came with the request.
        gst_element_release_request_pad(m_mixer, mixerPad);
        gst_object_unref(mixerPad);
    }
    gst_bin_remove(GST_BIN(m_pipeline), feed->bin);
}

WebRtcPeer* ChannelMedia::subscriber(const QString& feedKey) const
{
    const auto found = m_feeds.find(feedKey);
    // Borrowed from the feed: the pointer ends when the feed is removed or replaced under the same
    // key.
    return found == m_feeds.end() ? nullptr : found->second->peer.get();
}

double ChannelMedia::remoteVolumeFor(const QString& uid)
{
    // Takes the mutex itself, so it must not be called with that mutex held. A uid without an
    // entry counts as not muted.
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->remoteMuted.value(uid) ? 0.0 : m_shared->gain;
}

void ChannelMedia::setRemoteAudioMuted(const QString& uid, bool muted)
{
    QMutexLocker locker(&m_shared->mutex);
    // Stored by uid, so a stream that arrives later starts with it through remoteVolumeFor.
    // Unmuting goes back to the current gain, not to a fixed 1.0.
    m_shared->remoteMuted.insert(uid, muted);
    const double volume = muted ? 0.0 : m_shared->gain;
    for (GstElement* element : m_shared->remoteVolumes.value(uid))
        g_object_set(element, "volume", volume, nullptr);
}

void ChannelMedia::setVolumeMultiple(int multiple)
{
    QMutexLocker locker(&m_shared->mutex);
    // A multiple of 6 gives 1.5; 100 is cut to 40 and gives 10.0, and a negative value gives 0.
    m_shared->gain = qBound(0, multiple, kMaxVolumeMultiple) * 0.25;
    for (auto it = m_shared->remoteVolumes.cbegin(); it != m_shared->remoteVolumes.cend(); ++it) {
        // Muted members stay at 0 and get the new gain when they are unmuted.
        const double volume = m_shared->remoteMuted.value(it.key()) ? 0.0 : m_shared->gain;
        for (GstElement* element : it.value())
            g_object_set(element, "volume", volume, nullptr);
    }
}

void ChannelMedia::setRemoteVideoSink(const QString& uid, RemoteVideoSink sink)
{
    // Each decoded picture looks up its sink here, so one can be set before or after the stream
    // starts. A picture whose sink was already copied out can still reach the old one after this
    // returns.
    QMutexLocker locker(&m_shared->mutex);
    if (sink)
        m_shared->sinks.insert(uid, std::move(sink));
    else
        m_shared->sinks.remove(uid);
}

// ---- data ----

WebRtcPeer* ChannelMedia::createDataPeer()
{
    removeDataPeer();
    if (!m_pipeline)
        return nullptr;
    // Placed directly in the pipeline without a bin of its own, as this class adds no other
    // elements for it.
    m_data = std::make_unique<WebRtcPeer>(GST_BIN(m_pipeline), QStringLiteral("messages"),
        m_settings.iceAddress, m_settings.jitterMs, m_shared->post);
    if (!m_data->element()) {
        m_data.reset();
        return nullptr;
    }
    return m_data.get();
}

void ChannelMedia::removeDataPeer()
{
    // The pipeline and the media connections keep running; without a data peer nothing happens.
    m_data.reset();
}
