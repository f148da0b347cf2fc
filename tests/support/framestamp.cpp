/*
 * Hides a 48-bit number in a picture: bit 0 is the block at the top left, and the blocks run left
 * to right, then down. write() paints them into a raw I420 buffer, stampAtPad() does so for
 * buffers passing a pad, and read() samples them after decoding. Both ends derive the layout from
 * the picture's width, so the width must stay the same in between.
 */
#include "support/framestamp.h"

#include <cstring>
#include <gst/video/video.h>

namespace {
constexpr int kBlock = 16;
constexpr int kBits = 48;
} // namespace

namespace FrameStamp {

void write(GstBuffer* buffer, const GstCaps* caps, qint64 stampUs)
{
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps)
        || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420)
        return;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_WRITE))
        return;
    const int perRow = GST_VIDEO_FRAME_WIDTH(&frame) / kBlock;
    // The + 1 makes room for the remainder: at width 640 a row has 40 blocks, 48 / 40 + 1 = 2
    // rows, so 32 lines are needed. read() has the same test.
    if (perRow > 0 && (kBits / perRow + 1) * kBlock <= GST_VIDEO_FRAME_HEIGHT(&frame)) {
        for (int bit = 0; bit < kBits; ++bit) {
            const bool one = (stampUs >> bit) & 1;
            const int bx = (bit % perRow) * kBlock;
            const int by = (bit / perRow) * kBlock;
            auto* y = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            const int yStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            for (int row = 0; row < kBlock; ++row)
                std::memset(y + (by + row) * yStride + bx, one ? 235 : 16, kBlock);
            // Grey chroma, so the blocks come back black and white.
            for (int plane = 1; plane <= 2; ++plane) {
                auto* c = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
                const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
                for (int row = 0; row < kBlock / 2; ++row)
                    std::memset(c + (by / 2 + row) * stride + bx / 2, 128, kBlock / 2);
            }
        }
    }
    gst_video_frame_unmap(&frame);
}

void stampAtPad(GstPad* pad)
{
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad* pad, GstPadProbeInfo* info, gpointer) {
            GstCaps* caps = gst_pad_get_current_caps(pad);
            if (!caps)
                return GST_PAD_PROBE_OK;
            // This may give back a copy and take over the old reference, so the result must be put
            // back as the probe's data; otherwise the pad would go on with a buffer it no longer
            // owns.
            GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            write(buffer, caps, g_get_monotonic_time());
            gst_caps_unref(caps);
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
}

qint64 read(const QImage& image)
{
    const int perRow = image.width() / kBlock;
    if (perRow <= 0 || (kBits / perRow + 1) * kBlock > image.height())
        return -1;
    qint64 stamp = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int x = (bit % perRow) * kBlock + kBlock / 2;
        const int y = (bit / perRow) * kBlock + kBlock / 2;
        if (qGreen(image.pixel(x, y)) > 128)
            stamp |= qint64(1) << bit;
    }
    return stamp;
}

} // namespace FrameStamp
