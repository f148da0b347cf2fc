/*
 * Builds two kinds of audio pipeline from textual descriptions: one mixes interaudio channels into
 * a sink, the other decodes a file into such channels. Both assemble a bin, put it in a pipeline
 * and hand that to run() of the base class. Volumes are changed while playing by finding the named
 * volume element. Level messages and end of stream come back through the base class, the first as
 * a signal per uid, the second to decide whether the file plays again.
 */
#include "live/engine/liveplayout.h"

#include "live/engine/enginegst.h"
#include "live/engine/liveenginelog.h"

#include <QUrl>

// ---- LivePlayout ----

LivePlayout::LivePlayout(QObject* parent)
    : LivePipeline(QStringLiteral("playout"), parent)
{
}

bool LivePlayout::start(GstElement* sink, const QVector<Input>& inputs)
{
    stop();
    m_inputs = inputs;
    if (!sink)
        return false;
    const QString caps = EngineGst::audioCaps();
    // The mixer's output chain comes first; each input is then a branch ending in "mix.", which
    // links it to the mixer by name. Example: the second input with volume 0.5 and levelUid 7 gets
    // the elements volume1 and level7.
    QString description = QStringLiteral("audiomixer name=mix ! audioconvert ! audioresample ! queue ");
    for (int i = 0; i < inputs.size(); ++i) {
        const Input& input = inputs.at(i);
        // Times are in nanoseconds: periods of 20 ms and a latency of 40 ms.
        description += QStringLiteral("interaudiosrc channel=%1 period-time=20000000 latency-time=40000000 ! "
                                      "audioconvert ! audioresample ! %2 ! volume name=volume%3 volume=%4 ! ")
                           .arg(input.channel, caps)
                           .arg(i)
                           .arg(input.volume);
        // Placed after the volume element, so the level measured includes the input's volume: at
        // volume 0 it reads as silence. One measurement comes every 200 ms.
        if (input.levelUid != 0)
            description += QStringLiteral("level name=level%1 interval=200000000 post-messages=true ! ")
                               .arg(input.levelUid);
        description += QStringLiteral("mix. ");
    }
    GstElement* rest = EngineGst::makeBin(description);
    if (!rest) {
        // start() has taken the sink, so it must be released on failure too. Sinking a floating
        // reference first makes the unref free it.
        gst_object_unref(gst_object_ref_sink(sink));
        return false;
    }
    GstElement* pipeline = gst_pipeline_new("playout");
    // The pipeline owns both parts from here on, and releasing it releases them.
    gst_bin_add_many(GST_BIN(pipeline), rest, sink, nullptr);
    if (!linkBins(rest, sink)) {
        gst_object_unref(pipeline);
        return false;
    }
    return run(pipeline);
}

void LivePlayout::setVolume(const QString& channel, double volume)
{
    // Does not stop at the first match: a channel listed twice gets the volume on both inputs. The
    // index must match the number start() gave the volume element.
    for (int i = 0; i < m_inputs.size(); ++i) {
        if (m_inputs.at(i).channel != channel)
            continue;
        m_inputs[i].volume = volume;
        GstElement* element
            = EngineGst::child(pipeline(), QStringLiteral("volume%1").arg(i).toUtf8().constData());
        if (element) {
            g_object_set(element, "volume", volume, nullptr);
            gst_object_unref(element);
        }
    }
}

bool LivePlayout::takeElementMessage(GstMessage* message)
{
    // Negative when the message holds no level.
    const int volume = EngineGst::levelOf(message);
    if (volume < 0)
        return false;
    const QString name = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
    bool ok = false;
    // The uid is read back from the element's name: "level7" gives 7.
    const unsigned uid = name.mid(int(qstrlen("level"))).toUInt(&ok);
    if (!ok)
        return false;
    // This runs on the thread that posted the message, so the signal is handed over.
    postToGui([this, uid, volume] { emit signal_level(uid, volume); });
    return true;
}

// ---- LiveFilePlayer ----

LiveFilePlayer::LiveFilePlayer(const QString& name, QObject* parent)
    : LivePipeline(name, parent)
{
    connect(this, &LivePipeline::signal_endOfStream, this, &LiveFilePlayer::onEndOfStream);
}

bool LiveFilePlayer::start(const QString& filePath, const QStringList& channels, double volume, int cycles)
{
    stop();
    m_paused = false;
    m_cyclesLeft = cycles;
    QString description
        = QStringLiteral("audioconvert ! audioresample ! %1 ! volume name=volume volume=%2 ! tee name=t ")
              .arg(EngineGst::audioCaps())
              .arg(volume);
    // Each channel gets its own queue and thus its own thread; without it the branches of the tee
    // would block one another while prerolling.
    for (const QString& channel : channels)
        description += QStringLiteral("t. ! queue ! interaudiosink channel=%1 ").arg(channel);
    GstElement* decode = EngineGst::makeElement("uridecodebin", "decode");
    GstElement* rest = decode ? EngineGst::makeBin(description) : nullptr;
    // Also true when the decoder could not be made, as rest is then null.
    if (!rest) {
        if (decode)
            gst_object_unref(gst_object_ref_sink(decode));
        return false;
    }
    // Encoding keeps special characters in the path from being read as URI syntax: a space becomes
    // %20.
    const QByteArray uri = QUrl::fromLocalFile(filePath).toEncoded();
    g_object_set(decode, "uri", uri.constData(), nullptr);
    GstElement* pipeline = gst_pipeline_new(name().toUtf8().constData());
    gst_bin_add_many(GST_BIN(pipeline), decode, rest, nullptr);
    // The decoder's pads appear once it knows the file: its first audio pad feeds the rest.
    g_signal_connect(decode, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer data) {
        // Runs on a decoder thread. The target is passed without a reference; it lives in the same
        // pipeline as the decoder.
        auto* target = static_cast<GstElement*>(data);
        GstPad* sinkPad = gst_element_get_static_pad(target, "sink");
        // A new pad may not have negotiated yet; the caps it could offer are asked for instead.
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const GstStructure* structure
            = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
        // Video pads are left unlinked, and so is a second audio track, since the sink pad is
        // taken by then.
        if (structure && g_str_has_prefix(gst_structure_get_name(structure), "audio/")
            && !gst_pad_is_linked(sinkPad))
            gst_pad_link(pad, sinkPad);
        if (caps)
            gst_caps_unref(caps);
        gst_object_unref(sinkPad);
    }),
        rest);
    LiveEngineLog::info(QStringLiteral("%1: %2, %3 times").arg(name(), filePath).arg(cycles));
    if (!run(pipeline))
        return false;
    // A local file that cannot be decoded fails while the pipeline prerolls: the caller hears of it
    // now, not as a later error.
    if (gst_element_get_state(this->pipeline(), nullptr, nullptr, 2 * GST_SECOND)
        == GST_STATE_CHANGE_FAILURE) {
        LiveEngineLog::error(QStringLiteral("%1: %2 cannot be played").arg(name(), filePath));
        // Closes the gate, so the error message queued for this failure is dropped and the caller
        // learns of it only by the false returned.
        stop();
        return false;
    }
    // Also reached when the two seconds run out without a result; a later error then comes as
    // signal_failed.
    return true;
}

bool LiveFilePlayer::pause()
{
    // A second pause() returns false and changes nothing; resume() mirrors this.
    if (!pipeline() || m_paused)
        return false;
    gst_element_set_state(pipeline(), GST_STATE_PAUSED);
    m_paused = true;
    return true;
}

bool LiveFilePlayer::resume()
{
    if (!pipeline() || !m_paused)
        return false;
    gst_element_set_state(pipeline(), GST_STATE_PLAYING);
    m_paused = false;
    return true;
}

void LiveFilePlayer::setVolume(double volume)
{
    GstElement* element = EngineGst::child(pipeline(), "volume");
    if (element) {
        g_object_set(element, "volume", volume, nullptr);
        gst_object_unref(element);
    }
}

qint64 LiveFilePlayer::positionMs() const
{
    gint64 position = 0;
    // A running pipeline that cannot tell its position yet gives 0. Otherwise nanoseconds become
    // milliseconds: 1500000000 gives 1500.
    if (!pipeline() || !gst_element_query_position(pipeline(), GST_FORMAT_TIME, &position))
        return pipeline() ? 0 : -1;
    return position / GST_MSECOND;
}

void LiveFilePlayer::onEndOfStream()
{
    // With 3 cycles the count goes to 2 and 1, each with a seek to the start, then to 0, which
    // finishes. -1 is not counted down and so repeats without end; 0 plays once.
    if (m_cyclesLeft > 0)
        --m_cyclesLeft;
    // The flushing seek also clears the end-of-stream state, so the pipeline plays on without a
    // restart. If the seek fails, the playback ends as finished.
    if (m_cyclesLeft != 0
        && gst_element_seek_simple(
            pipeline(), GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0)) {
        LiveEngineLog::info(QStringLiteral("%1: again from the start").arg(name()));
        return;
    }
    LiveEngineLog::info(QStringLiteral("%1: finished").arg(name()));
    // Before the signal, so a slot may start the next file.
    stop();
    emit signal_finished();
}
