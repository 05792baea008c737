#include "platform/av/av_decoder.h"

#include "platform/av/av_error.h"

namespace host {
namespace {

HRESULT OpenCodec(const AVStream& stream, CodecContextPtr* opened) {
  const AVCodecParameters* parameters = stream.codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (codec == nullptr) return HResultFromAVError(AVERROR_DECODER_NOT_FOUND);
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (context == nullptr) return E_OUTOFMEMORY;
  int error = avcodec_parameters_to_context(context.get(), parameters);
  if (error < 0) return HResultFromAVError(error);
  context->pkt_timebase = stream.time_base;
  // The library's default is one thread; 0 lets it use every core.
  context->thread_count = 0;
  error = avcodec_open2(context.get(), codec, nullptr);
  if (error < 0) return HResultFromAVError(error);
  *opened = std::move(context);
  return S_OK;
}

}  // namespace

HRESULT AvDecoder::Open(AVFormatContext* input, int index, FrameSeeking seeking, std::unique_ptr<AvDecoder>* decoder) {
  CodecContextPtr context;
  const HRESULT hr = OpenCodec(*input->streams[index], &context);
  if (FAILED(hr)) return hr;
  PacketPtr packet(av_packet_alloc());
  if (packet == nullptr) return E_OUTOFMEMORY;
  decoder->reset(new AvDecoder(input, index, seeking, std::move(context), std::move(packet)));
  return S_OK;
}

AvDecoder::AvDecoder(AVFormatContext* input, int index, FrameSeeking seeking, CodecContextPtr codec, PacketPtr packet)
    : input_(input),
      index_(index),
      seeking_(seeking),
      codec_(std::move(codec)),
      packet_(std::move(packet)),
      clock_(*input->streams[index]),
      seek_(input, index) {}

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
  if (!checked_) {
    // After a seek: the frames up to the range's first are to come as the
    // keyframe's window said, else the decode starts again from the start.
    const size_t at = static_cast<size_t>(number - point_.number);
    if (spare_->best_effort_timestamp != point_.times[at]) {
      av_frame_unref(spare_);
      restart_ = true;
      return false;
    }
    checked_ = at + 1 == point_.times.size();
  }
  const double time = clock_.Next(*spare_);
  if (number < range_.first) {
    av_frame_unref(spare_);
    return true;
  }
  queue.Push(spare_, time);
  spare_ = nullptr;
  return number + 1 < range_.stop;
}

HRESULT AvDecoder::Restart() {
  restart_ = false;
  checked_ = true;
  next_ = 0;
  clock_ = FrameClock(*input_->streams[index_]);
  const HRESULT hr = OpenCodec(*input_->streams[index_], &codec_);
  if (FAILED(hr)) return hr;
  return seek_.Rewind(packet_.get());
}

HRESULT AvDecoder::Start() {
  if (seeking_ != FrameSeeking::kKeyframe || range_.first <= 0) return S_FALSE;
  const HRESULT hr = seek_.Seek(range_.first, packet_.get(), &point_);
  next_ = point_.number;
  checked_ = point_.times.empty();
  return hr;
}

void AvDecoder::Run(FrameQueue& queue, const FrameRange& range) {
  range_ = range;
  if (range_.stop <= range_.first) {
    queue.Finish(S_OK);
    return;
  }
  HRESULT hr = Start();
  while (SUCCEEDED(hr)) {
    const HRESULT ended = DecodeFrom(queue, hr == S_OK);
    if (!restart_) {
      queue.Finish(ended);
      return;
    }
    hr = Restart();
  }
  queue.Finish(hr);
}

HRESULT AvDecoder::DecodeFrom(FrameQueue& queue, bool pending) {
  HRESULT result = S_OK;
  for (;; pending = false) {
    if (!pending) {
      const int read = av_read_frame(input_, packet_.get());
      if (read < 0) {
        // The frames read before a read error are still delivered.
        if (read != AVERROR_EOF) result = HResultFromAVError(read);
        break;
      }
    }
    if (packet_->stream_index != index_) {
      av_packet_unref(packet_.get());
      continue;
    }
    const bool going = Decode(queue, packet_.get(), &result);
    av_packet_unref(packet_.get());
    if (!going) return result;
  }
  HRESULT drained = S_OK;
  // A decode from a keyframe that ended before its frames were all there
  // was not the decode from the start.
  if (Decode(queue, nullptr, &drained) && !checked_) restart_ = true;
  return SUCCEEDED(result) ? drained : result;
}

}  // namespace host
