// The slots of a thinning to a rate, as the extraction counts them: slot k
// starts k / rate seconds after the first frame, and a frame reaches it up
// to the smaller of 5 ms and a quarter slot early. The decoder learns the
// rate in 100 ns units of a slot's length, a little off the rate asked
// for: what it decides from the slots holds only where that can't matter.
#pragma once

#include <algorithm>
#include <cmath>

namespace platform {

class RateSlots {
 public:
  explicit RateSlots(double rate) : rate_(rate), margin_(std::min(0.005, 0.25 / rate)) {}

  // The slot of a frame at `time`.
  double SlotOf(double time) const { return std::floor((time + margin_) * rate_); }
  // When the slot after that of a frame at `time` starts.
  double NextStart(double time) const { return (SlotOf(time) + 1.0) / rate_ - margin_; }
  // How far a slot's start near `time` may be from where these slots put
  // it: a rate stated in 100 ns units is off by up to 0.5e-7 s a slot.
  double Uncertainty(double time) const { return 1e-6 + 1e-7 * std::max(rate_, 1.0) * std::fabs(time); }

 private:
  double rate_;
  double margin_;
};

}  // namespace platform
