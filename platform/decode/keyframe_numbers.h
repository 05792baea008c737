// The numbers of a stream's keyframes when only they are decoded: each
// keyframe's place among all frames in the order they are shown, counted
// from the packets' presentation timestamps, the packets of the frames
// between read but never decoded. A frame is counted from its packet as it
// is read: the decoder skips the others, and nothing marks them lost.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <set>
#include <vector>

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class KeyframeNumbers {
 public:
  // Counting starts with frame `first`, the one of the next packet read
  // (the keyframe a seek found, or 0 at the stream's start).
  explicit KeyframeNumbers(int64_t first = 0) : counted_(first) {}

  // Whether the keyframes of the stream whose first packet is `packet` can
  // be told from its packets alone: every packet has a presentation
  // timestamp, and they are times, not libavformat's count of packets.
  static bool Tells(const AVFormatContext& input, const AVPacket& packet);

  // Whether the packet has its place: a presentation timestamp, or it is
  // discarded.
  static bool Places(const AVPacket& packet) {
    return packet.pts != AV_NOPTS_VALUE || (packet.flags & AV_PKT_FLAG_DISCARD) != 0;
  }
  // A packet of the stream that Places, as it is read, in decoding order:
  // true when it is a keyframe's, for the decoder; the others only take
  // their places.
  bool Read(const AVPacket& packet);
  // The number of the frame shown at `pts`: the frames read that are shown
  // before it. Final once the packets read after its own reach the next
  // keyframe, as they do before its frame comes out of the decoder.
  // Asked in the order the frames are shown.
  int64_t NumberOf(int64_t pts);
  // Whether a keyframe's packet had `pts`: a lost frame elsewhere is one
  // that was never decoded.
  bool IsKeyframe(int64_t pts) const { return keyframes_.count(pts) != 0; }
  // The frames read so far, from frame 0.
  int64_t Frames() const { return counted_ + static_cast<int64_t>(later_.size()); }

 private:
  // Frames shown before the last one asked for.
  int64_t counted_;
  // The timestamps of the frames not yet counted, the earliest on top.
  std::priority_queue<int64_t, std::vector<int64_t>, std::greater<>> later_;
  std::set<int64_t> keyframes_;
};

}  // namespace platform
