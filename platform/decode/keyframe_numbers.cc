#include "platform/decode/keyframe_numbers.h"

#include "platform/decode/keyframe_seek.h"

namespace platform {

bool KeyframeNumbers::Tells(const AVFormatContext& input, const AVPacket& packet) {
  return packet.pts != AV_NOPTS_VALUE && !KeyframeSeek::CountsPackets(input);
}

bool KeyframeNumbers::Read(const AVPacket& packet) {
  const bool key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
  // A frame an edit list discards is no frame of the stream.
  if ((packet.flags & AV_PKT_FLAG_DISCARD) != 0) return key;
  later_.push(packet.pts);
  if (key) keyframes_.insert(packet.pts);
  return key;
}

int64_t KeyframeNumbers::NumberOf(int64_t pts) {
  while (!later_.empty() && later_.top() < pts) {
    later_.pop();
    ++counted_;
  }
  return counted_;
}

}  // namespace platform
