/*
 * Widens one window of damage with late reports, and hands out packets with logged errors once
 * each, earliest first.
 */
#include "platform/decode/damage_window.h"

#include <algorithm>

namespace platform {

void DamageWindow::Open(int64_t lastWholePts, int64_t at, int64_t mendedAfter) {
  seenEver_ = true;
  if (open_) {
    // Told late (frame threads): the damage began earlier than thought.
    at_ = std::min(at_, at);
    mendedAfter_ = std::max(mendedAfter_, mendedAfter);
    // The first report's lastWholePts_ stays: Open(7, 3, 8), then Open(9, 5, 6), leaves 7, 3 and
    // 8.
    return;
  }
  open_ = true;
  lastWholePts_ = lastWholePts;
  at_ = at;
  mendedAfter_ = mendedAfter;
}

int64_t DamageWindow::TakeFirstLogged(int64_t from, int64_t to) {
  const auto logged = logged_.lower_bound(from);
  if (logged == logged_.end() || *logged > to) return kUnknown;
  const int64_t read = *logged;
  logged_.erase(logged);
  return read;
}

}  // namespace platform
