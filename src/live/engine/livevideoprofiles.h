#pragma once

#include "live/livechannel.h"

// The engine's video profile numbers: the picture it captures and the rate it asks the channel to
// send at.
//
//   profile  size       frames/s  kbit/s
//   0        160x120    15        65
//   20       320x180    15        140
//   30       320x240    15        200
//   40       640x360    15        400
//   50       640x480    15        500   (the default)
//   55       640x480    30        750
//   60       848x480    15        610
//   70       960x540    15        750
//   80       1280x720   15        1130
namespace LiveVideoProfiles {
constexpr int kDefaultProfile = 50;
// False for a number that is not in the table.
bool lookup(int profile, ZoLiveVideoProfile* out);
} // namespace LiveVideoProfiles
