#pragma once

#include "live/izolivevideoview.h"

#include <QSize>

// The size a stream's pictures are scaled to in its pipeline before they reach a view, so that
// neither a full-size conversion nor a scaling in the paint is paid for every picture: the smallest
// picture that fills the view the way it draws (covering it, or fitting in it), pixel for pixel.
// Pictures are never made larger than they come (a big view scales them up itself).
namespace LiveViewSize {

// For a view of `view` device pixels drawing in `mode`; a view without a size (invalid or empty)
// takes the pictures as they come. Invalid for a source without a size.
QSize forView(const QSize& source, const QSize& view, ZoLiveRenderMode mode);

// For pictures nobody is shown: a thumbnail, so that the first picture a view gets, before the
// stream follows its size, is not empty.
QSize idle(const QSize& source);

} // namespace LiveViewSize
