// The demux and decode loop of one stream: reads the file's packets,
// decodes those of the stream, and hands every frame the decoder gives,
// including those it only gives when drained at the end, to a FrameQueue.
#pragma once

#include <memory>

#include "platform/av/ffmpeg.h"
#include "platform/av/frame_clock.h"
#include "platform/av/frame_queue.h"
#include "platform/av/keyframe_seek.h"

namespace host {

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
  // the queue is closed, then finishes the queue: S_OK at the end, or the
  // read error that ended the file. Only the frames of the range are
  // queued; nothing is read once its last frame is out. A packet the
  // decoder rejects is skipped.
  void Run(FrameQueue& queue, const FrameRange& range);

 private:
  AvDecoder(AVFormatContext* input, int index, FrameSeeking seeking, CodecContextPtr codec, PacketPtr packet);

  // Seeks to the start of the range: S_OK when packet_ holds the first
  // packet to decode, S_FALSE when decoding goes on with the next one read.
  HRESULT Start();
  // After frames that didn't come as the seek expected: a new decoder, from
  // the stream's first packet.
  HRESULT Restart();
  // Reads and decodes until the range is complete, the file ends or the
  // decode fails; `pending`: the first packet is in packet_ already.
  HRESULT DecodeFrom(FrameQueue& queue, bool pending);

  // The one decode loop of avcodec.h: sends `packet` (null drains the
  // decoder) and queues every frame the decoder has ready, all that are
  // left after a drain. False when the range is complete, the queue was
  // closed or the decoder ran out of memory (`failure` then says so).
  bool Decode(FrameQueue& queue, const AVPacket* packet, HRESULT* failure);
  // Queues the frame just received if the range wants it; false once the
  // range is complete, or when it is not the frame the seek expected
  // (restart_ then says so).
  bool Hand(FrameQueue& queue);

  AVFormatContext* const input_;
  const int index_;
  const FrameSeeking seeking_;
  CodecContextPtr codec_;
  PacketPtr packet_;
  // Runs over every frame, also those the range leaves out, so that each
  // frame's time is the one a decode of the whole stream gives it.
  FrameClock clock_;
  KeyframeSeek seek_;
  SeekPoint point_;
  // False while the frames after a seek are still being checked.
  bool checked_ = true;
  bool restart_ = false;
  // An empty frame taken from the queue and not yet filled.
  AVFrame* spare_ = nullptr;
  FrameRange range_;
  // The number of the next frame the decoder gives.
  int64_t next_ = 0;
};

}  // namespace host
