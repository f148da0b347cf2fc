/*
 * Drives one webrtcbin and carries its events and promise replies from GStreamer's threads to the
 * owner's thread. The handlers that call back hold a shared part, not the peer itself: each posts
 * a function that looks the peer up again and leaves it alone once it is gone. Incoming pads are
 * the exception and go straight to their callback. Set the callbacks and link the inputs before
 * start, then use either createOffer followed by applyAnswer, or answerOffer alone. Without a
 * webrtcbin, m_webrtc stays null and the methods report an error or do nothing.
 */
#include "live/webrtcpeer.h"

#include <QDebug>
#include <gst/sdp/sdp.h>

// Outlives the peer: signal connections and promise jobs own shared_ptr copies, so a late event
// still finds post and peer readable.
struct WebRtcPeer::Shared
{
    Poster post;
    // Null once the peer is gone, so late hand-overs do nothing. Read by streaming threads too.
    std::atomic<WebRtcPeer*> peer {nullptr};
};

namespace {

// A promise whose reply is handed to the owner's thread; the continuation runs only while the peer
// lives.
struct PromiseJob
{
    std::shared_ptr<void> keep; // the peer's shared part
    std::function<void(const GstStructure* reply)> onOwner;
};

// Empty when the reply has no error field and also when there is no reply, so createOffer and
// answerOffer put in a text of their own when the result they need is missing.
QString errorOf(const GstStructure* reply)
{
    if (!reply || !gst_structure_has_field(reply, "error"))
        return QString();
    GError* error = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    g_clear_error(&error);
    return text;
}

// Returns null and fills error on failure; otherwise the caller owns the description. Success
// leaves error untouched, so callers can tell a bad SDP (text set) from a missing element (text
// empty).
GstWebRTCSessionDescription* descriptionFrom(const QString& sdp, GstWebRTCSDPType type, QString* error)
{
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray text = sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(
            reinterpret_cast<const guint8*>(text.constData()), guint(text.size()), message)
            != GST_SDP_OK
        || gst_sdp_message_medias_len(message) == 0) {
        gst_sdp_message_free(message);
        *error = QStringLiteral("the SDP does not parse");
        return nullptr;
    }
    // The description takes over message, so only the failure path above frees it.
    return gst_webrtc_session_description_new(type, message);
}

// The nick of an enum value ("connected", "failed"), for the log.
const char* nickOf(GType type, int value)
{
    GEnumClass* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
    const GEnumValue* entry = g_enum_get_value(klass, value);
    const char* nick = entry ? entry->value_nick : "unknown";
    g_type_class_unref(klass);
    return nick;
}

QString sdpText(const GstWebRTCSessionDescription* description)
{
    if (!description || !description->sdp)
        return QString();
    gchar* text = gst_sdp_message_as_text(description->sdp);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

} // namespace

WebRtcPeer::WebRtcPeer(
    GstBin* pipeline, const QString& name, const QString& iceAddress, int jitterMs, Poster poster)
    : m_shared(std::make_shared<Shared>())
    , m_pipeline(pipeline)
    , m_name(name)
{
    m_shared->post = std::move(poster);
    m_shared->peer = this;
    m_webrtc = gst_element_factory_make("webrtcbin", name.toUtf8().constData());
    if (!m_webrtc) {
        qCritical().noquote()
            << "live: webrtcbin is missing (install gstreamer1.0-plugins-bad and gstreamer1.0-nice)";
        return;
    }
    // MAX_BUNDLE puts all media on one transport. The clamp matters because a negative int would
    // wrap: -5 as guint is 4294967291 ms, while qMax makes it 0.
    g_object_set(m_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency",
        guint(qMax(0, jitterMs)), nullptr);

    // Candidates only on the one address that reaches the server; nothing is asked of any other host.
    GstWebRTCICE* ice = nullptr;
    g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        // GLib warns when a class lacks the property being set, so each one is looked up first.
        // ice-tcp is tried on both the ICE object and its inner agent, as either may carry it.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "ice-tcp"))
            g_object_set(ice, "ice-tcp", FALSE, nullptr);
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
            GObject* agent = nullptr;
            g_object_get(ice, "agent", &agent, nullptr);
            if (agent) {
                if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp"))
                    g_object_set(agent, "upnp", FALSE, nullptr);
                if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "ice-tcp"))
                    g_object_set(agent, "ice-tcp", FALSE, nullptr);
                g_object_unref(agent);
            }
        }
        if (!iceAddress.isEmpty()) {
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", iceAddress.toUtf8().constData(), &added);
            if (!added)
                qCritical().noquote() << "live:" << name << "cannot limit ICE to" << iceAddress;
        }
        gst_object_unref(ice);
    }

    // Each connection owns its own heap copy of the shared_ptr, which dropKeep deletes when that
    // connection's closure ends. One copy used by several connections would be deleted more than
    // once.
    auto* keep = new std::shared_ptr<Shared>(m_shared);
    const auto dropKeep
        = [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Shared>*>(data); };
    g_signal_connect_data(m_webrtc, "on-ice-candidate", G_CALLBACK(&WebRtcPeer::onIceCandidateThunk), keep,
        dropKeep, GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "notify::ice-gathering-state", G_CALLBACK(&WebRtcPeer::onGatheringThunk),
        new std::shared_ptr<Shared>(m_shared), dropKeep, GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "notify::connection-state", G_CALLBACK(&WebRtcPeer::onConnectionThunk),
        new std::shared_ptr<Shared>(m_shared), dropKeep, GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "notify::ice-connection-state",
        G_CALLBACK(+[](GstElement* webrtc, GParamSpec*, gpointer) {
            GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
            g_object_get(webrtc, "ice-connection-state", &state, nullptr);
            qInfo().noquote() << "live:" << GST_ELEMENT_NAME(webrtc) << "ICE"
                              << nickOf(GST_TYPE_WEBRTC_ICE_CONNECTION_STATE, state);
        }),
        nullptr, nullptr, GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "pad-added", G_CALLBACK(&WebRtcPeer::onPadAddedThunk),
        new std::shared_ptr<Shared>(m_shared), dropKeep, GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "on-data-channel",
        G_CALLBACK(+[](GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
            auto shared = *static_cast<std::shared_ptr<Shared>*>(data);
            // The channel is only lent for the emission. This reference keeps it alive until the
            // posted function runs, which drops it even if the peer is gone.
            gst_object_ref(channel);
            shared->post([shared, channel] {
                if (shared->peer)
                    shared->peer.load()->watchDataChannel(channel);
                gst_object_unref(channel);
            });
        }),
        new std::shared_ptr<Shared>(m_shared), dropKeep, GConnectFlags(0));
    // The bin takes over the factory's floating reference, so m_webrtc is a borrowed pointer until
    // the destructor removes the element.
    gst_bin_add(m_pipeline, m_webrtc);
}

// Must run on the thread the poster delivers to: posted functions test peer and then use it
// without a lock, so destruction in between would leave them a dangling pointer.
WebRtcPeer::~WebRtcPeer()
{
    // Stopping the element ends its streaming threads; hand-overs still queued find no peer.
    if (m_webrtc) {
        // The lock keeps a pipeline state change from starting the element again before it is
        // removed. It must reach NULL before gst_bin_remove, which drops the bin's reference and
        // may free it.
        gst_element_set_locked_state(m_webrtc, TRUE);
        gst_element_set_state(m_webrtc, GST_STATE_NULL);
        gst_bin_remove(m_pipeline, m_webrtc);
        m_webrtc = nullptr;
    }
    // Cleared only after the element has stopped, because onPadAddedThunk uses the raw pointer on
    // a streaming thread.
    m_shared->peer = nullptr;
    if (m_dataChannel) {
        gst_object_unref(m_dataChannel);
        m_dataChannel = nullptr;
    }
}

void WebRtcPeer::start()
{
    if (m_webrtc)
        gst_element_sync_state_with_parent(m_webrtc);
}

void WebRtcPeer::onIceCandidateThunk(GstElement*, guint mline, gchar* candidate, gpointer data)
{
    auto shared = *static_cast<std::shared_ptr<Shared>*>(data);
    const QString text = QString::fromUtf8(candidate);
    shared->post([shared, mline, text] {
        if (shared->peer && shared->peer.load()->m_callbacks.onIceCandidate)
            shared->peer.load()->m_callbacks.onIceCandidate(int(mline), text);
    });
}

void WebRtcPeer::onGatheringThunk(GstElement* webrtc, GParamSpec*, gpointer data)
{
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE)
        return;
    auto shared = *static_cast<std::shared_ptr<Shared>*>(data);
    shared->post([shared] {
        if (shared->peer && shared->peer.load()->m_callbacks.onIceCandidate)
            shared->peer.load()->m_callbacks.onIceCandidate(0, QString());
    });
}

void WebRtcPeer::onConnectionThunk(GstElement* webrtc, GParamSpec*, gpointer data)
{
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    qInfo().noquote() << "live:" << GST_ELEMENT_NAME(webrtc) << "connection"
                      << nickOf(GST_TYPE_WEBRTC_PEER_CONNECTION_STATE, state);
    auto shared = *static_cast<std::shared_ptr<Shared>*>(data);
    // state is captured by value, so the callback gets the state logged here even if the element
    // has moved on by then.
    shared->post([shared, state] {
        if (shared->peer && shared->peer.load()->m_callbacks.onConnectionState)
            shared->peer.load()->m_callbacks.onConnectionState(state);
    });
}

void WebRtcPeer::onPadAddedThunk(GstElement*, GstPad* pad, gpointer data)
{
    // Source pads carry received media; sink pads made for sending raise the same signal and are
    // skipped.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    auto shared = *static_cast<std::shared_ptr<Shared>*>(data);
    // The peer outlives every streaming thread of its element (its destructor stops the element).
    WebRtcPeer* peer = shared->peer;
    // Reads m_callbacks without a lock, so the callbacks must not be replaced while the element
    // runs. The pad is lent for the call; a callback that keeps it needs its own reference.
    if (peer && peer->m_callbacks.onIncomingPad)
        peer->m_callbacks.onIncomingPad(pad);
}

namespace {

// Makes a promise whose outcome reaches onOwner through post; the caller owns the returned
// reference. onOwner gets null when the promise was interrupted or expired. It is called even
// after the peer is gone, so every function passed in has to check shared->peer first.
GstPromise* promiseFor(std::shared_ptr<void> keep, std::function<void(const GstStructure*)> onOwner,
    const WebRtcPeer::Poster& post)
{
    struct Job
    {
        std::shared_ptr<void> keep;
        std::function<void(const GstStructure*)> onOwner;
        WebRtcPeer::Poster post;
    };
    auto* job = new Job {std::move(keep), std::move(onOwner), post};
    return gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto* job = static_cast<Job*>(data);
            const GstStructure* reply = nullptr;
            if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED)
                reply = gst_promise_get_reply(promise);
            // The reply and job both go with the promise, possibly before the posted function
            // runs, so the reply and onOwner are copied. A shared_ptr holds the structure because
            // std::function needs copyable captures; its last copy frees it.
            GstStructure* copy = reply ? gst_structure_copy(reply) : nullptr;
            std::shared_ptr<GstStructure> owned(copy, [](GstStructure* s) {
                if (s)
                    gst_structure_free(s);
            });
            auto onOwner = job->onOwner;
            job->post([onOwner, owned] { onOwner(owned.get()); });
        },
        job, [](gpointer data) { delete static_cast<Job*>(data); });
}

} // namespace

void WebRtcPeer::createOffer(std::function<void(const QString&, const QString&)> done)
{
    // Here done runs before the method returns; otherwise it comes later through the poster, or
    // not at all if the peer is destroyed first.
    if (!m_webrtc) {
        done(QString(), QStringLiteral("no webrtcbin"));
        return;
    }
    auto shared = m_shared;
    GstPromise* promise = promiseFor(
        m_shared,
        [shared, done](const GstStructure* reply) {
            if (!shared->peer)
                return;
            GstWebRTCSessionDescription* offer = nullptr;
            if (reply)
                gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
            if (!offer) {
                const QString error = errorOf(reply);
                done(QString(), error.isEmpty() ? QStringLiteral("no offer") : error);
                return;
            }
            const QString sdp = sdpText(offer);
            // The null promise means the result is not awaited. This comes before done, so an
            // applyAnswer made from done is requested after the local description, not ahead of
            // it.
            g_signal_emit_by_name(shared->peer.load()->m_webrtc, "set-local-description", offer, nullptr);
            gst_webrtc_session_description_free(offer);
            done(sdp, QString());
        },
        m_shared->post);
    g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, promise);
    // webrtcbin keeps its own reference while the operation is pending; this drops ours.
    gst_promise_unref(promise);
}

void WebRtcPeer::applyAnswer(const QString& sdp, std::function<void(const QString&)> done)
{
    QString error;
    GstWebRTCSessionDescription* answer = descriptionFrom(sdp, GST_WEBRTC_SDP_TYPE_ANSWER, &error);
    if (!answer || !m_webrtc) {
        done(error.isEmpty() ? QStringLiteral("no webrtcbin") : error);
        if (answer)
            gst_webrtc_session_description_free(answer);
        return;
    }
    auto shared = m_shared;
    GstPromise* promise = promiseFor(
        m_shared,
        [shared, done](const GstStructure* reply) {
            if (shared->peer)
                done(errorOf(reply));
        },
        m_shared->post);
    g_signal_emit_by_name(m_webrtc, "set-remote-description", answer, promise);
    gst_promise_unref(promise);
    // webrtcbin works on its own copy of the description, so ours can go at once.
    gst_webrtc_session_description_free(answer);
}

// A chain: set the remote offer, open the data channel if asked, create the answer, set it
// locally, then call done with its text. create-answer is requested only in the reply to
// set-remote-description, because an answer needs the offer in place. An error reported by a step
// ends the chain.
void WebRtcPeer::answerOffer(
    const QString& sdp, bool openDataChannel, std::function<void(const QString&, const QString&)> done)
{
    QString error;
    GstWebRTCSessionDescription* offer = descriptionFrom(sdp, GST_WEBRTC_SDP_TYPE_OFFER, &error);
    if (!offer || !m_webrtc) {
        done(QString(), error.isEmpty() ? QStringLiteral("no webrtcbin") : error);
        if (offer)
            gst_webrtc_session_description_free(offer);
        return;
    }
    auto shared = m_shared;
    const auto onAnswer = [shared, done](const GstStructure* reply) {
        if (!shared->peer)
            return;
        GstWebRTCSessionDescription* answer = nullptr;
        if (reply)
            gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
        if (!answer) {
            const QString error = errorOf(reply);
            done(QString(), error.isEmpty() ? QStringLiteral("no answer") : error);
            return;
        }
        const QString text = sdpText(answer);
        g_signal_emit_by_name(shared->peer.load()->m_webrtc, "set-local-description", answer, nullptr);
        gst_webrtc_session_description_free(answer);
        done(text, QString());
    };
    GstPromise* promise = promiseFor(
        m_shared,
        [shared, done, openDataChannel, onAnswer](const GstStructure* reply) {
            WebRtcPeer* peer = shared->peer;
            if (!peer)
                return;
            const QString error = errorOf(reply);
            if (!error.isEmpty()) {
                done(QString(), error);
                return;
            }
            // An existing channel is reused, so answering a second offer does not open another.
            if (openDataChannel && !peer->m_dataChannel) {
                GstWebRTCDataChannel* channel = nullptr;
                g_signal_emit_by_name(
                    peer->m_webrtc, "create-data-channel", "JanusDataChannel", nullptr, &channel);
                if (!channel) {
                    done(QString(), QStringLiteral("no data channel"));
                    return;
                }
                peer->watchDataChannel(channel);
                gst_object_unref(channel);
            }
            GstPromise* answerPromise = promiseFor(shared, onAnswer, shared->post);
            g_signal_emit_by_name(peer->m_webrtc, "create-answer", nullptr, answerPromise);
            gst_promise_unref(answerPromise);
        },
        m_shared->post);
    g_signal_emit_by_name(m_webrtc, "set-remote-description", offer, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(offer);
}

void WebRtcPeer::addRemoteCandidate(int mlineIndex, const QString& candidate)
{
    // An empty candidate, the end-of-gathering mark, is not passed on.
    if (!m_webrtc || candidate.isEmpty())
        return;
    // A negative index becomes 0; as guint, -1 would be 4294967295.
    g_signal_emit_by_name(
        m_webrtc, "add-ice-candidate", guint(qMax(0, mlineIndex)), candidate.toUtf8().constData());
}

// Reached from answerOffer for a channel made here and from on-data-channel for one the server
// opened. Both run on the owner's thread, so the members need no lock.
void WebRtcPeer::watchDataChannel(GstWebRTCDataChannel* channel)
{
    // Connecting the handlers twice would deliver each message twice.
    if (m_dataChannel == channel)
        return;
    // The first channel is kept for sendData; a later one is still watched, and its messages reach
    // the same callback.
    if (!m_dataChannel)
        m_dataChannel = GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel));
    // Handlers hold the shared part; the peer may be gone when they are handed over.
    const auto dropKeep
        = [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Shared>*>(data); };
    g_signal_connect_data(channel, "on-open", G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer data) {
        auto shared = *static_cast<std::shared_ptr<Shared>*>(data);
        shared->post([shared] {
            if (!shared->peer)
                return;
            // Set before the callback, so onDataOpen can already call sendData.
            shared->peer.load()->m_dataOpen = true;
            if (shared->peer.load()->m_callbacks.onDataOpen)
                shared->peer.load()->m_callbacks.onDataOpen();
        });
    }),
        new std::shared_ptr<Shared>(m_shared), dropKeep, GConnectFlags(0));
    g_signal_connect_data(channel, "on-message-string",
        G_CALLBACK(+[](GstWebRTCDataChannel*, gchar* text, gpointer data) {
            auto shared = *static_cast<std::shared_ptr<Shared>*>(data);
            const QString message = QString::fromUtf8(text);
            shared->post([shared, message] {
                if (shared->peer && shared->peer.load()->m_callbacks.onDataMessage)
                    shared->peer.load()->m_callbacks.onDataMessage(message);
            });
        }),
        new std::shared_ptr<Shared>(m_shared), dropKeep, GConnectFlags(0));
    g_signal_connect_data(channel, "on-close", G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer data) {
        auto shared = *static_cast<std::shared_ptr<Shared>*>(data);
        shared->post([shared] {
            if (!shared->peer)
                return;
            shared->peer.load()->m_dataOpen = false;
            if (shared->peer.load()->m_callbacks.onDataClosed)
                shared->peer.load()->m_callbacks.onDataClosed();
        });
    }),
        new std::shared_ptr<Shared>(m_shared), dropKeep, GConnectFlags(0));
}

// m_dataOpen follows the posted open event, so this can return false for a moment after the
// channel itself has opened. True means the text was given to the channel, not that it arrived.
bool WebRtcPeer::sendData(const QString& text)
{
    if (!m_dataChannel || !m_dataOpen)
        return false;
    g_signal_emit_by_name(m_dataChannel, "send-string", text.toUtf8().constData());
    return true;
}

// The structure is lent to done and freed with the posted function, so done must copy whatever it
// keeps.
void WebRtcPeer::requestStats(std::function<void(const GstStructure*)> done)
{
    if (!m_webrtc) {
        done(nullptr);
        return;
    }
    auto shared = m_shared;
    GstPromise* promise = promiseFor(
        m_shared,
        [shared, done](const GstStructure* reply) {
            if (shared->peer)
                done(reply);
        },
        m_shared->post);
    // The null pad asks for statistics of the whole connection, not of one stream.
    g_signal_emit_by_name(m_webrtc, "get-stats", nullptr, promise);
    gst_promise_unref(promise);
}

// Empty when the text does not parse or no section fits. With sections audio (mid 0) and video
// (mid 1), "video" passes over i = 0, reads "1" at i = 1, and the filled mid ends the loop.
QString WebRtcPeer::midOf(const QString& sdp, const QString& media)
{
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray text = sdp.toUtf8();
    QString mid;
    if (gst_sdp_message_parse_buffer(
            reinterpret_cast<const guint8*>(text.constData()), guint(text.size()), message)
        == GST_SDP_OK) {
        for (guint i = 0; i < gst_sdp_message_medias_len(message) && mid.isEmpty(); ++i) {
            const GstSDPMedia* m = gst_sdp_message_get_media(message, i);
            // A matching section without a mid leaves the string empty, so the search goes on to
            // the next section.
            if (QString::fromUtf8(gst_sdp_media_get_media(m)) == media)
                mid = QString::fromUtf8(gst_sdp_media_get_attribute_val(m, "mid"));
        }
    }
    gst_sdp_message_free(message);
    return mid;
}
