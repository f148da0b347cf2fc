#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <gst/gst.h>
#include <memory>

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

// One WebRTC connection to the media server: a webrtcbin inside the channel's pipeline with its ICE
// agent held to one local address (no STUN, no TURN, no UPnP, no ICE-TCP), and the offer/answer
// steps the server's handles need. Its callbacks run on the thread that owns it (the channel's),
// handed over through the poster given at construction, and never after the peer is gone; only
// onIncomingPad runs on a streaming thread, where a new pad must be linked at once.
class WebRtcPeer
{
public:
    using Poster = std::function<void(std::function<void()>)>;

    struct Callbacks
    {
        // A local candidate for the server; an empty text when gathering is complete.
        std::function<void(int mlineIndex, const QString& candidate)> onIceCandidate;
        std::function<void(GstWebRTCPeerConnectionState state)> onConnectionState;
        // A decoded-to-be RTP pad from the server (streaming thread).
        std::function<void(GstPad* pad)> onIncomingPad;
        // Data channel events (text messages only).
        std::function<void()> onDataOpen;
        std::function<void(const QString& text)> onDataMessage;
        std::function<void()> onDataClosed;
    };

    // Adds a webrtcbin named name to pipeline. iceAddress is the only local address gathered;
    // jitterMs the jitter buffer of received streams.
    WebRtcPeer(GstBin* pipeline, const QString& name, const QString& iceAddress, int jitterMs, Poster poster);
    ~WebRtcPeer();
    WebRtcPeer(const WebRtcPeer&) = delete;
    WebRtcPeer& operator=(const WebRtcPeer&) = delete;

    // Set before the element can call them (before an offer or answer is made).
    void setCallbacks(const Callbacks& callbacks) { m_callbacks = callbacks; }
    const Callbacks& callbacks() const { return m_callbacks; }
    GstElement* element() const { return m_webrtc; }
    const QString& name() const { return m_name; }

    // Brings the element to the pipeline's state (after its inputs are linked).
    void start();

    // Offerer: makes an offer and sets it as the local description; done gets the SDP text or an
    // error. Candidates follow through onIceCandidate.
    void createOffer(std::function<void(const QString& sdp, const QString& error)> done);
    // Offerer: applies the server's answer.
    void applyAnswer(const QString& sdp, std::function<void(const QString& error)> done);
    // Answerer: applies the server's offer, optionally opens a data channel first (a channel of our
    // own is what makes the server's data reach us), makes and sets the answer.
    void answerOffer(const QString& sdp, bool openDataChannel,
        std::function<void(const QString& sdp, const QString& error)> done);
    void addRemoteCandidate(int mlineIndex, const QString& candidate);

    // Sends a text on the data channel; false when it is not open.
    bool sendData(const QString& text);
    bool isDataOpen() const { return m_dataOpen; }

    // Statistics (webrtcbin's "get-stats" structure; null on failure), handed back on the owner's thread.
    void requestStats(std::function<void(const GstStructure* stats)> done);

    // The SDP mid of the first m-line of a kind ("audio", "video") in an SDP text.
    static QString midOf(const QString& sdp, const QString& media);

private:
    struct Shared;
    static void onIceCandidateThunk(GstElement*, guint mline, gchar* candidate, gpointer data);
    static void onGatheringThunk(GstElement*, GParamSpec*, gpointer data);
    static void onConnectionThunk(GstElement*, GParamSpec*, gpointer data);
    static void onPadAddedThunk(GstElement*, GstPad* pad, gpointer data);
    void watchDataChannel(GstWebRTCDataChannel* channel);

    std::shared_ptr<Shared> m_shared;
    GstBin* m_pipeline = nullptr;
    GstElement* m_webrtc = nullptr;
    GstWebRTCDataChannel* m_dataChannel = nullptr;
    QString m_name;
    Callbacks m_callbacks;
    bool m_dataOpen = false;
};
