// A packet's place among those read travels through the decoder, whichever
// of its threads decodes it, onto the frames it gives: a frame handed on
// late is still known by its packet. FFmpeg 6 and later carry it in the
// packet's and the frame's opaque; before, in the context's and the
// frame's reordered_opaque, which FFmpeg 7 no longer has.
#pragma once

#include <cstdint>

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// The decoder `context`, before it is opened, carries the places.
inline void CarryPacketPlaces([[maybe_unused]] AVCodecContext* context) {
#ifdef AV_CODEC_FLAG_COPY_OPAQUE
  context->flags |= AV_CODEC_FLAG_COPY_OPAQUE;
#endif
}

// Before `packet` is sent to `context`. Places count packets, which fit in
// a pointer.
inline void SetPacketPlace([[maybe_unused]] AVCodecContext* context, [[maybe_unused]] AVPacket* packet, int64_t place) {
#ifdef AV_CODEC_FLAG_COPY_OPAQUE
  packet->opaque = reinterpret_cast<void*>(static_cast<intptr_t>(place));
#else
  context->reordered_opaque = place;
#endif
}

// The place of the packet `frame` was decoded from.
inline int64_t PacketPlace(const AVFrame& frame) {
#ifdef AV_CODEC_FLAG_COPY_OPAQUE
  return reinterpret_cast<intptr_t>(frame.opaque);
#else
  return frame.reordered_opaque;
#endif
}

// A frame made as if decoded from the packet at `place`.
inline void SetPacketPlace(AVFrame* frame, int64_t place) {
#ifdef AV_CODEC_FLAG_COPY_OPAQUE
  frame->opaque = reinterpret_cast<void*>(static_cast<intptr_t>(place));
#else
  frame->reordered_opaque = place;
#endif
}

}  // namespace platform
