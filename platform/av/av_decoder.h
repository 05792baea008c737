// The demux and decode loop of one stream: reads the file's packets,
// decodes those of the stream, and hands every frame the decoder gives,
// including those it only gives when drained at the end, to a FrameQueue.
#pragma once

#include <memory>

#include "platform/av/ffmpeg.h"
#include "platform/av/frame_queue.h"

namespace host {

class AvDecoder {
 public:
  // A decoder for stream `index` of `input`, which it reads from alone.
  static HRESULT Open(AVFormatContext* input, int index, std::unique_ptr<AvDecoder>* decoder);

  // Decodes to the end of the file or until the queue is closed, then
  // finishes the queue: S_OK at the end, or the read error that ended the
  // file. A packet the decoder rejects is skipped.
  void Run(FrameQueue& queue);

 private:
  AvDecoder(AVFormatContext* input, int index, CodecContextPtr codec, PacketPtr packet)
      : input_(input), index_(index), codec_(std::move(codec)), packet_(std::move(packet)) {}

  // The one decode loop of avcodec.h: sends `packet` (null drains the
  // decoder) and queues every frame the decoder has ready, all that are
  // left after a drain. False when the queue was closed or the decoder ran
  // out of memory (`failure` then says so).
  bool Decode(FrameQueue& queue, const AVPacket* packet, HRESULT* failure);

  AVFormatContext* const input_;
  const int index_;
  CodecContextPtr codec_;
  PacketPtr packet_;
  // An empty frame taken from the queue and not yet filled.
  AVFrame* spare_ = nullptr;
};

}  // namespace host
