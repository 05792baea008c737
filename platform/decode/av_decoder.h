// The demux and decode loop of one stream: reads the file's packets,
// decodes those of the stream, and hands every frame the decoder gives,
// including those it only gives when drained at the end, to a FrameQueue.
#pragma once

#include <deque>
#include <memory>

#include "platform/decode/frame_clock.h"
#include "platform/decode/frame_ledger.h"
#include "platform/decode/frame_queue.h"
#include "platform/decode/keyframe_seek.h"
#include "platform/decode/picture_order.h"
#include "platform/ffmpeg/av_log_capture.h"
#include "platform/ffmpeg/ffmpeg.h"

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
  void Run(FrameQueue& queue, const FrameRange& range);

 private:
  // What a step of the decode loop ends with.
  enum class DecodeStatus {
    kOk,            // go on
    kSendFailed,    // the decoder had no memory to take a packet
    kDecodeFailed,  // the decoder had no memory to give a frame
    kEnough,        // no frame is wanted any more: the range is complete, or the queue was closed
    kRestart,       // the frames after a seek were not those expected: decode again from the start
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
  // Reads and decodes until the range is complete, the file ends, the
  // decode fails or must start again; `pending`: the first packet is in
  // packet_ already.
  PassEnd DecodePass(FrameQueue& queue, bool pending);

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
  // A packet of the stream, read: the ledger takes it; its place among
  // the packets read.
  int64_t Account(AVPacket& packet);
  // How a file that was read to its end ended: S_OK, or
  // VFW_E_FILE_TOO_SHORT with its reason; `reported` is what the demuxer
  // logged as the file ended.
  HRESULT Ending(const std::string& reported) const;

  AVFormatContext* const input_;
  const int index_;
  const FrameSeeking seeking_;
  // Outlives the decoder, whose threads log to it until they end.
  DecoderErrors errors_;
  CodecContextPtr codec_;
  PacketPtr packet_;
  // The packet read after packet_, not yet decoded.
  PacketPtr ahead_;
  // Runs over every frame, also those the range leaves out, so that each
  // frame's time is the one a decode of the whole stream gives it.
  FrameClock clock_;
  KeyframeSeek seek_;
  // An AVI with an index (idx1 or OpenDML's) that lists every frame.
  const bool numberedByIndex_;
  // How far the demuxer's count of chunks is behind the index.
  int64_t countSlip_ = 0;
  // Where the pass began: its frames up to the range's first are checked
  // against the times it lists.
  SeekPoint point_;
  // Raw MPEG-1 or MPEG-2 video, placed by its pictures' temporal
  // references.
  const bool rawMpegVideo_;
  // Raw MPEG video of any part, whose timestamps are only a count.
  const bool countedTimestamps_;
  FrameLedger ledger_;
  // Where the pictures of a stream without timestamps are shown; null
  // for a codec that doesn't say.
  std::unique_ptr<PictureOrder> order_;
  // Frames out of the decoder not yet numbered, in order, and how many
  // wait: as many as the decoder may reorder, in a stream placed by its
  // order counts (a gap found after them may mark them damaged); none
  // elsewhere.
  std::deque<AVFrame*> held_;
  size_t holding_ = 0;
  // A raw Motion JPEG stream, and how far libavformat's count of its
  // packets fell behind its pictures, in its time base.
  const bool jpegCounted_;
  int64_t jpegSlip_ = 0;
  // Whether the last packet read was cut short.
  bool lastCorrupt_ = false;
  // An empty frame taken from the queue and not yet filled.
  AVFrame* spare_ = nullptr;
  FrameRange range_;
  // The number of the next frame the decoder gives.
  int64_t next_ = 0;
};

}  // namespace platform
