// What a frame ledger knows of damage, whichever way it places frames: the
// packets the decoder logged errors on, whose frames are still to come,
// and the window of damage, from the first packet read whose frames are
// from damaged data to the whole keyframe that ends it.
#pragma once

#include <cstdint>
#include <set>

#include "platform/decode/ledger_slot.h"

namespace platform {

class DamageWindow {
 public:
  // Damage from the packet read `at`th on, that a whole keyframe read
  // `mendedAfter`th or later ends; `lastWholePts`: the timestamp of the
  // last frame handed on before it (kUnknown: none). Told while damage lasts,
  // it began earlier or ends later than thought (frame threads tell late).
  void Open(int64_t lastWholePts, int64_t at, int64_t mendedAfter);
  // Damage that spreads (the decoder's, or lost frames): the frames decoded
  // after it predict from damaged data. Damage the demuxer reports alone
  // (a packet marked corrupt that the decoder takes without a word)
  // doesn't.
  void OpenSpreading(int64_t lastWholePts, int64_t at, int64_t mendedAfter) {
    Open(lastWholePts, at, mendedAfter);
    spreads_ = true;
  }
  // Frames were lost: those decoded after them predict from damaged data.
  void Spread() { spreads_ = true; }
  // Decoding is whole again.
  void Mend() {
    open_ = false;
    spreads_ = false;
  }

  // Damage seen and no whole keyframe since.
  bool Lasts() const { return open_; }
  // Damage lasts and spreads to the frames decoded after it.
  bool Spreads() const { return open_ && spreads_; }
  // Damage seen at all: a frame whose place has passed is dropped.
  bool SeenEver() const { return seenEver_; }
  // Frames of the packet read `read`th are decoded after the damage began.
  bool Reaches(int64_t read) const { return read >= at_; }
  // A whole keyframe of the packet read `read`th ends the damage.
  bool EndsAt(int64_t read) const { return read >= mendedAfter_; }
  // Frames after this timestamp are counted lost while damage lasts;
  // those up to it came before the damage.
  int64_t LastWholePts() const { return lastWholePts_; }
  // A new segment of timestamps: all of its frames come after the damage.
  void ForgetLastWholePts() { lastWholePts_ = kUnknown; }

  // The decoder logged errors on the packet read `read`th.
  void Logged(int64_t read) { logged_.insert(read); }
  // Whether it did so on the packet read `read`th, whose frame is out now.
  bool TakeLogged(int64_t read) { return logged_.erase(read) > 0; }
  // The first packet from the `from`th read up to the `to`th that the
  // decoder logged errors on, taken; kUnknown when none.
  int64_t TakeFirstLogged(int64_t from, int64_t to);

 private:
  bool open_ = false;
  int64_t lastWholePts_ = 0;
  // The first packet read of the damage (frames of it and of those read
  // after it are from damaged data) and the first whose keyframe ends it.
  int64_t at_ = 0;
  int64_t mendedAfter_ = 0;
  bool spreads_ = false;
  bool seenEver_ = false;
  std::set<int64_t> logged_;
};

}  // namespace platform
