// The repairs of a stream's timestamps that its demuxer leaves undone, kept
// apart from decoding as ffmpeg's tool keeps its own in its demuxer. After
// damage, the AVI demuxer numbers the chunks it finds again by their
// count: the index, which lists each chunk by its header, says which frame
// a chunk is, in decoding order (a chunk that B-frames follow, which the
// demuxer gives no time, is shown later: its place is only its decoding
// time). A raw Motion JPEG stream is numbered by libavformat's count
// of packets: the pictures that ride in a packet with another one (their
// start damaged, told by their frame headers or, where those are gone
// too, by the packet's size, where the first picture's scan is damaged or
// its blocks end long before its data, WalkJpegScans) were lost, and the
// count falls behind by as many.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class ContainerTimestamps {
 public:
  // For stream `index` of `input`, whose frames are `step` long in its
  // time base (0: not known).
  ContainerTimestamps(AVFormatContext& input, int index, double step);

  // What the repair of a packet found.
  struct Repair {
    // Chunks were skipped before it: damage from it on.
    bool skipped;
    // Pictures were lost in it: damage after it.
    bool joined;
    // Its own picture is from damaged data.
    bool damaged;
  };
  // Repairs the timestamps of `packet`, a packet of the stream, in the
  // order read.
  Repair Mend(AVPacket& packet);

 private:
  AVStream* stream_;
  double step_;
  // An AVI with an index (idx1 or OpenDML's) that lists every chunk.
  bool numberedByIndex_;
  // How far the demuxer's count of chunks is behind the index.
  int64_t countSlip_ = 0;
  // A raw Motion JPEG stream, and how far libavformat's count of its
  // packets fell behind its pictures, in its time base.
  bool jpegCounted_;
  int64_t jpegSlip_ = 0;
  // The size of its packet before, and of the last one not found damaged.
  size_t jpegSizeBefore_ = 0;
  size_t jpegWholeSize_ = 0;
};

}  // namespace platform
