#include "platform/decode/timestamp_ledger.h"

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

void TimestampLedger::Read(const AVPacket& packet, int64_t read, bool passed) {
  const bool restarts = packet.dts != kUnknown && lastDts_ != kUnknown && packet.dts < lastDts_;
  if (restarts) oneFrameAPacket_ = false;
  if (segments_.empty() || restarts) segments_.emplace_back();
  if (packet.dts != kUnknown) lastDts_ = packet.dts;
  Segment& segment = segments_.back();
  const Entry entry{packet.pts, packet.duration > 0 ? packet.duration : std::llround(step_), read, passed};
  segment.insert(std::upper_bound(segment.begin(), segment.end(), entry.pts, Earlier<Entry>), entry);
}

int64_t TimestampLedger::LastWholeBeforeDamage() const {
  // The frames read so far are whole up to the first gap among them.
  bool any = handed_;
  int64_t whole = lastPts_;
  int64_t duration = lastDuration_;
  if (!segments_.empty()) {
    for (const Entry& entry : segments_.front()) {
      if (any && FramesInGap(whole, duration, entry.pts) > 0) break;
      any = true;
      whole = entry.pts;
      duration = entry.duration;
    }
  }
  return any ? whole : kUnknown;
}

int64_t TimestampLedger::FirstPending(int64_t reads) const {
  int64_t first = reads;
  for (const Segment& segment : segments_) {
    for (const Entry& entry : segment) {
      if (!entry.passed) first = std::min(first, entry.read);
    }
  }
  return first;
}

int64_t TimestampLedger::ReadAt(size_t segment, int64_t pts) const {
  if (segment >= segments_.size()) return kUnknown;
  const Segment& entries = segments_[segment];
  const auto at = std::lower_bound(entries.begin(), entries.end(), pts, Before<Entry>);
  return at != entries.end() && at->pts == pts ? at->read : kUnknown;
}

size_t TimestampLedger::FindSegment(int64_t pts) const {
  for (size_t i = 0; i < segments_.size(); ++i) {
    if (std::binary_search(segments_[i].begin(), segments_[i].end(), Entry{pts, 0, 0, false},
                           [](const Entry& a, const Entry& b) { return a.pts < b.pts; })) {
      return i;
    }
  }
  return segments_.size();
}

void TimestampLedger::Lose(int64_t pts, DamageWindow& window, std::vector<LostSlot>* lost) {
  window.Spread();
  lost->push_back(LostSlot{pts, restarting_});
  restarting_ = false;
  handed_ = true;
  lastPts_ = pts;
}

void TimestampLedger::Pass(const Entry& entry, std::vector<LostSlot>* lost) {
  lost->push_back(LostSlot{entry.pts, restarting_, true});
  restarting_ = false;
  handed_ = true;
  lastPts_ = entry.pts;
  lastDuration_ = entry.duration;
}

void TimestampLedger::EndSegment(DamageWindow& window, std::vector<LostSlot>* lost) {
  for (const Entry& entry : segments_.front()) {
    if (entry.passed) {
      Pass(entry, lost);
    } else if (window.Lasts()) {
      Lose(entry.pts, window, lost);
    } else {
      oneFrameAPacket_ = false;
    }
  }
  segments_.pop_front();
  restarting_ = true;
  handed_ = false;
  window.ForgetLastWholePts();
}

void TimestampLedger::LoseBefore(int64_t pts, DamageWindow& window, std::vector<LostSlot>* lost) {
  Segment& current = segments_.front();
  const auto at = std::lower_bound(current.begin(), current.end(), pts, Before<Entry>);
  if (window.Lasts() && pts > window.LastWholePts()) {
    const int64_t seen = at - current.begin();
    const int64_t gap = handed_ ? FramesInGap(lastPts_, lastDuration_, pts) : -1;
    if (gap >= 0 && gap <= std::max(seen, kMostFramesInAGap)) {
      const int64_t from = lastPts_;
      const double each = static_cast<double>(pts - from) / static_cast<double>(gap + 1);
      for (int64_t k = 1; k <= gap; ++k) Lose(from + std::llround(static_cast<double>(k) * each), window, lost);
    } else {
      for (auto it = current.begin(); it != at; ++it) Lose(it->pts, window, lost);
    }
  } else if (at != current.begin()) {
    // Packets that gave no frame of their own.
    oneFrameAPacket_ = false;
  }
  current.erase(current.begin(), at);
}

void TimestampLedger::PassBefore(int64_t pts, DamageWindow& window, std::vector<LostSlot>* lost) {
  for (;;) {
    Segment& current = segments_.front();
    const auto at = std::lower_bound(current.begin(), current.end(), pts, Before<Entry>);
    const auto passed = std::find_if(current.begin(), at, [](const Entry& entry) { return entry.passed; });
    if (passed == at) return;
    const Entry entry = *passed;
    LoseBefore(entry.pts, window, lost);
    // It is first now.
    current.erase(current.begin());
    Pass(entry, lost);
  }
}

FrameArrival TimestampLedger::Received(const AVFrame& frame, bool corrupt, int64_t reads, DamageWindow& window,
                                       std::vector<LostSlot>* lost) {
  FrameArrival arrival{true, false, false, false};
  const int64_t pts = frame.pts;
  size_t segment = FindSegment(pts);
  const int64_t readAt = ReadAt(segment, pts);
  if (readAt >= 0 && window.TakeLogged(readAt)) corrupt = true;
  // The damage the decoder marks on a frame began with the frame's packet.
  if (corrupt) {
    const int64_t from = readAt >= 0 ? readAt : reads;
    window.OpenSpreading(LastHanded(), from, from);
  }
  if (segment == segments_.size()) {
    // Not a packet's timestamp: after damage, a frame that comes after
    // those that follow it has lost its place.
    if (window.SeenEver() && handed_ && pts <= lastPts_) {
      arrival.keep = false;
      return arrival;
    }
    segment = 0;
  }
  for (size_t i = 0; i < segment; ++i) EndSegment(window, lost);
  if (segments_.empty()) segments_.emplace_back();
  PassBefore(pts, window, lost);
  LoseBefore(pts, window, lost);
  Segment& current = segments_.front();
  lastDuration_ = std::llround(step_);
  // A frame without a packet's timestamp may come from any packet.
  bool readAfterTheDamage = true;
  bool readAfterItsReport = false;
  if (!current.empty() && current.front().pts == pts) {
    lastDuration_ = current.front().duration;
    readAfterTheDamage = window.Reaches(current.front().read);
    readAfterItsReport = window.EndsAt(current.front().read);
    current.erase(current.begin());
  }
  arrival.restarts = restarting_;
  restarting_ = false;
  handed_ = true;
  lastPts_ = pts;
  // Decoding is whole again from a keyframe that is whole.
  if (window.Lasts() && readAfterItsReport && IsKeyFrame(frame) && !corrupt) window.Mend();
  arrival.damaged = corrupt || (window.Spreads() && readAfterTheDamage);
  return arrival;
}

int64_t TimestampLedger::FramesInGap(int64_t from, int64_t duration, int64_t pts) const {
  if (duration <= 0 || pts <= from) return -1;
  // A duration that is the frame rate's, rounded to the time base (Matroska
  // keeps milliseconds), counts in the rate's own steps.
  const double step = std::fabs(static_cast<double>(duration) - step_) <= 1.0 ? step_ : static_cast<double>(duration);
  return std::llround(static_cast<double>(pts - from) / step) - 1;
}

void TimestampLedger::Ended(DamageWindow& window, std::vector<LostSlot>* lost) {
  while (!segments_.empty()) EndSegment(window, lost);
}

}  // namespace platform
