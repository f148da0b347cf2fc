#pragma once

#include <QImage>
#include <gst/gst.h>

// A capture time written into a picture as black and white blocks along its top, readable again
// after the picture has been encoded, sent and decoded: the way the benchmark measures the time
// from capture to a member's view across processes (monotonic clock, g_get_monotonic_time).
namespace FrameStamp {

// Writes stampUs into a raw I420 buffer of the given caps (made writable by the caller).
void write(GstBuffer* buffer, const GstCaps* caps, qint64 stampUs);
// Adds a probe to pad (raw I420) that stamps every picture with the time it passes.
void stampAtPad(GstPad* pad);
// The stamp of a decoded 32-bit RGB picture; -1 when the picture is too small to hold one.
qint64 read(const QImage& image);

} // namespace FrameStamp
