// The times of a stream's frames, in seconds from the stream's start, in
// the order the decoder gives them: a frame's own timestamp, or for a frame
// without one, the time of the frame before it plus one frame.
#pragma once

#include "platform/av/ffmpeg.h"

namespace host {

class FrameClock {
 public:
  explicit FrameClock(const AVStream& stream);
  // The time of `frame`, the next frame the decoder gave.
  double Next(const AVFrame& frame);

 private:
  AVRational timeBase_;
  int64_t startTime_;
  // One frame at the stream's rate; 0 when it has none.
  double step_;
  double previous_;
};

}  // namespace host
