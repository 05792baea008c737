#include "platform/av/frame_ledger.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// A gap between two decoded frames is believed up to this many lost frames
// (16 minutes at 30 frames a second); a wider one is a jump of the
// timestamps, and only the packets seen in it count.
constexpr int64_t kMostFramesInAGap = 30000;

bool Earlier(int64_t pts, const auto& entry) { return pts < entry.pts; }
bool Before(const auto& entry, int64_t pts) { return entry.pts < pts; }

}  // namespace

FrameLedger::FrameLedger(double step) : step_(step) {}

void FrameLedger::Read(const AVPacket& packet) {
  if ((packet.flags & AV_PKT_FLAG_CORRUPT) != 0) Damaged();
  // An edit list's discarded packets give no frame.
  if ((packet.flags & AV_PKT_FLAG_DISCARD) != 0 || !timed_) return;
  if (packet.pts == AV_NOPTS_VALUE) {
    timed_ = false;
    runs_.clear();
    return;
  }
  if (runs_.empty() || (packet.dts != AV_NOPTS_VALUE && lastDts_ != AV_NOPTS_VALUE && packet.dts < lastDts_)) {
    runs_.emplace_back();
  }
  if (packet.dts != AV_NOPTS_VALUE) lastDts_ = packet.dts;
  Run& run = runs_.back();
  const Entry entry{packet.pts, packet.duration > 0 ? packet.duration : std::llround(step_), reads_++};
  run.insert(std::upper_bound(run.begin(), run.end(), entry.pts, Earlier<Entry>), entry);
}

void FrameLedger::Damaged() {
  // The frames read so far are whole up to the first gap among them.
  bool any = handed_;
  int64_t whole = lastPts_;
  int64_t duration = lastDuration_;
  if (!runs_.empty()) {
    for (const Entry& entry : runs_.front()) {
      if (any && FramesInGap(whole, duration, entry.pts) > 0) break;
      any = true;
      whole = entry.pts;
      duration = entry.duration;
    }
  }
  DamagedAfter(any ? whole : INT64_MIN);
}

void FrameLedger::DamagedAfter(int64_t whole) {
  damagedEver_ = true;
  if (damage_) return;
  damage_ = true;
  whole_ = whole;
  damagedAt_ = reads_;
}

bool FrameLedger::Failed() {
  if (!timed_) return true;
  // Frame threads report a failure some frames late: any frame still to
  // come out may be one it took.
  DamagedAfter(handed_ ? lastPts_ : INT64_MIN);
  return false;
}

size_t FrameLedger::FindRun(int64_t pts) const {
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (std::binary_search(runs_[i].begin(), runs_[i].end(), Entry{pts, 0, 0},
                           [](const Entry& a, const Entry& b) { return a.pts < b.pts; })) {
      return i;
    }
  }
  return runs_.size();
}

void FrameLedger::Lose(int64_t pts, std::vector<Slot>* lost) {
  lost->push_back(Slot{pts, restarting_});
  restarting_ = false;
  handed_ = true;
  lastPts_ = pts;
}

void FrameLedger::EndRun(std::vector<Slot>* lost) {
  if (damage_) {
    for (const Entry& entry : runs_.front()) Lose(entry.pts, lost);
  }
  runs_.pop_front();
  restarting_ = true;
  handed_ = false;
  whole_ = INT64_MIN;
}

FrameLedger::Arrival FrameLedger::Received(const AVFrame& frame, std::vector<Slot>* lost) {
  lost->clear();
  Arrival arrival{true, false};
  const bool corrupt = (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame.decode_error_flags != 0;
  if (corrupt) DamagedAfter(handed_ ? lastPts_ : INT64_MIN);
  if (!timed_) return arrival;
  const int64_t pts = frame.pts;
  if (pts == AV_NOPTS_VALUE) {
    timed_ = false;
    runs_.clear();
    return arrival;
  }
  size_t run = FindRun(pts);
  if (run == runs_.size()) {
    // Not a packet's timestamp: after damage, a frame that comes after
    // those that follow it has lost its place.
    if (damagedEver_ && handed_ && pts <= lastPts_) {
      arrival.keep = false;
      return arrival;
    }
    run = 0;
  }
  for (size_t i = 0; i < run; ++i) EndRun(lost);
  if (runs_.empty()) runs_.emplace_back();
  Run& current = runs_.front();
  const auto at = std::lower_bound(current.begin(), current.end(), pts, Before<Entry>);
  if (damage_ && pts > whole_) {
    const int64_t seen = at - current.begin();
    const int64_t gap = handed_ ? FramesInGap(lastPts_, lastDuration_, pts) : -1;
    if (gap >= 0 && gap <= std::max(seen, kMostFramesInAGap)) {
      const int64_t from = lastPts_;
      const double each = static_cast<double>(pts - from) / static_cast<double>(gap + 1);
      for (int64_t k = 1; k <= gap; ++k) Lose(from + std::llround(static_cast<double>(k) * each), lost);
    } else {
      for (auto it = current.begin(); it != at; ++it) Lose(it->pts, lost);
    }
  }
  current.erase(current.begin(), at);
  lastDuration_ = std::llround(step_);
  bool readAfterTheDamage = false;
  if (!current.empty() && current.front().pts == pts) {
    lastDuration_ = current.front().duration;
    readAfterTheDamage = current.front().read >= damagedAt_;
    current.erase(current.begin());
  }
  arrival.restarts = restarting_;
  restarting_ = false;
  handed_ = true;
  lastPts_ = pts;
  // Decoding is whole again from a keyframe that is whole.
  if (damage_ && readAfterTheDamage && IsKeyFrame(frame) && !corrupt) damage_ = false;
  return arrival;
}

int64_t FrameLedger::FramesInGap(int64_t from, int64_t duration, int64_t pts) const {
  if (duration <= 0 || pts <= from) return -1;
  // A duration that is the frame rate's, rounded to the time base (Matroska
  // keeps milliseconds), counts in the rate's own steps.
  const double step = std::fabs(static_cast<double>(duration) - step_) <= 1.0 ? step_ : static_cast<double>(duration);
  return std::llround(static_cast<double>(pts - from) / step) - 1;
}

void FrameLedger::Ended(std::vector<Slot>* lost) {
  lost->clear();
  while (!runs_.empty()) EndRun(lost);
}

}  // namespace platform
