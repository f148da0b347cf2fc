/*
 * Builds and runs the two capture pipelines, camera and microphone. Each start() ends the previous
 * run, joins the given source to a parsed bin, attaches that bin's appsinks to the hand-off
 * objects and passes the pipeline to run() of the base class. The microphone also keeps two
 * switches, muted and replaced, which outlive a run and are written into the next pipeline.
 */
#include "live/engine/livecapture.h"

#include "live/engine/enginegst.h"
#include "live/engine/liveenginelog.h"
#include "live/engine/livehandoff.h"

// ---- LiveCamera ----

LiveCamera::LiveCamera(QObject* parent)
    : LivePipeline(QStringLiteral("camera"), parent)
{
}

// The tee feeds two leaky queues of two buffers each, so a slow view loses its own old pictures
// without holding up what is sent, and the other way round. The scaler text is filled in last, so
// a percent marker inside it would not be replaced.
bool LiveCamera::start(GstElement* source, const ZoLiveVideoProfile& profile,
    const std::shared_ptr<LiveFrameRelay>& views, const std::shared_ptr<LiveSendTap>& send)
{
    stop();
    if (!source)
        return false;
    // The views' branch converts once, at the size the own views draw the picture (the relay's
    // scaler); what is sent keeps the profile's size.
    GstElement* rest = EngineGst::makeBin(
        QStringLiteral("videoconvert ! videoscale ! videorate ! "
                       "video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1,pixel-aspect-ratio=1/1 ! "
                       "tee name=t "
                       "t. ! queue leaky=downstream max-size-buffers=2 ! %4 ! "
                       "appsink name=view sync=false max-buffers=1 drop=true "
                       "t. ! queue leaky=downstream max-size-buffers=2 ! "
                       "appsink name=send sync=false max-buffers=2 drop=true")
            .arg(profile.width)
            .arg(profile.height)
            .arg(profile.frameRate)
            .arg(LiveFrameRelay::scalerDescription()));
    if (!rest) {
        // The source is in no bin yet and may still be floating; sinking it first gives this
        // function a reference that the unref can drop.
        gst_object_unref(gst_object_ref_sink(source));
        return false;
    }
    GstElement* pipeline = gst_pipeline_new("camera");
    gst_bin_add_many(GST_BIN(pipeline), source, rest, nullptr);
    if (!linkBins(source, rest)) {
        // The pipeline owns source and rest by now, so dropping it frees both.
        gst_object_unref(pipeline);
        return false;
    }
    // Attached before run(), so that the first sample already finds its receiver.
    GstElement* viewSink = EngineGst::child(rest, "view");
    GstElement* sendSink = EngineGst::child(rest, "send");
    views->attach(viewSink);
    views->scaleWith(rest);
    send->attach(sendSink);
    gst_object_unref(viewSink);
    gst_object_unref(sendSink);
    LiveEngineLog::info(QStringLiteral("camera: %1x%2 at %3 frames/s")
                            .arg(profile.width)
                            .arg(profile.height)
                            .arg(profile.frameRate));
    return run(pipeline);
}

// ---- LiveMicrophone ----

LiveMicrophone::LiveMicrophone(QObject* parent)
    : LivePipeline(QStringLiteral("microphone"), parent)
{
}

// The mute switch sits before the level element and the replace switch after it: a muted
// microphone measures 0, while a replaced one still moves the meter although its sound is not
// mixed in.
bool LiveMicrophone::start(
    GstElement* source, const QString& sendChannel, const std::shared_ptr<LiveSendTap>& send)
{
    stop();
    if (!source) {
        LiveEngineLog::warning(QStringLiteral("microphone: no device, the sent sound has no microphone"));
        // Silence takes the device's place, so the rest of the pipeline is built the same way and
        // the level stays 0.
        source = EngineGst::makeBin(QStringLiteral("audiotestsrc is-live=true wave=silence"));
        if (!source)
            return false;
    }
    const QString caps = EngineGst::audioCaps();
    GstElement* rest = EngineGst::makeBin(QStringLiteral(
        "audioconvert ! audioresample ! %1 ! volume name=mute ! "
        "level name=level interval=200000000 post-messages=true ! volume name=replace ! "
        "queue leaky=downstream max-size-time=200000000 ! out. "
        "interaudiosrc channel=%2 period-time=20000000 latency-time=40000000 ! "
        "audioconvert ! audioresample ! %1 ! queue leaky=downstream max-size-time=200000000 ! out. "
        "audiomixer name=out ! %1 ! appsink name=send sync=false max-buffers=8 drop=true")
                                              .arg(caps, sendChannel));
    if (!rest) {
        gst_object_unref(gst_object_ref_sink(source));
        return false;
    }
    GstElement* pipeline = gst_pipeline_new("microphone");
    gst_bin_add_many(GST_BIN(pipeline), source, rest, nullptr);
    if (!linkBins(source, rest)) {
        gst_object_unref(pipeline);
        return false;
    }
    GstElement* sendSink = EngineGst::child(rest, "send");
    send->attach(sendSink);
    gst_object_unref(sendSink);
    if (!run(pipeline))
        return false;
    // New volume elements start unmuted, so the stored switches are written again. This follows
    // run() because the elements are looked up through pipeline().
    applyVolumes();
    return true;
}

void LiveMicrophone::setMuted(bool muted)
{
    m_muted = muted;
    applyVolumes();
}

void LiveMicrophone::setReplaced(bool replaced)
{
    m_replaced = replaced;
    applyVolumes();
}

void LiveMicrophone::applyVolumes()
{
    if (!pipeline())
        return;
    // The lookup descends into nested bins, which is how it reaches the elements inside rest.
    GstElement* mute = EngineGst::child(pipeline(), "mute");
    GstElement* replace = EngineGst::child(pipeline(), "replace");
    if (mute) {
        g_object_set(mute, "mute", gboolean(m_muted), nullptr);
        gst_object_unref(mute);
    }
    if (replace) {
        g_object_set(replace, "mute", gboolean(m_replaced), nullptr);
        gst_object_unref(replace);
    }
}

bool LiveMicrophone::takeElementMessage(GstMessage* message)
{
    // 0 is a valid level (silence); only a negative value means that the message is of another
    // sort and is left to the caller.
    const int volume = EngineGst::levelOf(message);
    if (volume < 0)
        return false;
    postToGui([this, volume] { emit signal_level(volume); });
    return true;
}
