#include "platform/av/av_decoder.h"

#include "platform/av/av_error.h"

namespace host {

HRESULT AvDecoder::Open(AVFormatContext* input, int index, std::unique_ptr<AvDecoder>* decoder) {
  const AVCodecParameters* parameters = input->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (codec == nullptr) return HResultFromAVError(AVERROR_DECODER_NOT_FOUND);
  CodecContextPtr context(avcodec_alloc_context3(codec));
  PacketPtr packet(av_packet_alloc());
  if (context == nullptr || packet == nullptr) return E_OUTOFMEMORY;
  int error = avcodec_parameters_to_context(context.get(), parameters);
  if (error < 0) return HResultFromAVError(error);
  context->pkt_timebase = input->streams[index]->time_base;
  // The library's default is one thread; 0 lets it use every core.
  context->thread_count = 0;
  error = avcodec_open2(context.get(), codec, nullptr);
  if (error < 0) return HResultFromAVError(error);
  decoder->reset(new AvDecoder(input, index, std::move(context), std::move(packet)));
  return S_OK;
}

bool AvDecoder::Decode(FrameQueue& queue, const AVPacket* packet, HRESULT* failure) {
  for (;;) {
    const int sent = avcodec_send_packet(codec_.get(), packet);
    if (sent == AVERROR(ENOMEM)) {
      *failure = E_OUTOFMEMORY;
      return false;
    }
    bool received = false;
    for (;;) {
      if (spare_ == nullptr) spare_ = queue.TakeEmpty();
      if (spare_ == nullptr) return false;
      const int error = avcodec_receive_frame(codec_.get(), spare_);
      if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) break;
      if (error == AVERROR(ENOMEM)) {
        *failure = E_OUTOFMEMORY;
        return false;
      }
      // A frame that failed to decode is skipped; the next may be whole.
      if (error < 0) continue;
      received = true;
      if (!Hand(queue)) return false;
    }
    // EAGAIN: the decoder takes the packet once its frames are out. Any
    // other refusal skips the packet, as players do; so does an EAGAIN
    // that came with no frame to take out, which sending again can't mend.
    if (sent != AVERROR(EAGAIN) || !received) return true;
  }
}

bool AvDecoder::Hand(FrameQueue& queue) {
  const int64_t number = next_++;
  const double time = clock_.Next(*spare_);
  if (number < range_.first) {
    av_frame_unref(spare_);
    return true;
  }
  queue.Push(spare_, time);
  spare_ = nullptr;
  return number + 1 < range_.stop;
}

void AvDecoder::Run(FrameQueue& queue, const FrameRange& range) {
  range_ = range;
  HRESULT result = S_OK;
  if (range_.stop <= range_.first) {
    queue.Finish(result);
    return;
  }
  for (;;) {
    const int read = av_read_frame(input_, packet_.get());
    if (read < 0) {
      // The frames read before a read error are still delivered.
      if (read != AVERROR_EOF) result = HResultFromAVError(read);
      break;
    }
    if (packet_->stream_index != index_) {
      av_packet_unref(packet_.get());
      continue;
    }
    const bool going = Decode(queue, packet_.get(), &result);
    av_packet_unref(packet_.get());
    if (!going) {
      queue.Finish(result);
      return;
    }
  }
  HRESULT drained = S_OK;
  Decode(queue, nullptr, &drained);
  queue.Finish(SUCCEEDED(result) ? drained : result);
}

}  // namespace host
