#pragma once

#include "live/izolivevideoview.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <gst/gst.h>
#include <memory>
#include <vector>

// The way from GStreamer's threads to the GUI thread: post() runs a function on the target's
// thread, unless the gate has been closed by then. Shared (make it with std::make_shared) by
// everything a streaming thread may still hold after the target has moved on.
class LiveGate : public std::enable_shared_from_this<LiveGate>
{
public:
    explicit LiveGate(QObject* target);
    void post(std::function<void()> function);
    void close();
    bool isOpen() const;

private:
    mutable QMutex m_mutex;
    QObject* m_target;
};

// Hands the newest picture of a stream to the GUI thread: push() from any thread keeps only the
// latest sample and posts one delivery at a time, so a slow GUI drops pictures instead of queueing
// them. With a target, the pictures are made at the size its views draw them at, in the pipeline:
// after each delivery the scaler's caps follow the target for the size the pictures come at.
class LiveFrameRelay : public std::enable_shared_from_this<LiveFrameRelay>
{
public:
    using Deliver = std::function<void(const ZoLiveVideoFramePtr&)>;
    // The size pictures of the given size are wanted at (GUI thread).
    using Target = std::function<QSize(const QSize& source)>;
    LiveFrameRelay(std::shared_ptr<LiveGate> gate, Deliver deliver, Target target = Target());
    ~LiveFrameRelay();

    // The converter and caps filter of a bin made from scalerDescription(): "scale" and "size".
    static QString scalerDescription();

    void push(GstSample* sample);
    // Calls an appsink's new samples into push() for as long as the appsink or the relay lives.
    void attach(GstElement* appsink);
    // Scales the pictures with the converter and caps filter of bin (see scalerDescription());
    // either may be gone by the time a picture comes.
    void scaleWith(GstElement* bin);

private:
    void deliverLatest();
    void followTarget();

    std::shared_ptr<LiveGate> m_gate;
    Deliver m_deliver;
    Target m_target;
    QMutex m_mutex;
    GstSample* m_latest = nullptr;
    bool m_posted = false;
    std::unique_ptr<GWeakRef, void (*)(GWeakRef*)> m_converter; // guarded by m_mutex
    std::unique_ptr<GWeakRef, void (*)(GWeakRef*)> m_filter; // guarded by m_mutex
    QSize m_applied; // guarded by m_mutex; invalid: the pictures pass at the size they come
};

// Feeds the samples of one engine stream (the camera's, the sent sound's) to every app source a
// channel made from it, while enabled. Sources are dropped when the channel destroys them.
class LiveSendTap : public std::enable_shared_from_this<LiveSendTap>
{
public:
    LiveSendTap() = default;
    ~LiveSendTap();

    // A new live source bin (src pad "src") fed by this tap, with the given caps.
    GstElement* createSource(const QString& caps, const char* namePrefix);
    void setEnabled(bool enabled);
    void push(GstSample* sample);
    // Calls an appsink's samples into push() for as long as the appsink lives.
    void attach(GstElement* appsink);
    // Sources still alive.
    int sourceCount() const;

private:
    // Strong references to the live sources; dead ones are pruned.
    std::vector<GstElement*> liveSources() const;

    mutable QMutex m_mutex;
    mutable std::vector<std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>> m_sources;
    bool m_enabled = false;
};
