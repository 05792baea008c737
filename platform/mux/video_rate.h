// The frame rate that a video is written at, as an exact
// fraction of the rate the group was given.
#pragma once

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// A rate within 0.001 of 24, 30, 60 or 120 x 1000/1001 is that NTSC rate
// (29.97 gives 30000/1001); any other is the fraction of its shortest
// decimal text (12.5 gives 25/2, 23.5 gives 47/2), or the closest fraction
// where that doesn't fit. 0/0 for a rate that is not finite and above 0.
AVRational VideoRate(double fps);

}  // namespace platform
