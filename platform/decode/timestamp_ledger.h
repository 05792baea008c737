// FrameLedger's placing of frames by their packets' timestamps. A packet
// whose timestamp never comes out of the decoder before a later one does
// was lost, and so was each frame that a gap between two decoded frames
// leaves room for (the demuxer may skip damaged data whole). Packets that
// give no frame of their own (the second field of a pair, say) and gaps in
// the timestamps are as common in good files, so frames are only counted
// lost while damage lasts (DamageWindow), after the last frame handed on
// before it.
//
// Decoding-time stamps that go back start a new segment of timestamps (files
// joined end to end): the segments are kept apart, and the first frame of a
// new segment says so, for its time to go on from the one before.
//
// A packet passed over (a picture that no other predicts from, not wanted,
// not given to the decoder) is never lost: it takes its place, as a passed
// slot, among the frames and the frames lost around it.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/decode/damage_window.h"
#include "platform/decode/ledger_slot.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class TimestampLedger {
 public:
  // `step`: one frame's duration in the stream's time base, 0 when unknown.
  explicit TimestampLedger(double step) : step_(step) {}

  // A packet of the stream, the one read `read`th, with a timestamp;
  // `passed`: not given to the decoder.
  void Read(const AVPacket& packet, int64_t read, bool passed = false);
  // The timestamp of the last frame handed on of the current segment; kUnknown
  // when none is.
  int64_t LastHanded() const { return handed_ ? lastPts_ : kUnknown; }
  // The timestamp of the last frame read without a gap after the last one
  // handed on: those are whole when the demuxer reports damage.
  int64_t LastWholeBeforeDamage() const;
  // Whether every packet so far gave a frame, or was passed over or lost,
  // in one segment of timestamps.
  bool OneFrameAPacket() const { return oneFrameAPacket_; }
  // The place among the packets read of the first given to the decoder
  // and not yet out of it; `reads` when all are.
  int64_t FirstPending(int64_t reads) const;
  // A decoded frame with a timestamp, `corrupt` as it says; `reads`
  // packets were read. The frames lost and passed over before it, in
  // order, in *lost.
  FrameArrival Received(const AVFrame& frame, bool corrupt, int64_t reads, DamageWindow& window,
                        std::vector<LostSlot>* lost);
  // After the decoder's drain: the frames lost and passed over at the end,
  // in *lost.
  void Ended(DamageWindow& window, std::vector<LostSlot>* lost);

 private:
  struct Entry {
    int64_t pts;
    int64_t duration;
    int64_t read;  // its place among the packets read
    bool passed;
  };
  // One segment of timestamps: its packets not yet out of the decoder, in
  // timestamp order.
  using Segment = std::vector<Entry>;

  // The segment that holds a packet of `pts`, from the one frames come out
  // of on; segments_.size() when none does.
  size_t FindSegment(int64_t pts) const;
  // The first segment is over: what is left of it is lost, or nothing but
  // packets that gave no frame.
  void EndSegment(DamageWindow& window, std::vector<LostSlot>* lost);
  // Where the packet of timestamp `pts` in segment `segment` was read;
  // kUnknown when no packet of the segment has it.
  int64_t ReadAt(size_t segment, int64_t pts) const;
  // The frames lost in the gap between frames at `from` and `pts`, the
  // first `duration` long; -1 when the gap tells nothing.
  int64_t FramesInGap(int64_t from, int64_t duration, int64_t pts) const;
  void Lose(int64_t pts, DamageWindow& window, std::vector<LostSlot>* lost);
  // A frame at `pts` comes out of the first segment: while damage lasts,
  // those shown before it that a frame's place shows lost are; the
  // packets before it are out.
  void LoseBefore(int64_t pts, DamageWindow& window, std::vector<LostSlot>* lost);
  // The packets passed over that are shown before `pts` in the first
  // segment take their places, after the frames lost before each.
  void PassBefore(int64_t pts, DamageWindow& window, std::vector<LostSlot>* lost);
  void Pass(const Entry& entry, std::vector<LostSlot>* lost);

  double step_;
  std::deque<Segment> segments_;
  int64_t lastDts_ = kUnknown;
  // The next slot starts a new segment of timestamps.
  bool restarting_ = false;
  bool oneFrameAPacket_ = true;
  // The last frame handed on of the current segment, and its duration.
  bool handed_ = false;
  int64_t lastPts_ = 0;
  int64_t lastDuration_ = 0;
};

}  // namespace platform
