// Which frames of a stream are lost on the way through the demuxer and the
// decoder, so that every frame keeps the number that a whole decode of the
// stream gives it, and where the stream's timestamps start again.
//
// Two ways of placing frames share one window of damage (DamageWindow):
// by their packets' timestamps (TimestampLedger), and, in a stream without
// timestamps, by their packets' places among those read and their
// pictures' order counts (OrderCountLedger). A stream is placed by its
// timestamps until a packet or a frame comes without one, then by the
// places from there on.
//
// Damage lasts from the first packet whose frames are from damaged data up
// to the next whole keyframe read after it: from the frames read without a
// gap before an error of the demuxer or a packet marked corrupt (and from
// the packet read last, where the container keeps each packet's bytes whole
// and the demuxer found the damage as it read on from it); from the
// last frame out of the decoder before it refused a packet, failed on a
// frame, logged errors on a packet or gave a frame marked corrupt. A frame
// decoded while damage lasts that the decoder told of or that lost frames
// predicts from damaged data: it is handed on marked damaged. Its place in
// decoding order is its packet's among those read, so frame threads that
// tell of damage some frames late don't change which frames are marked; a
// frame without a packet's timestamp is marked while the damage lasts.
//
// The decoder tells it, for each pass over the stream from its start:
//   Read                 each packet of the stream as it is read (the demuxer
//                        reads one ahead of the decoder), then, where the
//                        stream says where its picture is shown,
//                        DecoderLogged for a picture that is not whole and
//                        ReferencesLost for what its frame number says;
//                        ReferencesLost once more after the last one
//   RecordDemuxerDamage  what the demuxer reports as it reads
//   DecoderLogged        the packets the decoder logged errors on, before
//                        each of the two calls below
//   RecordFailure        a packet the decoder refused or a frame it failed on
//   Received             each frame the decoder gives, then the lost slots
//                        before it and the frame go on in that order
//   Ended                once, after the decoder's drain
#pragma once

#include <cstdint>
#include <vector>

#include "platform/decode/damage_window.h"
#include "platform/decode/ledger_slot.h"
#include "platform/decode/order_count_ledger.h"
#include "platform/decode/timestamp_ledger.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class FrameLedger {
 public:
  // `step`: one frame's duration in the stream's time base, 0 when unknown.
  // `countsPlaces`: as OrderCountLedger's. `timed`: false when the
  // packets' timestamps are only libavformat's count of them (raw MPEG
  // video), which a lost picture doesn't change.
  explicit FrameLedger(double step, bool countsPlaces = false, bool timed = true);

  using Slot = LostSlot;
  using Arrival = FrameArrival;

  // A packet of the stream, on its way to the decoder: its place among the
  // packets read. `order`: where the stream itself says its picture is
  // shown (PictureOrder), kUnknown where it doesn't. `passed`: a packet
  // with a timestamp that the decoder is not given, whose frame is passed
  // over, never lost: it comes as a passed slot among those lost.
  int64_t Read(const AVPacket& packet, int64_t order = kUnknown, bool passed = false);
  // Without timestamps, H.264: the packet read `read`th shows `lost`
  // reference pictures lost just before the one read before it (whose
  // frame number skipped, and this one's goes on from it), -1 when it
  // can't tell; `restarts`: the numbers start again with it (an IDR
  // picture). The frames decoded from the one before on predict from a
  // lost picture. Where the order counts start again, and at the end, the
  // pictures the numbers show lost since they last started again that
  // the order counts and the decoder's failures did not count are lost
  // frames, shown last before the restart: the order counts can't show a
  // picture lost there.
  void ReferencesLost(int64_t read, int64_t lost, bool restarts);
  // Records damage the demuxer reported; `reachesTheLast`: where the
  // packet read last ends, so that its own last bytes may be damaged too
  // (a container that keeps each packet's bytes whole, one after another).
  void RecordDemuxerDamage(bool reachesTheLast = false);
  // The decoder logged errors on the packet read `read`th: its frame, if
  // it gives one, and those decoded after it are from damaged data.
  void DecoderLogged(int64_t read);
  // Records that the decoder refused a packet or failed on a frame while
  // the packet read `sent`th was sent (kUnknown while it was drained): true when that
  // counts as a lost frame at once (a stream without timestamps).
  bool RecordFailure(int64_t sent);
  // A decoded frame; the frames lost and passed over before it, in order,
  // in *lost.
  Arrival Received(const AVFrame& frame, std::vector<Slot>* lost);
  // After the decoder's drain: the frames lost and passed over at the
  // end, in *lost.
  void Ended(std::vector<Slot>* lost);

  // Every packet and frame so far had a timestamp: the frames are placed
  // by them.
  bool Timed() const { return timed_; }
  // Damage was seen: frames may have been lost without a trace.
  bool DamageSeen() const { return window_.SeenEver(); }
  // Every packet so far placed by its timestamp gave a frame (or was
  // passed over, or lost), in one segment of timestamps: the frames to
  // come are those the timestamps show.
  bool OneFrameAPacket() const { return timestamps_.OneFrameAPacket(); }

 private:
  // The timestamp of the last frame handed on, before damage that begins
  // now; kUnknown without timestamps.
  int64_t LastHanded() const { return timed_ ? timestamps_.LastHanded() : kUnknown; }
  // The place among the packets read of the first not yet out of the
  // decoder: where a failure the decoder tells late may have been.
  int64_t FirstPending() const { return timed_ ? timestamps_.FirstPending(reads_) : orders_.FirstPending(reads_); }

  // The packets' timestamps are times, and every packet and frame so far
  // had one.
  bool timed_ = true;
  // Packets read so far.
  int64_t reads_ = 0;
  DamageWindow window_;
  TimestampLedger timestamps_;
  OrderCountLedger orders_;
};

}  // namespace platform
