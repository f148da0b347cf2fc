/*
 * Stands in for a media channel without any network: join, mute and send calls are answered
 * directly on the host that join() was given. With an echo uid set, a GStreamer pipeline links the
 * host's local sources to its remote sinks for that uid. Settings and records live in the Shared
 * object, so they outlast a single channel.
 */
#include "support/loopbackchannel.h"

#include <QtDebug>

LiveEngine::ChannelFactory LoopbackChannel::factory(std::shared_ptr<Shared> shared)
{
    // The lambda holds its own reference to Shared, so each channel it makes counts and records in
    // the same object.
    return [shared]() -> std::unique_ptr<LiveChannel> { return std::make_unique<LoopbackChannel>(shared); };
}

LoopbackChannel::LoopbackChannel(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
{
}

LoopbackChannel::~LoopbackChannel()
{
    leave();
}

bool LoopbackChannel::join(
    LiveChannelHost* host, const ZoLiveInitParams&, const ZoLiveJoinParams&, unsigned ownUid)
{
    m_host = host;
    m_ownUid = ownUid;
    ++m_shared->joins;
    if (m_shared->failJoin) {
        host->onJoinFailure(ZoLiveError {433, QStringLiteral("wrong pin")});
        // The failure is told through the host's callback; the return value stays true.
        return true;
    }
    host->onJoinSuccess(ownUid);
    if (m_shared->echoUid != 0) {
        host->onUserJoined(m_shared->echoUid);
        // A failed echo is only logged: the join has already been reported as a success.
        if (!startEcho())
            qCritical() << "loopback channel: the echo does not start";
    }
    return true;
}

bool LoopbackChannel::startEcho()
{
    GstElement* pipeline = gst_pipeline_new("loopback-echo");
    GstElement* videoIn = m_host->createLocalVideoSource();
    GstElement* videoOut = m_host->createRemoteVideoSink(m_shared->echoUid);
    GstElement* audioIn = m_host->createLocalAudioSource();
    GstElement* audioOut = m_host->createRemoteAudioSink(m_shared->echoUid);
    if (!videoIn || !videoOut || !audioIn || !audioOut) {
        gst_object_unref(pipeline);
        return false;
    }
    gst_bin_add_many(GST_BIN(pipeline), videoIn, videoOut, audioIn, audioOut, nullptr);
    if (!gst_element_link(videoIn, videoOut) || !gst_element_link(audioIn, audioOut)) {
        // The bin owns the elements once they are added, so dropping the pipeline releases them
        // too.
        gst_object_unref(pipeline);
        return false;
    }
    // Stored before the start, so that leave() also takes down a pipeline that fails to play.
    m_echo = pipeline;
    return gst_element_set_state(m_echo, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void LoopbackChannel::leave()
{
    if (m_echo) {
        // GStreamer requires an element to be in the NULL state before its last reference goes.
        gst_element_set_state(m_echo, GST_STATE_NULL);
        gst_object_unref(m_echo);
        m_echo = nullptr;
    }
    // Without a host, later sends return false, and a second leave() finds nothing to do.
    m_host = nullptr;
}

void LoopbackChannel::muteLocalAudio(bool) { }

void LoopbackChannel::muteLocalVideo(bool mute)
{
    // The echoed picture is the own camera's, so muting that camera is reported as the echo
    // member's mute.
    if (m_host && m_shared->echoUid != 0)
        m_host->onUserCameraMuted(m_shared->echoUid, mute);
}

void LoopbackChannel::muteRemoteAudio(unsigned, bool) { }

void LoopbackChannel::setVideoProfile(const ZoLiveVideoProfile&) { }

bool LoopbackChannel::sendStreamMessage(unsigned targetUid, const QString& text, const QString& uuid)
{
    // Recorded before the host check, so a message sent outside a lesson is listed as well.
    m_shared->sent.append(Sent {QString::number(targetUid), text, uuid});
    if (!m_host)
        return false;
    // With own uid 5, a text sent to 7 is recorded for "7" but arrives as from 5.
    m_host->onStreamMessage(m_ownUid, text);
    return true;
}
