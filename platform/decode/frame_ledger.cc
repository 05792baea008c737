#include "platform/decode/frame_ledger.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ffmpeg/packet_place.h"

namespace platform {
namespace {

// A gap between two decoded frames is believed up to this many lost frames
// (16 minutes at 30 frames a second); a wider one is a jump of the
// timestamps, and only the packets seen in it count.
constexpr int64_t kMostFramesInAGap = 30000;
// A gap in the order counts of pictures shown one after the other is
// believed up to this many lost pictures; a wider one is the encoder's.
constexpr int64_t kMostPicturesSkipped = 16;
// The runs of frame numbers kept while the order counts don't start again
// (the frames of their restarts lost); the oldest are then forgotten.
constexpr size_t kMostNumberRuns = 64;

bool Earlier(int64_t pts, const auto& entry) { return pts < entry.pts; }
bool Before(const auto& entry, int64_t pts) { return entry.pts < pts; }

}  // namespace

FrameLedger::FrameLedger(double step, bool countsPlaces, bool timed)
    : step_(step), countsPlaces_(countsPlaces), timed_(timed), orderStep_(countsPlaces ? 1 : 0) {}

int64_t FrameLedger::Read(const AVPacket& packet, int64_t order) {
  const int64_t read = reads_;
  if ((packet.flags & AV_PKT_FLAG_CORRUPT) != 0) Damaged();
  ++reads_;
  // An edit list's discarded packets give no frame.
  if ((packet.flags & AV_PKT_FLAG_DISCARD) != 0) return read;
  if (timed_ && packet.pts == AV_NOPTS_VALUE) {
    timed_ = false;
    runs_.clear();
  }
  if (!timed_) {
    unseen_.emplace(read, order);
    // Two pictures are at least a step apart, and some decoded one after
    // the other are shown so too (a B-frame after the one it comes
    // between): the step is known before the first frames come out.
    if (order != AV_NOPTS_VALUE && lastRead_ != AV_NOPTS_VALUE && order != lastRead_) {
      const int64_t apart = order > lastRead_ ? order - lastRead_ : lastRead_ - order;
      orderStep_ = orderStep_ == 0 ? apart : std::min(orderStep_, apart);
    }
    lastRead_ = order;
    if (firstOrder_ == AV_NOPTS_VALUE) firstOrder_ = order;
    return read;
  }
  if (runs_.empty() || (packet.dts != AV_NOPTS_VALUE && lastDts_ != AV_NOPTS_VALUE && packet.dts < lastDts_)) {
    runs_.emplace_back();
  }
  if (packet.dts != AV_NOPTS_VALUE) lastDts_ = packet.dts;
  Run& run = runs_.back();
  const Entry entry{packet.pts, packet.duration > 0 ? packet.duration : std::llround(step_), read};
  run.insert(std::upper_bound(run.begin(), run.end(), entry.pts, Earlier<Entry>), entry);
  return read;
}

void FrameLedger::ReferencesLost(int64_t read, int64_t lost, bool restarts) {
  if (timed_) return;
  if (numbers_.empty() || restarts) numbers_.push_back(Numbers{read, 0, true});
  if (numbers_.size() > kMostNumberRuns) {
    numbers_.pop_front();
    numbers_.front().known = false;
  }
  Numbers& run = numbers_.back();
  // A wider gap is not believed: a memory management operation that was
  // not read, or an IDR picture lost.
  if (lost < 0 || lost > kMostPicturesSkipped) {
    run.known = false;
    return;
  }
  if (lost == 0) return;
  run.lost += lost;
  // Lost before the picture read before this one.
  DamagedAfter(handed_ ? lastPts_ : INT64_MIN, read - 1, read + 1);
  spreads_ = true;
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
  DamagedAfter(any ? whole : INT64_MIN, reads_, reads_);
}

void FrameLedger::DecoderLogged(int64_t read) {
  if (read < 0 || read >= reads_) return;
  logged_.insert(read);
  DamagedAfter(handed_ ? lastPts_ : INT64_MIN, read, read);
  spreads_ = true;
}

void FrameLedger::DamagedAfter(int64_t whole, int64_t at, int64_t mendedAfter) {
  damagedEver_ = true;
  if (damage_) {
    // Told late (frame threads): the damage began earlier than thought.
    damagedAt_ = std::min(damagedAt_, at);
    mendedAfter_ = std::max(mendedAfter_, mendedAfter);
    return;
  }
  damage_ = true;
  whole_ = whole;
  damagedAt_ = at;
  mendedAfter_ = mendedAfter;
}

void FrameLedger::Mended() {
  damage_ = false;
  spreads_ = false;
}

int64_t FrameLedger::FirstPending() const {
  int64_t first = unseen_.empty() ? reads_ : unseen_.begin()->first;
  for (const Run& run : runs_) {
    for (const Entry& entry : run) first = std::min(first, entry.read);
  }
  return first;
}

int64_t FrameLedger::ReadAt(size_t run, int64_t pts) const {
  if (run >= runs_.size()) return -1;
  const Run& entries = runs_[run];
  const auto at = std::lower_bound(entries.begin(), entries.end(), pts, Before<Entry>);
  return at != entries.end() && at->pts == pts ? at->read : -1;
}

bool FrameLedger::Failed(int64_t sent) {
  // Frame threads report a failure some frames late: any frame still to
  // come out may be one it took. The packet it failed on is the first one
  // still to come out that the decoder logged errors on, if it did, else
  // any up to the one being sent: a keyframe read after that is decoded
  // after it.
  const int64_t pending = FirstPending();
  int64_t failed = sent >= 0 ? sent : reads_ - 1;
  const auto logged = logged_.lower_bound(pending);
  if (logged != logged_.end() && *logged <= failed) {
    failed = *logged;
    logged_.erase(logged);
  }
  DamagedAfter(handed_ ? lastPts_ : INT64_MIN, pending, failed + 1);
  spreads_ = true;
  if (timed_) return false;
  ++failuresLost_;
  ++lostInRun_;
  return true;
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
  spreads_ = true;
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
  Arrival arrival{true, false, false, false};
  bool corrupt = (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame.decode_error_flags != 0;
  const int64_t pts = frame.pts;
  if (timed_ && pts == AV_NOPTS_VALUE) {
    timed_ = false;
    runs_.clear();
  }
  if (!timed_) {
    // Its packet's place among those read, which the decoder keeps with
    // the frame: the frames decoded after damage are those read after it,
    // as late as the decoder's threads hand them on.
    const int64_t read = PacketPlace(frame);
    const auto seen = unseen_.find(read);
    const int64_t order = seen != unseen_.end() ? seen->second : AV_NOPTS_VALUE;
    // Its packet was read and its picture's header could not be: where
    // the decoder hands it on is not its place.
    const bool unplaced = seen != unseen_.end() && order == AV_NOPTS_VALUE && firstOrder_ != AV_NOPTS_VALUE;
    if (seen != unseen_.end()) unseen_.erase(seen);
    // None read before a keyframe is still to come.
    if (IsKeyFrame(frame)) {
      if (order != AV_NOPTS_VALUE && lastOrder_ != AV_NOPTS_VALUE && order <= lastOrder_) LoseDropped(read, lost);
      unseen_.erase(unseen_.begin(), unseen_.lower_bound(read));
    }
    if (logged_.erase(read) > 0) corrupt = true;
    // In a stream whose pictures say where they are shown, such a frame
    // from damaged data is not written: the gap its place leaves in the
    // order counts of those after it counts it lost (written, it would
    // take a number of its own besides).
    unplacedLast_ = unplaced && (corrupt || damage_);
    if (unplacedLast_) {
      DamagedAfter(handed_ ? lastPts_ : INT64_MIN, read, read);
      spreads_ = true;
      arrival.keep = false;
      return arrival;
    }
    if (countsPlaces_ && order != AV_NOPTS_VALUE && lastOrder_ == AV_NOPTS_VALUE) {
      // Every place from the first picture read on is shown: a first frame
      // past it follows frames lost. (The leading B-frames of an open group
      // that starts the stream, which the decoder skips, are shown before
      // the first picture read.)
      lastOrder_ = std::min(order, firstOrder_) - 1;
    }
    // A decoder that lost a reference picture hands on the one before it
    // late, after frames shown after it: its place has passed, and was
    // counted when it did. Places never go back; other order counts do
    // where they start again, so a frame comes late only while damage
    // lasts, a few steps below the one before, and not at a keyframe.
    const bool late = order != AV_NOPTS_VALUE && lastOrder_ != AV_NOPTS_VALUE && order < lastOrder_ &&
                      (countsPlaces_ || ((corrupt || damage_) && orderSure_ && !IsKeyFrame(frame) && orderStep_ > 0 &&
                                         (lastOrder_ - order) / orderStep_ <= kMostPicturesSkipped));
    if (late) {
      arrival.keep = false;
      return arrival;
    }
    if (order != AV_NOPTS_VALUE) LoseSkipped(read, order, IsKeyFrame(frame), corrupt, lost);
    arrival.damagesThoseBefore = std::exchange(skipped_, false);
    if (corrupt) {
      DamagedAfter(handed_ ? lastPts_ : INT64_MIN, read, read);
      spreads_ = true;
    }
    if (damage_ && read >= mendedAfter_ && IsKeyFrame(frame) && !corrupt) Mended();
    arrival.damaged = corrupt || (damage_ && spreads_ && read >= damagedAt_);
    return arrival;
  }
  size_t run = FindRun(pts);
  const int64_t readAt = ReadAt(run, pts);
  if (readAt >= 0 && logged_.erase(readAt) > 0) corrupt = true;
  // The damage the decoder marks on a frame began with the frame's packet.
  if (corrupt) {
    const int64_t from = readAt >= 0 ? readAt : reads_;
    DamagedAfter(handed_ ? lastPts_ : INT64_MIN, from, from);
    spreads_ = true;
  }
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
  // A frame without a packet's timestamp may come from any packet.
  bool readAfterTheDamage = true;
  bool readAfterItsReport = false;
  if (!current.empty() && current.front().pts == pts) {
    lastDuration_ = current.front().duration;
    readAfterTheDamage = current.front().read >= damagedAt_;
    readAfterItsReport = current.front().read >= mendedAfter_;
    current.erase(current.begin());
  }
  arrival.restarts = restarting_;
  restarting_ = false;
  handed_ = true;
  lastPts_ = pts;
  // Decoding is whole again from a keyframe that is whole.
  if (damage_ && readAfterItsReport && IsKeyFrame(frame) && !corrupt) Mended();
  arrival.damaged = corrupt || (damage_ && spreads_ && readAfterTheDamage);
  return arrival;
}

int64_t FrameLedger::FramesInGap(int64_t from, int64_t duration, int64_t pts) const {
  if (duration <= 0 || pts <= from) return -1;
  // A duration that is the frame rate's, rounded to the time base (Matroska
  // keeps milliseconds), counts in the rate's own steps.
  const double step = std::fabs(static_cast<double>(duration) - step_) <= 1.0 ? step_ : static_cast<double>(duration);
  return std::llround(static_cast<double>(pts - from) / step) - 1;
}

void FrameLedger::LoseSkipped(int64_t read, int64_t order, bool keyframe, bool corrupt, std::vector<Slot>* lost) {
  const int64_t last = std::exchange(lastOrder_, order);
  const bool sure = orderSure_;
  // A count that doesn't grow starts again (an IDR picture); the first is
  // where the stream starts.
  if (last != AV_NOPTS_VALUE && order <= last) LoseMissing(read, lost);
  if (last == AV_NOPTS_VALUE || order <= last) {
    orderSure_ = last == AV_NOPTS_VALUE || keyframe;
    return;
  }
  const int64_t gap = order - last;
  const int64_t step = orderStep_;
  orderSure_ = keyframe && !corrupt;
  if (step == 0 || gap % step != 0 || gap / step - 1 > kMostPicturesSkipped) return;
  orderSure_ = orderSure_ || sure;
  // A count reached by a jump may be damage read as a count: the gaps
  // after it say nothing until a whole keyframe.
  if (!sure) return;
  int64_t skipped = gap / step - 1;
  if (skipped == 0) return;
  // What failures of the decoder counted already.
  const int64_t counted = std::min(skipped, failuresLost_);
  failuresLost_ -= counted;
  skipped -= counted;
  // The lost picture was decoded before any frame still to come, and
  // maybe before this one.
  DamagedAfter(handed_ ? lastPts_ : INT64_MIN, std::min(read, FirstPending()), read + 1);
  spreads_ = true;
  skipped_ = true;
  lostInRun_ += skipped;
  for (int64_t k = 0; k < skipped; ++k) Lose(AV_NOPTS_VALUE, lost);
}

void FrameLedger::LoseDropped(int64_t before, std::vector<Slot>* lost) {
  if (countsPlaces_ || lastOrder_ == AV_NOPTS_VALUE || orderStep_ == 0) return;
  int64_t top = lastOrder_;
  int64_t seen = 0;
  for (auto it = unseen_.begin(); it != unseen_.end() && (before < 0 || it->first < before); ++it) {
    if (it->second != AV_NOPTS_VALUE && it->second > lastOrder_) {
      top = std::max(top, it->second);
      ++seen;
    }
  }
  const int64_t gap = top - lastOrder_;
  if (gap == 0 || gap % orderStep_ != 0 || gap / orderStep_ > seen + kMostPicturesSkipped) return;
  int64_t dropped = gap / orderStep_;
  // What failures of the decoder counted already.
  const int64_t counted = std::min(dropped, failuresLost_);
  failuresLost_ -= counted;
  dropped -= counted;
  lostInRun_ += dropped;
  for (int64_t k = 0; k < dropped; ++k) Lose(AV_NOPTS_VALUE, lost);
}

void FrameLedger::LoseMissing(int64_t read, std::vector<Slot>* lost) {
  int64_t missing = 0;
  // At the end, the runs before the last one have ended where the order
  // counts didn't start again.
  bool known = read < 0 ? numbers_.size() == 1 : !numbers_.empty();
  // The runs of numbers that end where the order counts start again.
  while (numbers_.size() > 1 && (read < 0 || numbers_[1].start <= read)) {
    missing += numbers_.front().lost;
    known = known && numbers_.front().known;
    numbers_.pop_front();
  }
  if (read < 0 && !numbers_.empty()) {
    missing += numbers_.front().lost;
    known = known && numbers_.front().known;
    numbers_.clear();
  } else if (!numbers_.empty() && numbers_.front().start != read) {
    // The order counts start again at a picture where the numbers don't:
    // which run a number belongs to is a guess.
    known = false;
    numbers_.front().known = false;
  }
  missing -= std::exchange(lostInRun_, 0);
  if (!known) return;
  for (int64_t k = 0; k < missing; ++k) Lose(AV_NOPTS_VALUE, lost);
}

void FrameLedger::Ended(std::vector<Slot>* lost) {
  lost->clear();
  while (!runs_.empty()) EndRun(lost);
  // No frame after it shows the gap it left.
  if (std::exchange(unplacedLast_, false)) {
    ++lostInRun_;
    Lose(AV_NOPTS_VALUE, lost);
  }
  if (!timed_) {
    LoseDropped(-1, lost);
    LoseMissing(-1, lost);
  }
}

}  // namespace platform
