#include "platform/av/av_decoder.h"

#include <algorithm>
#include <string>

#include "host/error_info.h"
#include "media/media_types.h"
#include "platform/av/av_error.h"
#include "platform/av/av_log_capture.h"

namespace platform {
namespace {

constexpr int kMostDecoderThreads = 12;

HRESULT OpenCodec(const AVStream& stream, CodecContextPtr* opened) {
  const AVCodecParameters* parameters = stream.codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (codec == nullptr) return HResultFromAVError(AVERROR_DECODER_NOT_FOUND);
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (context == nullptr) return E_OUTOFMEMORY;
  int error = avcodec_parameters_to_context(context.get(), parameters);
  if (error < 0) return HResultFromAVError(error);
  context->pkt_timebase = stream.time_base;
  // The library's default is one thread. As many as its own choice for
  // every core (one more than the cores), but at most 12: frame threads
  // past that decoded no faster here, each holding frames of its own, and
  // the graph's threads want cores too.
  context->thread_count = std::min(av_cpu_count() + 1, kMostDecoderThreads);
  error = avcodec_open2(context.get(), codec, nullptr);
  if (error < 0) return HResultFromAVError(error);
  *opened = std::move(context);
  return S_OK;
}

// One frame at the stream's rate, in its time base; 0 when it has none.
double FrameStep(const AVStream& stream) {
  const AVRational rate = StreamFrameRate(stream);
  return rate.num > 0 ? av_q2d(av_div_q(av_inv_q(rate), stream.time_base)) : 0.0;
}

}  // namespace

HRESULT AvDecoder::Open(AVFormatContext* input, int index, FrameSeeking seeking, std::unique_ptr<AvDecoder>* decoder) {
  CodecContextPtr context;
  const HRESULT hr = OpenCodec(*input->streams[index], &context);
  if (FAILED(hr)) return hr;
  PacketPtr packet(av_packet_alloc());
  PacketPtr ahead(av_packet_alloc());
  if (packet == nullptr || ahead == nullptr) return E_OUTOFMEMORY;
  decoder->reset(new AvDecoder(input, index, seeking, std::move(context), std::move(packet), std::move(ahead)));
  return S_OK;
}

AvDecoder::AvDecoder(AVFormatContext* input, int index, FrameSeeking seeking, CodecContextPtr codec, PacketPtr packet,
                     PacketPtr ahead)
    : input_(input),
      index_(index),
      seeking_(seeking),
      codec_(std::move(codec)),
      packet_(std::move(packet)),
      ahead_(std::move(ahead)),
      clock_(*input->streams[index]),
      seek_(input, index),
      ledger_(FrameStep(*input->streams[index])) {}

bool AvDecoder::Decode(FrameQueue& queue, const AVPacket* packet, HRESULT* failure) {
  for (;;) {
    const int sent = avcodec_send_packet(codec_.get(), packet);
    if (sent == AVERROR(ENOMEM)) {
      *failure = E_OUTOFMEMORY;
      return false;
    }
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF && !Fail(queue)) return false;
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
      if (error < 0) {
        if (!Fail(queue)) return false;
        continue;
      }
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
  const FrameLedger::Arrival arrival = ledger_.Received(*spare_, &lost_);
  for (const FrameLedger::Slot& slot : lost_) {
    if (!HandLost(queue, slot)) return false;
  }
  if (!arrival.keep) {
    av_frame_unref(spare_);
    return true;
  }
  if (arrival.restarts) clock_.Restart();
  return Number(queue, spare_);
}

bool AvDecoder::HandLost(FrameQueue& queue, const FrameLedger::Slot& slot) {
  AVFrame* lost = queue.TakeEmpty();
  if (lost == nullptr) return false;
  lost->pts = slot.pts;
  lost->best_effort_timestamp = slot.pts;
  if (slot.restarts) clock_.Restart();
  return Number(queue, lost);
}

bool AvDecoder::Fail(FrameQueue& queue) {
  return !ledger_.Failed() || HandLost(queue, FrameLedger::Slot{AV_NOPTS_VALUE, false});
}

bool AvDecoder::Number(FrameQueue& queue, AVFrame* frame) {
  // A frame that goes no further: spare_ is kept to decode into again.
  const auto drop = [&] {
    if (frame == spare_) {
      av_frame_unref(frame);
    } else {
      queue.Recycle(frame);
    }
  };
  const int64_t number = next_++;
  if (!checked_) {
    // After a seek: the frames up to the range's first are to come as the
    // keyframe's window said, else the decode starts again from the start.
    const size_t at = static_cast<size_t>(number - point_.number);
    if (IsLostFrame(*frame) || frame->best_effort_timestamp != point_.times[at]) {
      drop();
      restart_ = true;
      return false;
    }
    checked_ = at + 1 == point_.times.size();
  }
  const double time = clock_.Next(*frame);
  if (number < range_.first) {
    drop();
    return true;
  }
  queue.Push(frame, time);
  if (frame == spare_) spare_ = nullptr;
  return number + 1 < range_.stop;
}

HRESULT AvDecoder::Restart() {
  restart_ = false;
  checked_ = true;
  next_ = 0;
  ledger_ = FrameLedger(FrameStep(*input_->streams[index_]));
  lastCorrupt_ = false;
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
  // What the demuxer reports of damage; "File ended prematurely" at the end.
  const AvLogCapture log(input_);
  int reports = 0;
  bool reportedAtTheEnd = false;
  int read = 0;
  bool held = pending;
  if (held) Account(*packet_);
  for (;;) {
    // The demuxer reads one packet ahead of the decoder, so that what it
    // reports as it reads on (damage, a premature end) is known before the
    // frames of the packet before come out.
    for (;;) {
      read = av_read_frame(input_, ahead_.get());
      if (log.Errors() != reports) {
        reports = log.Errors();
        reportedAtTheEnd = true;
        ledger_.Damaged();
      }
      if (read < 0 || ahead_->stream_index == index_) break;
      av_packet_unref(ahead_.get());
    }
    if (read >= 0) {
      reportedAtTheEnd = false;
      Account(*ahead_);
    }
    if (held) {
      HRESULT failed = S_OK;
      const bool going = Decode(queue, packet_.get(), &failed);
      av_packet_unref(packet_.get());
      if (!going) {
        av_packet_unref(ahead_.get());
        return failed;
      }
    }
    // The frames read before a read error are still delivered.
    if (read < 0) break;
    std::swap(packet_, ahead_);
    held = true;
  }
  HRESULT drained = S_OK;
  // Whether every frame went through: not when the range was complete first.
  bool through = Decode(queue, nullptr, &drained);
  if (through) {
    // A decode from a keyframe that ended before its frames were all there
    // was not the decode from the start.
    if (!checked_) restart_ = true;
    ledger_.Ended(&lost_);
    for (const FrameLedger::Slot& slot : lost_) {
      through = HandLost(queue, slot);
      if (!through) break;
    }
  }
  if (FAILED(drained)) return drained;
  if (read == AVERROR_EOF) return through ? Ending(reportedAtTheEnd ? log.LastError() : std::string()) : S_OK;
  return FailWithAVError(read, input_->url, log.LastError());
}

void AvDecoder::Account(const AVPacket& packet) {
  ledger_.Read(packet);
  lastCorrupt_ = (packet.flags & AV_PKT_FLAG_CORRUPT) != 0;
}

HRESULT AvDecoder::Ending(const std::string& reported) const {
  const std::string name = input_->url;
  AVStream& stream = *input_->streams[index_];
  const int64_t indexed = KeyframeSeek::IndexedFrames(stream);
  // Frames lost to damage on the way count among those there were.
  if (indexed > next_) {
    const std::string counted = " (" + std::to_string(next_) + " of " + std::to_string(indexed) + " frames)";
    const AVIndexEntry* last = avformat_index_get_entry(&stream, avformat_index_get_entries_count(&stream) - 1);
    const int64_t size = input_->pb == nullptr ? -1 : avio_size(input_->pb);
    const bool cut = last != nullptr && size >= 0 && last->pos + last->size > size;
    return host::FailWithDescription(
        VFW_E_FILE_TOO_SHORT,
        name + (cut ? ": the file ends before its index does" : ": the file holds fewer frames than its index lists") +
            counted);
  }
  if (!reported.empty()) return host::FailWithDescription(VFW_E_FILE_TOO_SHORT, name + ": " + reported);
  if (lastCorrupt_)
    return host::FailWithDescription(VFW_E_FILE_TOO_SHORT, name + ": the file ends inside its last frame");
  return S_OK;
}

}  // namespace platform
