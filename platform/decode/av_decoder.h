// The demux and decode loop of one stream: reads the file's packets,
// decodes those of the stream, and hands every frame the decoder gives,
// including those it only gives when drained at the end, to a FrameQueue.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>

#include "platform/decode/container_timestamps.h"
#include "platform/decode/frame_clock.h"
#include "platform/decode/frame_ledger.h"
#include "platform/decode/frame_queue.h"
#include "platform/decode/keyframe_numbers.h"
#include "platform/decode/keyframe_seek.h"
#include "platform/decode/matroska_clusters.h"
#include "platform/decode/picture_order.h"
#include "platform/ffmpeg/av_log_capture.h"
#include "platform/ffmpeg/ffmpeg.h"
#include "platform/parsers/unreferenced_pictures.h"

namespace platform {

// Frames by their number in the order the decoder gives them, from 0.
struct FrameRange {
  int64_t first = 0;
  int64_t stop = INT64_MAX;  // the first frame not wanted
};

class AvDecoder {
 public:
  // A decoder for stream `index` of `input`, which it reads from alone,
  // reaching the start of a range as `seeking` says.
  static HRESULT Open(AVFormatContext* input, int index, FrameSeeking seeking, std::unique_ptr<AvDecoder>* decoder);

  // Decodes until the last frame of `range`, the end of the file or until
  // the queue is closed, then finishes the queue: S_OK at the end, the
  // read error that ended the file, or VFW_E_FILE_TOO_SHORT for a file
  // that ends before the container says (fewer frames than its index
  // lists, a premature end that libavformat reports, a last frame cut
  // short), each with its reason. Only the frames of the range are queued;
  // nothing is read once its last frame is out. A packet the decoder
  // rejects is skipped. A frame lost to damaged data takes its number all
  // the same, and is queued as an empty frame (IsLostFrame).
  void Decode(FrameQueue& queue, const FrameRange& range);
  // From now on, where `only`, only keyframes are decoded and queued, each
  // with its true number, where the packets tell them (KeyframeNumbers):
  // the packets of the others are read for their places only. Elsewhere,
  // and from the first packet without a presentation timestamp on, every
  // frame is decoded and queued as before, keyframes and others.
  void DecodeKeyframesOnly(bool only) { keyframesOnly_ = only; }
  // From now on, where `rate` > 0, frames are wanted only as a thinning to
  // `rate` takes them (the first reaching each slot of 1 / rate seconds
  // from the first frame, up to the smaller of 5 ms and a quarter slot
  // early): where the next slot starts past a keyframe that the index
  // shows exact to decode from, the decode seeks to it, and the frames
  // between are neither decoded nor queued. In a file whose index doesn't
  // list every frame, the packets up to the slot are read instead, not
  // decoded, and decoding goes on from the last keyframe they show exact
  // (its number counted from them, as a range's is), where they show one
  // and tell of no damage. A picture that no other predicts from
  // (UnreferencedPictures), shown after one already given to the decoder in
  // the same slot, is not decoded either: it takes its number, but is not
  // queued. The frames queued are still all others from there on; the rate
  // only says which are certainly not wanted.
  void KeepRate(double rate) { keepRate_ = rate; }

 private:
  // What a step of the decode loop ends with.
  enum class DecodeStatus {
    kOk,           // go on
    kOutOfMemory,  // the decoder had no memory to take a packet or to give a frame
    kEnough,       // no frame is wanted any more: the range is complete, or the queue was closed
    kRestart,      // the frames after a seek were not those expected, or the packets can't tell the
                   // keyframes: decode again from the start
    kSkip,         // the next frame wanted lies past a keyframe: seek to it (SkipAhead)
    kDecodeAll,    // pictures were left out, but the frames stop being placed by the packets'
                   // timestamps: decode every frame from the first not queued yet on
  };
  // How one pass from a start point ended: kRestart, or `result` is how
  // the whole decode ended.
  struct PassEnd {
    DecodeStatus status;
    HRESULT result;
  };

  AvDecoder(AVFormatContext* input, int index, FrameSeeking seeking, PacketPtr packet, PacketPtr ahead);

  // Seeks to the start of the range: S_OK when packet_ holds the first
  // packet to decode, S_FALSE when decoding goes on with the next one read.
  HRESULT SeekToRange();
  // After frames that didn't come as the seek expected: a new decoder, from
  // the stream's first packet.
  HRESULT RewindToStart();
  // A new pass and decoder, the input not yet moved.
  HRESULT Renew();
  // Whether the frame just queued, numbered `number`, at `time` seconds
  // and `pts`, leaves the next frame that the rate wants past a keyframe
  // not read yet: skipTo_ and skipLimit_ say where.
  bool SkipsAhead(int64_t number, double time, int64_t pts);
  // Seeks to keyframe skipTo_; where that is not exact, or none is set,
  // back to the first frame not queued yet, and the rate is no longer kept.
  // In a file without a full index, decoding goes on from passed_, unless
  // every frame is to be decoded from now on (`everyFrame`).
  HRESULT SkipAhead(bool everyFrame);
  // Whether the packets of the pass so far have each given one frame, the
  // last frame out numbered `number` and shown at `pts`: where they have,
  // a frame's number is its packet's place.
  bool FramesArePackets(int64_t number, int64_t pts) const;
  // Reads and decodes until the range is complete, the file ends, the
  // decode fails or must start again; `pending`: the first packet is in
  // packet_ already.
  PassEnd DecodePass(FrameQueue& queue, bool pending);
  // What a step's status means for the decode as a whole, where it ends
  // the pass.
  static PassEnd Stopped(DecodeStatus status);
  // What the demuxer reported while a pass read: its error lines so far,
  // and whether the last came after the last packet read ("File ended
  // prematurely" at the end).
  struct DemuxerReports {
    int seen = 0;
    bool atTheEnd = false;
  };
  // Reads the stream's next packet into ahead_: av_read_frame's result.
  // Damage the demuxer reports as it reads goes to the ledger.
  int ReadAhead(const AvLogCapture& log, DemuxerReports* reports);
  // Whether av_read_frame's `error`, after reading from byte `from`, is
  // damage the demuxer reads on past.
  bool ReadsOn(int error, int64_t from) const;
  // Reads on, without decoding, up to the packet decoded after skipLimit_:
  // true where the packets read show a keyframe to decode on from exact
  // (passed_), and no damage; replay_ then holds its packet and those after
  // it. Elsewhere, false: replay_ holds all that was read, to be decoded
  // as if read now.
  bool PassOver(const AvLogCapture& log, DemuxerReports* reports);
  // After the last packet: drains the decoder, then hands on the frames
  // lost at the end and those held back.
  DecodeStatus Drain(FrameQueue& queue);

  // The one decode loop of avcodec.h: sends `packet`, the one read
  // `read`th (null drains the decoder), and hands on every frame the
  // decoder has ready, all that are left after a drain.
  DecodeStatus DecodePacket(FrameQueue& queue, AVPacket* packet, int64_t read);
  // The frame just decoded into spare_: the ledger places it, after the
  // frames lost before it.
  DecodeStatus HandDecoded(FrameQueue& queue);
  // A frame that was lost, as an empty frame in its place.
  DecodeStatus HandLost(FrameQueue& queue, const FrameLedger::Slot& slot);
  // An empty frame from the queue, null once it is closed; the frames held
  // back don't count against the queue's depth.
  AVFrame* TakeEmpty(FrameQueue& queue);
  // `frame` (decoded or lost) waits behind those held back; those past
  // holding_ go on.
  DecodeStatus Hold(FrameQueue& queue, AVFrame* frame);
  // The frames held back go on, all but the last `kept`.
  DecodeStatus Release(FrameQueue& queue, size_t kept);
  // A packet or frame that the decoder failed on while packet `read` was
  // sent: a lost frame where the ledger says it counts as one.
  DecodeStatus CountFailure(FrameQueue& queue, int64_t read);
  // Gives `frame` (decoded or lost, out of the queue) the next number,
  // checks it after a seek and queues it if the range wants it, else
  // recycles it.
  DecodeStatus NumberAndQueue(FrameQueue& queue, AVFrame* frame);
  // Whether frame `number` is one the seek's window still has to check.
  bool Unchecked(int64_t number) const;
  // Whether the packet, read, is one of those that a keyframe-only
  // decode passes over: its frame only takes its number.
  bool PassedOver(const AVPacket& packet);
  // The number of `frame`, out of the decoder or lost, in a keyframe-only
  // decode; -1 for a lost frame that was not a keyframe's, which was never
  // decoded.
  int64_t KeyframeNumber(const AVFrame& frame);
  // A packet of the stream, read: its timestamps repaired, the ledger
  // takes it; its place among the packets read. *leftOut: the decoder is
  // not to be given it (LeavesOut).
  int64_t Account(AVPacket& packet, bool* leftOut);
  // Whether the packet lies in a Matroska cluster whose CRC-32 fails.
  bool InDamagedCluster(const AVPacket& packet);
  // Whether a frame or packet of timestamp `pts` leads the keyframe the
  // pass began at (decoded after it, shown before it): it can't be decoded
  // whole from there, and the seek didn't want it.
  bool Leads(int64_t pts) const;
  // Whether the packet, read, its timestamps repaired, holds a picture
  // that no other predicts from and that the rate's slots will not take:
  // one given to the decoder before it is shown before it in its slot.
  // Wherever the frames may not be those the packets' timestamps show
  // (from a packet without one, a frame the decoder times otherwise or
  // gives out of order, a packet that gives no frame), every picture is
  // decoded.
  bool LeavesOut(const AVPacket& packet);
  // Whether a frame at `pts` is shown after another of its slot that the
  // rate's slots see before it: a packet given to the decoder, whose frame
  // is queued.
  bool SlotTakenBefore(int64_t pts) const;
  // A frame out of the decoder: whether it is as the packets' timestamps
  // said.
  void Watch(const AVFrame& frame);
  // Whether the stream's own order places the packet's picture: a stream
  // without presentation times on every packet (an AVI file with
  // B-frames holds only decoding times), or whose timestamps only count
  // its packets.
  bool Ordered(const AVPacket& packet) const;
  // The order count of the packet's picture; from the first, the frames
  // the decoder may reorder are held back.
  int64_t OrderOf(const AVPacket& packet);
  // What the header of the picture read `read`th says of damage.
  void TellPictureHeader(int64_t read);
  // How a file that was read to its end ended: S_OK, or
  // VFW_E_FILE_TOO_SHORT with its reason; `reported` is what the demuxer
  // logged as the file ended.
  HRESULT Ending(const std::string& reported) const;

  // What a pass over the stream builds up from its start point: made
  // anew when decoding starts again from the stream's first packet.
  struct Pass {
    Pass(AVFormatContext& input, int index);
    // Where the pass began: its frames up to the range's first are checked
    // against the times it lists.
    SeekPoint point;
    // The number of the next frame the decoder gives.
    int64_t next = 0;
    // Runs over every frame, also those the range leaves out, so that each
    // frame's time is the one a decode of the whole stream gives it.
    FrameClock clock;
    ContainerTimestamps timestamps;
    FrameLedger ledger;
    // Where the pictures of a stream without timestamps are shown; null
    // for a codec that doesn't say.
    std::unique_ptr<PictureOrder> order;
    // Whether the last packet read was cut short.
    bool lastCorrupt = false;
    // Whether the demuxer's last read gave the packet of the stream read
    // last, to be decoded.
    bool lastReadOurs = false;
    // In a keyframe-only decode, from the pass's first packet on where the
    // packets tell the keyframes: the places of the frames read.
    bool firstRead = false;
    std::optional<KeyframeNumbers> keyframes;
    // Whether a packet was read, and the decoding time of the last
    // (INT64_MAX when one had none).
    bool started = false;
    int64_t lastDts = INT64_MIN;
    // The pass's first packet carries its picture's MD5 (HEVC's decoded
    // picture hash): so does every picture of the stream, which the decoder
    // checks once it has decoded it whole.
    bool hashed = false;
    // The packets read that give a frame: all, and those that don't lead
    // the pass's keyframe, the latest time they are shown at, and the
    // times of the last kRecentTimes of those that don't lead; whether
    // every packet read was one that gives a frame (GivesAFrame).
    int64_t frames = 0;
    int64_t shownFrames = 0;
    bool framesArePackets = true;
    int64_t shownMost = INT64_MIN;
    std::deque<int64_t> recentTimes;
    // What LeavesOut decides from: the timestamps of the packets given to
    // the decoder, from the last frame out of it on; that of the first
    // frame queued, kUnknown before; that of the last frame out of the
    // decoder; whether the frames so far came as the packets' timestamps
    // say.
    std::set<int64_t> given;
    int64_t firstQueued = kUnknown;
    int64_t lastOut = INT64_MIN;
    bool regular = true;
    // A packet was left out: the ledger places its frame by its timestamp,
    // which it can do only as long as the frames are placed by theirs.
    bool leftOut = false;
  };
  // A packet read while passing over frames, to be decoded after all, or a
  // read that gave none (its result), and whether the demuxer reported
  // damage as it read it.
  struct Passed {
    PacketPtr packet;
    int result = 0;
    bool damage = false;
  };

  AVFormatContext* const input_;
  const int index_;
  const FrameSeeking seeking_;
  bool keyframesOnly_ = false;
  double keepRate_ = 0.0;
  // Where a skip goes: a keyframe's number, and the latest timestamp a
  // frame before it may be shown at.
  int64_t skipTo_ = -1;
  int64_t skipLimit_ = INT64_MIN;
  // Without a full index: the packets up to the next slot are to be read
  // (the slot's number), the last slot they were read for, the packets to
  // decode before reading on, and where decoding goes on after them.
  bool passing_ = false;
  int64_t skipSlot_ = -1;
  int64_t passedSlot_ = -1;
  std::deque<Passed> replay_;
  SeekPoint passed_;
  // Raw MPEG video of any part, whose timestamps are only a count.
  const bool countedTimestamps_;
  // The container's index lists every frame.
  const bool indexed_;
  // An MPEG-TS file cut short inside a packet of the stream.
  const bool cutInsidePacket_;
  // The container keeps each packet's bytes whole, one after another.
  const bool packetsInARow_;
  // A Matroska file's clusters, whose CRC-32 tells of damage in their
  // packets; null for other files.
  std::unique_ptr<MatroskaClusters> clusters_;
  // A packet without a presentation timestamp was met: keyframes can't be
  // told from the packets.
  bool keyframesUntold_ = false;
  // Which pictures no other predicts from; null for a codec that doesn't
  // say.
  std::unique_ptr<UnreferencedPictures> unreferenced_;
  // Outlives the decoder, whose threads log to it until they end.
  DecoderErrors errors_;
  CodecContextPtr codec_;
  PacketPtr packet_;
  // The packet read after packet_, not yet decoded.
  PacketPtr ahead_;
  KeyframeSeek seek_;
  Pass pass_;
  // Frames out of the decoder not yet numbered, in order, and how many
  // wait: as many as the decoder may reorder, in a stream placed by its
  // order counts (a gap found after them may mark them damaged); none
  // elsewhere. The most any pass needed.
  std::deque<AVFrame*> held_;
  size_t holding_ = 0;
  // An empty frame taken from the queue and not yet filled.
  AVFrame* spare_ = nullptr;
  FrameRange range_;
};

}  // namespace platform
