// How a lost frame travels from the decoder to the samples that stand for
// it.
#pragma once

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// A frame that was lost travels on as an empty frame: only its timestamp
// is known.
inline bool IsLostFrame(const AVFrame& frame) { return frame.buf[0] == nullptr; }

}  // namespace platform
