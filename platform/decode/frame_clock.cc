/*
 * Turns timestamps into seconds by adding an offset per segment, or places frames by number alone.
 * Next keeps the time it gave last, which the next frame without a timestamp and the first of a
 * new segment build on, so each frame must pass through it once, in order.
 */
#include "platform/decode/frame_clock.h"

#include <cmath>
#include <limits>

namespace platform {
namespace {

double FrameStep(const AVStream& stream) {
  const AVRational rate = StreamFrameRate(stream);
  return rate.num > 0 ? av_q2d(av_inv_q(rate)) : 0.0;
}

}  // namespace

FrameClock::FrameClock(const AVStream& stream)
    : timeBase_(stream.time_base),
      startTime_(stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time),
      step_(FrameStep(stream)),
      previous_(std::numeric_limits<double>::quiet_NaN()),
      origin_(std::numeric_limits<double>::quiet_NaN()) {}

double FrameClock::Next(const AVFrame& frame) {
  const bool stamped = frame.best_effort_timestamp != AV_NOPTS_VALUE;
  if (!stamped) {
    previous_ = std::isnan(previous_) ? 0.0 : previous_ + Step();
  } else {
    const double time = static_cast<double>(frame.best_effort_timestamp - startTime_) * av_q2d(timeBase_);
    // The offset is replaced, not added to: after 2.0 s with steps of 0.04, a segment starting at
    // 0 gets 2.04.
    if (restarting_ && !std::isnan(previous_)) offset_ = previous_ + Step() - time;
    // Two frames with timestamps, one after the other, of one segment.
    if (lastStamped_ && !restarting_ && time + offset_ > previous_) seen_ = time + offset_ - previous_;
    previous_ = time + offset_;
  }
  lastStamped_ = stamped;
  restarting_ = false;
  return previous_;
}

double FrameClock::Counted(const AVFrame& frame, int64_t number) {
  if (step_ <= 0.0) return Next(frame);
  // The first number needn't be 0: frame 10 at 0.4 s, with steps of 0.04, puts the origin at 0.
  if (std::isnan(origin_)) origin_ = Next(frame) - static_cast<double>(number) * step_;
  return origin_ + static_cast<double>(number) * step_;
}

}  // namespace platform
