// FrameLedger's placing of frames in a stream without timestamps, by their
// packets' places among those read (which the decoder keeps with each
// frame, PacketPlace) and, where its pictures carry one (H.264, HEVC, MPEG
// video), by their order counts. It counts one lost frame for each packet
// or frame the decoder failed on; one for each step of the order count
// that the frames handed on skip, damage or not (a picture that lost its
// start code goes without a word); the frames a decoder that lost a
// reference picture drops without a word, up to the next keyframe; and in
// H.264 those that its frame numbers show lost where the order count
// starts again or ends, which the count can't show. A frame from damaged
// data whose picture's order count could not be read, where others' can,
// is not written: wherever the decoder hands it on, the gap its place
// leaves counts it lost.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "platform/decode/damage_window.h"
#include "platform/decode/ledger_slot.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class OrderCountLedger {
 public:
  // `countsPlaces`: the pictures' order counts are their places in display
  // order, one after the other, and never start again (MPEG video's); a
  // frame whose count is below the last one's was handed on out of its
  // place. Else they may step by more than one and start again at a
  // keyframe (H.264's and HEVC's, at an IDR picture).
  explicit OrderCountLedger(bool countsPlaces) : countsPlaces_(countsPlaces), orderStep_(countsPlaces ? 1 : 0) {}

  // The packet read `read`th, whose picture has the order count `order`
  // (kUnknown: none read).
  void Read(int64_t read, int64_t order);
  // As FrameLedger::ReferencesLost.
  void ReferencesLost(int64_t read, int64_t lost, bool restarts, DamageWindow& window);
  // The decoder failed on a packet or a frame: one frame lost, which no
  // gap in the order counts has shown yet.
  void CountFailure();
  // The place among the packets read of the first whose frame has not
  // come out; `reads` when all have.
  int64_t FirstPending(int64_t reads) const;
  // A decoded frame without a timestamp, `corrupt` as it says; `reads`
  // packets were read. The frames lost before it, in order, in *lost.
  FrameArrival Received(const AVFrame& frame, bool corrupt, int64_t reads, DamageWindow& window,
                        std::vector<LostSlot>* lost);
  // After the decoder's drain: the frames lost at the end, in *lost.
  void Ended(DamageWindow& window, std::vector<LostSlot>* lost);

 private:
  // Whether a frame of order count `order` comes late, after frames shown
  // after it: its place has passed; `damaged`: damage lasts or the frame
  // is from damaged data.
  bool ComesLate(int64_t order, bool keyframe, bool damaged) const;
  // The frames that the order count `order` of the frame read `read`
  // shows were lost before it.
  void LoseOrderGap(int64_t read, int64_t order, bool keyframe, bool corrupt, int64_t reads, DamageWindow& window,
                    std::vector<LostSlot>* lost);
  // The frames the decoder dropped, as a decoder that lost a reference
  // picture drops those it can't recover up to the next keyframe, without
  // a word: the packets read before the `before`th (all: kUnknown) whose
  // pictures were to be shown after the last frame handed on, at a
  // keyframe whose order count starts again or at the end. The steps of
  // the count up to the last of them are lost frames, as in a gap.
  void LoseUnseenOrders(int64_t before, DamageWindow& window, std::vector<LostSlot>* lost);
  // The order counts start again with the frame read `read`th, or the
  // stream ended (`read` kUnknown): the reference pictures the frame
  // numbers show lost in the numbering before, that no frame was counted lost
  // for yet.
  void LoseByFrameNumbers(int64_t read, DamageWindow& window, std::vector<LostSlot>* lost);
  // `count` frames lost, in a row.
  static void Lose(int64_t count, DamageWindow& window, std::vector<LostSlot>* lost);

  bool countsPlaces_;
  // The places of the packets read whose frames have not come out, with
  // their pictures' order counts.
  std::map<int64_t, int64_t> unseen_;
  // The order count of the last frame handed on that had one, the step
  // between two pictures shown one after the other (the smallest distance
  // between two read one after the other), and
  // the frames counted lost at a failure of the decoder that no gap in
  // the order counts has shown yet.
  int64_t lastOrder_ = kUnknown;
  bool skipped_ = false;
  int64_t orderStep_ = 0;
  // The order counts of the first and of the last packet read.
  int64_t firstOrder_ = kUnknown;
  int64_t lastReadOrder_ = kUnknown;
  int64_t failuresLost_ = 0;
  // The last order count handed on was reached by steps that can be
  // believed (none wider than a burst of lost pictures) from the stream's
  // first, a keyframe's where the counts start again, or a whole
  // keyframe's: a gap after it is lost pictures, and a frame a few steps
  // below it comes late.
  bool orderSure_ = true;
  // The last frame decoded was from damaged data and had no order count
  // where others have one: it was not written.
  bool unplacedLast_ = false;
  // What the frame numbers showed lost, by numbering (the pictures from
  // one start of the numbers up to the next), from the packet read at `start` on; `known` false when some
  // number couldn't be read. And the frames counted lost since the order
  // counts last started again.
  struct Numbering {
    int64_t start;
    int64_t lost;
    bool known;
  };
  std::deque<Numbering> numberings_;
  int64_t lostSinceCountsRestarted_ = 0;
};

}  // namespace platform
