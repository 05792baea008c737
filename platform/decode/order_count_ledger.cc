#include "platform/decode/order_count_ledger.h"

#include <algorithm>
#include <utility>

#include "platform/ffmpeg/packet_place.h"

namespace platform {
namespace {

// A gap in the order counts of pictures shown one after the other is
// believed up to this many lost pictures; a wider one is the encoder's.
constexpr int64_t kMostPicturesSkipped = 16;
// The numberings of frame numbers kept while the order counts don't start again
// (the frames of their restarts lost); the oldest are then forgotten.
constexpr size_t kMostNumberings = 64;

}  // namespace

void OrderCountLedger::Read(int64_t read, int64_t order) {
  unseen_.emplace(read, order);
  // Two pictures are at least a step apart, and some decoded one after
  // the other are shown so too (a B-frame after the one it comes
  // between): the step is known before the first frames come out.
  if (order != kUnknown && lastReadOrder_ != kUnknown && order != lastReadOrder_) {
    const int64_t apart = order > lastReadOrder_ ? order - lastReadOrder_ : lastReadOrder_ - order;
    orderStep_ = orderStep_ == 0 ? apart : std::min(orderStep_, apart);
  }
  lastReadOrder_ = order;
  if (firstOrder_ == kUnknown) firstOrder_ = order;
}

void OrderCountLedger::ReferencesLost(int64_t read, int64_t lost, bool restarts, DamageWindow& window) {
  if (numberings_.empty() || restarts) numberings_.push_back(Numbering{read, 0, true});
  if (numberings_.size() > kMostNumberings) {
    numberings_.pop_front();
    numberings_.front().known = false;
  }
  Numbering& numbering = numberings_.back();
  // A wider gap is not believed: a memory management operation that was
  // not read, or an IDR picture lost.
  if (lost < 0 || lost > kMostPicturesSkipped) {
    numbering.known = false;
    return;
  }
  if (lost == 0) return;
  numbering.lost += lost;
  // Lost before the picture read before this one.
  window.OpenSpreading(kUnknown, read - 1, read + 1);
}

void OrderCountLedger::CountFailure() {
  ++failuresLost_;
  ++lostSinceCountsRestarted_;
}

int64_t OrderCountLedger::FirstPending(int64_t reads) const { return unseen_.empty() ? reads : unseen_.begin()->first; }

bool OrderCountLedger::ComesLate(int64_t order, bool keyframe, bool damaged) const {
  if (order == kUnknown || lastOrder_ == kUnknown || order >= lastOrder_) return false;
  // Places never go back.
  if (countsPlaces_) return true;
  // Other order counts do where they start again, so a frame comes late
  // only while damage lasts, a few steps below the one before, and not at
  // a keyframe.
  return damaged && orderSure_ && !keyframe && orderStep_ > 0 &&
         (lastOrder_ - order) / orderStep_ <= kMostPicturesSkipped;
}

FrameArrival OrderCountLedger::Received(const AVFrame& frame, bool corrupt, int64_t reads, DamageWindow& window,
                                        std::vector<LostSlot>* lost) {
  FrameArrival arrival{true, false, false, false};
  // Its packet's place among those read, which the decoder keeps with
  // the frame: the frames decoded after damage are those read after it,
  // as late as the decoder's threads hand them on.
  const int64_t read = PacketPlace(frame);
  const auto seen = unseen_.find(read);
  const int64_t order = seen != unseen_.end() ? seen->second : kUnknown;
  // Its packet was read and its picture's header could not be: where
  // the decoder hands it on is not its place.
  const bool unplaced = seen != unseen_.end() && order == kUnknown && firstOrder_ != kUnknown;
  if (seen != unseen_.end()) unseen_.erase(seen);
  // None read before a keyframe is still to come.
  if (IsKeyFrame(frame)) {
    if (order != kUnknown && lastOrder_ != kUnknown && order <= lastOrder_) LoseUnseenOrders(read, window, lost);
    unseen_.erase(unseen_.begin(), unseen_.lower_bound(read));
  }
  if (window.TakeLogged(read)) corrupt = true;
  // In a stream whose pictures say where they are shown, such a frame
  // from damaged data is not written: the gap its place leaves in the
  // order counts of those after it counts it lost (written, it would
  // take a number of its own besides).
  unplacedLast_ = unplaced && (corrupt || window.Lasts());
  if (unplacedLast_) {
    window.OpenSpreading(kUnknown, read, read);
    arrival.keep = false;
    return arrival;
  }
  if (countsPlaces_ && order != kUnknown && lastOrder_ == kUnknown) {
    // Every place from the first picture read on is shown: a first frame
    // past it follows frames lost. (The leading B-frames of an open group
    // that starts the stream, which the decoder skips, are shown before
    // the first picture read.)
    lastOrder_ = std::min(order, firstOrder_) - 1;
  }
  // A decoder that lost a reference picture hands on the one before it
  // late, after frames shown after it: its place has passed, and was
  // counted when it did.
  if (ComesLate(order, IsKeyFrame(frame), corrupt || window.Lasts())) {
    arrival.keep = false;
    return arrival;
  }
  if (order != kUnknown) LoseOrderGap(read, order, IsKeyFrame(frame), corrupt, reads, window, lost);
  arrival.damagesThoseBefore = std::exchange(skipped_, false);
  if (corrupt) window.OpenSpreading(kUnknown, read, read);
  if (window.Lasts() && window.EndsAt(read) && IsKeyFrame(frame) && !corrupt) window.Mend();
  arrival.damaged = corrupt || (window.Spreads() && window.Reaches(read));
  return arrival;
}

void OrderCountLedger::LoseOrderGap(int64_t read, int64_t order, bool keyframe, bool corrupt, int64_t reads,
                                    DamageWindow& window, std::vector<LostSlot>* lost) {
  const int64_t last = std::exchange(lastOrder_, order);
  const bool sure = orderSure_;
  // A count that doesn't grow starts again (an IDR picture); the first is
  // where the stream starts.
  if (last != kUnknown && order <= last) LoseByFrameNumbers(read, window, lost);
  if (last == kUnknown || order <= last) {
    orderSure_ = last == kUnknown || keyframe;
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
  window.OpenSpreading(kUnknown, std::min(read, FirstPending(reads)), read + 1);
  skipped_ = true;
  lostSinceCountsRestarted_ += skipped;
  Lose(skipped, window, lost);
}

void OrderCountLedger::LoseUnseenOrders(int64_t before, DamageWindow& window, std::vector<LostSlot>* lost) {
  if (countsPlaces_ || lastOrder_ == kUnknown || orderStep_ == 0) return;
  int64_t top = lastOrder_;
  int64_t seen = 0;
  for (auto it = unseen_.begin(); it != unseen_.end() && (before < 0 || it->first < before); ++it) {
    if (it->second != kUnknown && it->second > lastOrder_) {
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
  lostSinceCountsRestarted_ += dropped;
  Lose(dropped, window, lost);
}

void OrderCountLedger::LoseByFrameNumbers(int64_t read, DamageWindow& window, std::vector<LostSlot>* lost) {
  int64_t missing = 0;
  // At the end, the numberings before the last one have ended where the order
  // counts didn't start again.
  bool known = read < 0 ? numberings_.size() == 1 : !numberings_.empty();
  // The numberings that end where the order counts start again.
  while (numberings_.size() > 1 && (read < 0 || numberings_[1].start <= read)) {
    missing += numberings_.front().lost;
    known = known && numberings_.front().known;
    numberings_.pop_front();
  }
  if (read < 0 && !numberings_.empty()) {
    missing += numberings_.front().lost;
    known = known && numberings_.front().known;
    numberings_.clear();
  } else if (!numberings_.empty() && numberings_.front().start != read) {
    // The order counts start again at a picture where the numbers don't:
    // which numbering a number belongs to is a guess.
    known = false;
    numberings_.front().known = false;
  }
  missing -= std::exchange(lostSinceCountsRestarted_, 0);
  if (!known) return;
  Lose(missing, window, lost);
}

void OrderCountLedger::Lose(int64_t count, DamageWindow& window, std::vector<LostSlot>* lost) {
  if (count <= 0) return;
  window.Spread();
  lost->insert(lost->end(), static_cast<size_t>(count), LostSlot{kUnknown, false});
}

void OrderCountLedger::Ended(DamageWindow& window, std::vector<LostSlot>* lost) {
  // No frame after it shows the gap it left.
  if (std::exchange(unplacedLast_, false)) {
    ++lostSinceCountsRestarted_;
    Lose(1, window, lost);
  }
  LoseUnseenOrders(kUnknown, window, lost);
  LoseByFrameNumbers(kUnknown, window, lost);
}

}  // namespace platform
