// The times of a stream's frames, in seconds from the stream's start, in
// the order the decoder gives them: a frame's own timestamp, or for a frame
// without one, the time of the frame before it plus one frame. Where the
// timestamps start again (files joined end to end), the times go on: the
// first frame of the new segment comes one frame after the last of the old.
#pragma once

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class FrameClock {
 public:
  explicit FrameClock(const AVStream& stream);
  // The time of `frame`, the next frame the decoder gave.
  double Next(const AVFrame& frame);
  // The time of `frame`, numbered `number`, in a stream whose timestamps
  // only count its packets (raw MPEG video): its number's, from the first
  // frame's time on, for a count that damage throws off is no time.
  double Counted(const AVFrame& frame, int64_t number);
  // The next frame starts a new segment of timestamps.
  void Restart() { restarting_ = true; }

 private:
  AVRational timeBase_;
  int64_t startTime_;
  // One frame at the stream's rate; 0 when it has none.
  double step_;
  double previous_;
  // Added to the times of the current segment of timestamps.
  double offset_ = 0.0;
  // Counted(): the time of frame 0.
  double origin_;
  bool restarting_ = false;
};

}  // namespace platform
