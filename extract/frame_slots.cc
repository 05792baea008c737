#include "extract/frame_slots.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMostMargin = 0.005;

}  // namespace

FrameSlots::FrameSlots(double rate)
    : rate_(rate), margin_(std::min(kMostMargin, 0.25 / rate)), lastSlot_(std::numeric_limits<double>::quiet_NaN()) {}

double FrameSlots::SlotOf(double time) const { return std::floor((time + margin_) * rate_); }

bool FrameSlots::Take(double time) {
  const double slot = SlotOf(time);
  // A NaN on either side compares false: the frame is kept.
  if (slot <= lastSlot_) return false;
  lastSlot_ = slot;
  return true;
}
