// How a lost frame travels from the decoder to the samples that stand for
// it.
#pragma once

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// A frame that was lost travels on as an empty frame: only its timestamp
// is known.
inline bool IsLostFrame(const AVFrame& frame) { return frame.buf[0] == nullptr; }

// A frame passed over on purpose (a picture that no other predicts from
// and that isn't wanted, not given to the decoder) travels the same way,
// flagged to be discarded: it only takes its number.
inline bool IsPassedFrame(const AVFrame& frame) {
  return IsLostFrame(frame) && (frame.flags & AV_FRAME_FLAG_DISCARD) != 0;
}

}  // namespace platform
