#pragma once

#include "live/izolivevideoview.h"

#include <QString>
#include <gst/gst.h>
#include <memory>

// Small GStreamer helpers of the engine.
namespace EngineGst {
// Initialises GStreamer once per process; false with the reason when it cannot.
bool init(QString* error);

// A new element of the factory; null (logged) when the plug-in is missing.
GstElement* makeElement(const char* factory, const char* name = nullptr);
// A bin from a launch description with its unlinked pads ghosted ("sink", "src"); null (logged)
// when it cannot be built.
GstElement* makeBin(const QString& description);

// The element named name inside bin, with a reference the caller drops (gst_object_unref).
GstElement* child(GstElement* bin, const char* name);

// A picture of a BGRx sample as a frame that keeps the sample's buffer mapped while it lives.
ZoLiveVideoFramePtr frameFromSample(GstSample* sample);

// Peak amplitude in dB (the level element's) as 0-255.
int levelFromDecibels(double peakDb);
// The loudest channel's peak of a "level" element message as 0-255; -1 for any other message.
int levelOf(GstMessage* message);

// The caps every audio hand-off of the engine uses.
QString audioCaps();

// A reference-counted GStreamer object usable where copies are made (queued calls).
template <typename T> std::shared_ptr<T> share(T* object)
{
    return std::shared_ptr<T>(object, [](T* held) {
        if (held)
            gst_mini_object_unref(GST_MINI_OBJECT_CAST(held));
    });
}
} // namespace EngineGst
