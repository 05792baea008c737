// How a packet's place among those read travels through the decoder: set
// in the context before the packet is sent, it comes out with the
// packet's frame, and stands in the decoder's context (or a frame thread's
// copy of it) while the packet is decoded, for its log lines. The one spot
// that names the library's field for it.
#pragma once

#include <cstdint>

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// Before sending the packet read `read`th.
inline void SetPacketPlace(AVCodecContext& context, int64_t read) { context.reordered_opaque = read; }
// The packet that a decoder, or a thread's copy of it, is decoding.
inline int64_t PacketPlace(const AVCodecContext& context) { return context.reordered_opaque; }
// The packet that a frame was decoded from.
inline int64_t PacketPlace(const AVFrame& frame) { return frame.reordered_opaque; }
// A frame as the decoder gives it from the packet read `read`th (tests).
inline void SetPacketPlace(AVFrame& frame, int64_t read) { frame.reordered_opaque = read; }

}  // namespace platform
