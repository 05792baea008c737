// Which frames of a stream are lost on the way through the demuxer and the
// decoder, so that every frame keeps the number that a whole decode of the
// stream gives it, and where the stream's timestamps start again.
//
// The packets' timestamps tell it: a packet whose timestamp never comes out
// of the decoder before a later one does was lost, and so was each frame
// that a gap between two decoded frames leaves room for (the demuxer may
// skip damaged data whole). Packets that give no frame of their own (the
// second field of a pair, say) and gaps in the timestamps are as common in
// good files, so frames are only counted lost past damage, up to the next
// whole keyframe read after it: past the frames read without a gap before
// an error of the demuxer or a packet marked corrupt; past the last frame
// out of the decoder before it refused a packet, failed on a frame or gave
// one marked corrupt. A stream without timestamps counts one lost frame for
// each packet or frame the decoder failed on, and where its pictures carry
// an order count (H.264, HEVC, MPEG video), one for each step of the count
// that the frames handed on skip, damage or not (a picture that lost its
// start code goes without a word), and in H.264 those that its frame
// numbers show lost where the count starts again or ends, which the count
// can't show; its frames are placed by their packets' places
// among those read, which the decoder keeps with each frame
// (platform/ffmpeg/packet_place.h). A frame from damaged data whose picture's order count
// could not be read, where others' can, is not written: wherever the
// decoder hands it on, the gap its place leaves counts it lost.
//
// A frame decoded after damage that the decoder told of or that lost
// frames, and before the next whole keyframe read after it, predicts from
// damaged data: it is handed on marked damaged. Its
// place in decoding order is its packet's among those read, so frame
// threads that tell of damage some frames late don't change which frames
// are marked; a frame without a packet's timestamp is marked while the
// damage lasts.
//
// Decoding-time stamps that go back start a new run of timestamps (files
// joined end to end): the runs are kept apart, and the first frame of a new
// run says so, for its time to go on from the one before.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/ffmpeg/ffmpeg.h"
#include "platform/ffmpeg/lost_frame.h"

namespace platform {

class FrameLedger {
 public:
  // `step`: one frame's duration in the stream's time base, 0 when unknown.
  // `countsPlaces`: the pictures' order counts are their places in display
  // order, one after the other, and never start again (MPEG video's); a
  // frame whose count is below the last one's was handed on out of its
  // place. Else they may step by more than one and start again at a
  // keyframe (H.264's and HEVC's, at an IDR picture). `timed`: false when
  // the packets' timestamps are only libavformat's count of them (raw MPEG
  // video), which a lost picture doesn't change.
  explicit FrameLedger(double step, bool countsPlaces = false, bool timed = true);

  // A frame that a lost one takes the place of.
  struct Slot {
    int64_t pts;    // AV_NOPTS_VALUE when not known
    bool restarts;  // the first of a new run of timestamps
  };
  // What to do with a decoded frame.
  struct Arrival {
    bool keep;      // false: its place has passed (damaged data)
    bool restarts;  // the first of a new run of timestamps
    bool damaged;   // decoded from damaged data, or predicted from it
    // The frames handed on just before, as many as the decoder may hold
    // back to put them in order, may predict from a picture lost before
    // this one.
    bool damagesThoseBefore;
  };

  // A packet of the stream, on its way to the decoder: its place among the
  // packets read. `order`: where the stream itself says its picture is
  // shown (PictureOrder), AV_NOPTS_VALUE where it doesn't.
  int64_t Read(const AVPacket& packet, int64_t order = AV_NOPTS_VALUE);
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
  // The demuxer reported damage.
  void Damaged();
  // The decoder logged errors on the packet read `read`th: its frame, if
  // it gives one, and those decoded after it are from damaged data.
  void DecoderLogged(int64_t read);
  // The decoder refused a packet or failed on a frame while the packet
  // read `sent`th was sent (-1 while it was drained): true when that
  // counts as a lost frame at once (a stream without timestamps).
  bool Failed(int64_t sent);
  // A decoded frame; the frames lost before it, in order, in *lost.
  Arrival Received(const AVFrame& frame, std::vector<Slot>* lost);
  // After the decoder's drain: the frames lost at the end, in *lost.
  void Ended(std::vector<Slot>* lost);

 private:
  struct Entry {
    int64_t pts;
    int64_t duration;
    int64_t read;  // its place among the packets read
  };
  // One run of timestamps: its packets not yet out of the decoder, in
  // timestamp order.
  using Run = std::vector<Entry>;

  // The run that holds a packet of `pts`, from the one frames come out of
  // on; runs_.size() when none does.
  size_t FindRun(int64_t pts) const;
  // The first run is over: what is left of it is lost, or nothing but
  // packets that gave no frame.
  void EndRun(std::vector<Slot>* lost);
  // Damage from `whole` on, in the packet read `at` or later, that a whole
  // keyframe read at `mendedAfter` or later ends; unless damage is being
  // counted already.
  void DamagedAfter(int64_t whole, int64_t at, int64_t mendedAfter);
  // Decoding is whole again.
  void Mended();
  // The place among the packets read of the first not yet out of the
  // decoder: where a failure the decoder tells late may have been.
  int64_t FirstPending() const;
  // Where the packet of timestamp `pts` in run `run` was read; -1 when no
  // packet of the run has it.
  int64_t ReadAt(size_t run, int64_t pts) const;
  // The frames lost in the gap between frames at `from` and `pts`, the
  // first `duration` long; -1 when the gap tells nothing.
  int64_t FramesInGap(int64_t from, int64_t duration, int64_t pts) const;
  void Lose(int64_t pts, std::vector<Slot>* lost);
  // Without timestamps: the frames that the order count `order` of the
  // frame read `read` shows were lost before it.
  void LoseSkipped(int64_t read, int64_t order, bool keyframe, bool corrupt, std::vector<Slot>* lost);
  // The frames the decoder dropped, as a decoder that lost a reference
  // picture drops those it can't recover up to the next keyframe, without
  // a word: the packets read before the `before`th (all: -1) whose
  // pictures were to be shown after the last frame handed on, at a
  // keyframe whose order count starts again or at the end. The steps of
  // the count up to the last of them are lost frames, as in a gap.
  void LoseDropped(int64_t before, std::vector<Slot>* lost);
  // The order counts start again with the frame read `read`th, or the
  // stream ended (`read` -1): the reference pictures the frame numbers
  // show lost in the run before, that no frame was counted lost for yet.
  void LoseMissing(int64_t read, std::vector<Slot>* lost);

  double step_;
  bool countsPlaces_;
  std::deque<Run> runs_;
  int64_t lastDts_ = AV_NOPTS_VALUE;
  // The packets' timestamps are times, and every packet and frame so far
  // had one.
  bool timed_ = true;
  // Without timestamps: the places of the packets read whose frames have
  // not come out, with their pictures' order counts.
  std::map<int64_t, int64_t> unseen_;
  // The order count of the last frame handed on that had one, the step
  // between two pictures shown one after the other (the smallest distance
  // between two read one after the other), and
  // the frames counted lost at a failure of the decoder that no gap in
  // the order counts has shown yet.
  int64_t lastOrder_ = AV_NOPTS_VALUE;
  bool skipped_ = false;
  int64_t orderStep_ = 0;
  // The order counts of the first and of the last packet read.
  int64_t firstOrder_ = AV_NOPTS_VALUE;
  int64_t lastRead_ = AV_NOPTS_VALUE;
  int64_t failuresLost_ = 0;
  // The last order count handed on was reached by steps that can be
  // believed (none wider than a run of lost pictures) from the stream's
  // first, a keyframe's where the counts start again, or a whole
  // keyframe's: a gap after it is lost pictures, and a frame a few steps
  // below it comes late.
  bool orderSure_ = true;
  // The last frame decoded was from damaged data and had no order count
  // where others have one: it was not written.
  bool unplacedLast_ = false;
  // What the frame numbers showed lost, by the runs between their
  // restarts, from the packet read at `start` on; `known` false when some
  // number couldn't be read. And the frames counted lost since the order
  // counts last started again.
  struct Numbers {
    int64_t start;
    int64_t lost;
    bool known;
  };
  std::deque<Numbers> numbers_;
  int64_t lostInRun_ = 0;
  // Damage seen and no whole keyframe since: frames after `whole_` are
  // counted lost, those up to it came before the damage.
  bool damage_ = false;
  int64_t whole_ = 0;
  // Packets read so far, the first one of the damage (frames of it and of
  // those read after it are from damaged data) and the first whose
  // keyframe ends it.
  int64_t reads_ = 0;
  int64_t damagedAt_ = 0;
  int64_t mendedAfter_ = 0;
  // The damage is the decoder's, or lost frames: frames decoded after it
  // predict from damaged data. Damage the demuxer reports alone (a packet
  // marked corrupt that the decoder takes without a word) doesn't spread.
  bool spreads_ = false;
  // Damage seen at all: a frame whose place has passed is dropped.
  bool damagedEver_ = false;
  // The packets the decoder logged errors on, whose frames are to come.
  std::set<int64_t> logged_;
  // The next slot starts a new run of timestamps.
  bool restarting_ = false;
  // The last frame handed on of the current run, and its duration.
  bool handed_ = false;
  int64_t lastPts_ = 0;
  int64_t lastDuration_ = 0;
};

}  // namespace platform
