// What the frame ledgers answer the decoder: where a frame was lost, and
// what to do with a frame decoded.
#pragma once

#include <cstdint>

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// A timestamp, order count or packet's place that is not known: one value
// for all, below every real one (libavutil's AV_NOPTS_VALUE).
inline constexpr int64_t kUnknown = AV_NOPTS_VALUE;

// A frame that a lost one takes the place of, or one passed over: a picture
// that the decoder was not given, on purpose, which takes its number only.
struct LostSlot {
  int64_t pts;    // kUnknown when not known
  bool restarts;  // the first of a new segment of timestamps
  bool passed = false;
};

// What to do with a decoded frame.
struct FrameArrival {
  bool keep;      // false: its place has passed (damaged data)
  bool restarts;  // the first of a new segment of timestamps
  bool damaged;   // decoded from damaged data, or predicted from it
  // The frames handed on just before, as many as the decoder may hold
  // back to put them in order, may predict from a picture lost before
  // this one.
  bool damagesThoseBefore;
};

}  // namespace platform
