// The times of a stream's frames, in seconds from the stream's start, in
// the order the decoder gives them: a frame's own timestamp, or for a frame
// without one, the time of the frame before it plus one frame. One frame
// is the last step seen between two frames with timestamps, one after the
// other, else one at the stream's rate: a rate the container gives may
// count the empty chunks an AVI file holds between frames, or fields, and
// the frames a decoder hands on last, without a timestamp, would come
// closer than the others. Where the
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
  // The time that Next gives a frame of `timestamp` in the current segment.
  double TimeOf(int64_t timestamp) const {
    return static_cast<double>(timestamp - startTime_) * av_q2d(timeBase_) + offset_;
  }

 private:
  AVRational timeBase_;
  int64_t startTime_;
  // One frame: the last step seen, else the stream's rate's.
  double Step() const { return seen_ > 0.0 ? seen_ : step_; }

  // One frame at the stream's rate; 0 when it has none.
  double step_;
  // The last step between two frames with timestamps, one after the
  // other; 0 before there were two.
  double seen_ = 0.0;
  double previous_;
  // The frame before had a timestamp.
  bool lastStamped_ = false;
  // Added to the times of the current segment of timestamps.
  double offset_ = 0.0;
  // Counted(): the time of frame 0.
  double origin_;
  bool restarting_ = false;
};

}  // namespace platform
