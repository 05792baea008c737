// How a stream becomes numbered frames, and where to look for which fault:
//
//   Run            the range's start (SeekToRange), then passes until one
//                  does not ask to start again (RewindToStart)
//   DecodePass     reads packets, one ahead of the decoder, and at the end
//                  drains the decoder; a read error or early end is here
//   DecodePacket   avcodec's send and receive loop; a packet or frame the
//                  decoder refuses goes to CountFailure
//   HandDecoded    the ledger places a decoded frame, after the frames lost
//   HandLost       before it, which go on as empty frames
//   NumberAndQueue the frame's number and time, the range's choice of it
//
// The restart rule: a pass that began at a keyframe must give, up to the
// range's first frame, frames with the times the seek's window lists. It
// starts again from the stream's first packet, decoding every frame, when
// NumberAndQueue meets a frame that is lost or has another time, or when
// DecodePass's drain at the end leaves some of those frames still to come.
#include "platform/decode/av_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/error_info.h"
#include "media/media_types.h"
#include "platform/ffmpeg/av_error.h"
#include "platform/ffmpeg/av_log_capture.h"
#include "platform/ffmpeg/packet_place.h"
#include "platform/parsers/jpeg_pictures.h"

namespace platform {
namespace {

constexpr int kMostDecoderThreads = 12;
// The most frames held back while a stream without timestamps is placed by
// its pictures' order counts (H.264 reorders at most 16).
constexpr size_t kMostHeld = 16;

// A buffer from the library's pool, cleared as a fresh one is: where the
// decoder leaves a damaged picture undecoded, it shows the same on every
// run, not the frame decoded into the buffer before.
int ClearedBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
  const int error = avcodec_default_get_buffer2(context, frame, flags);
  if (error < 0) return error;
  for (AVBufferRef* buffer : frame->buf) {
    if (buffer != nullptr) std::memset(buffer->data, 0, buffer->size);
  }
  return 0;
}

// A decoder of pictures that stand alone (Motion JPEG and the like).
bool IntraOnly(const AVCodec& codec) {
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec.id);
  return descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
}

HRESULT OpenCodec(const AVStream& stream, DecoderErrors* errors, CodecContextPtr* opened) {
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
  if (IntraOnly(*codec)) context->get_buffer2 = ClearedBuffer;
  CarryPacketPlaces(context.get());
  errors->Listen(context.get());
  error = avcodec_open2(context.get(), codec, nullptr);
  // EAGAIN: a decoding thread could not start.
  if (error == AVERROR(EAGAIN)) return E_OUTOFMEMORY;
  if (error < 0) return HResultFromAVError(error);
  *opened = std::move(context);
  return S_OK;
}

// Raw MPEG-1 or MPEG-2 video (.m2v), whose timestamps are libavformat's
// count of its packets.
bool RawMpegVideo(const AVFormatContext& input) { return std::string_view(input.iformat->name) == "mpegvideo"; }

// Raw MPEG video of any part (.m2v, .m4v): its timestamps are
// libavformat's count of its packets, which doesn't show a picture lost.
bool CountedTimestamps(const AVFormatContext& input) {
  return RawMpegVideo(input) || std::string_view(input.iformat->name) == "m4v";
}

// One frame at the stream's rate, in its time base; 0 when it has none.
double FrameStep(const AVStream& stream) {
  const AVRational rate = StreamFrameRate(stream);
  return rate.num > 0 ? av_q2d(av_div_q(av_inv_q(rate), stream.time_base)) : 0.0;
}

}  // namespace

HRESULT AvDecoder::Open(AVFormatContext* input, int index, FrameSeeking seeking, std::unique_ptr<AvDecoder>* decoder) {
  PacketPtr packet(av_packet_alloc());
  PacketPtr ahead(av_packet_alloc());
  if (packet == nullptr || ahead == nullptr) return E_OUTOFMEMORY;
  std::unique_ptr<AvDecoder> made(new AvDecoder(input, index, seeking, std::move(packet), std::move(ahead)));
  const HRESULT hr = OpenCodec(*input->streams[index], &made->errors_, &made->codec_);
  if (FAILED(hr)) return hr;
  *decoder = std::move(made);
  return S_OK;
}

AvDecoder::AvDecoder(AVFormatContext* input, int index, FrameSeeking seeking, PacketPtr packet, PacketPtr ahead)
    : input_(input),
      index_(index),
      seeking_(seeking),
      packet_(std::move(packet)),
      ahead_(std::move(ahead)),
      clock_(*input->streams[index]),
      seek_(input, index),
      numberedByIndex_(std::string_view(input->iformat->name) == "avi" &&
                       KeyframeSeek::IndexedFrames(*input->streams[index]) >= 0),
      rawMpegVideo_(RawMpegVideo(*input)),
      countedTimestamps_(CountedTimestamps(*input)),
      ledger_(FrameStep(*input->streams[index]), rawMpegVideo_, !countedTimestamps_),
      order_(PictureOrder::For(*input->streams[index])),
      jpegCounted_(KeyframeSeek::CountsPackets(*input) &&
                   input->streams[index]->codecpar->codec_id == AV_CODEC_ID_MJPEG) {}

AvDecoder::DecodeStatus AvDecoder::DecodePacket(FrameQueue& queue, AVPacket* packet, int64_t read) {
  // What the decoder logs while it decodes the packet is told against it.
  if (packet != nullptr) {
    SetPacketPlace(codec_.get(), packet, read);
    errors_.Decoding(codec_.get(), read);
  }
  for (;;) {
    const int sent = avcodec_send_packet(codec_.get(), packet);
    // A decoder that ran short of memory on any of its threads decodes no
    // further: what it gives after that is not damage but want of memory.
    if (sent == AVERROR(ENOMEM) || errors_.OutOfMemory()) return DecodeStatus::kSendFailed;
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) {
      const DecodeStatus status = CountFailure(queue, read);
      if (status != DecodeStatus::kOk) return status;
    }
    bool received = false;
    for (;;) {
      if (spare_ == nullptr) spare_ = TakeEmpty(queue);
      if (spare_ == nullptr) return DecodeStatus::kEnough;
      const int error = avcodec_receive_frame(codec_.get(), spare_);
      if (error == AVERROR(ENOMEM) || errors_.OutOfMemory()) {
        av_frame_unref(spare_);
        return DecodeStatus::kDecodeFailed;
      }
      if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) break;
      received = received || error >= 0;
      // A frame that failed to decode is skipped; the next may be whole.
      const DecodeStatus status = error < 0 ? CountFailure(queue, read) : HandDecoded(queue);
      if (status != DecodeStatus::kOk) return status;
    }
    // EAGAIN: the decoder takes the packet once its frames are out. Any
    // other refusal skips the packet, as players do; so does an EAGAIN
    // that came with no frame to take out, which sending again can't mend.
    if (sent != AVERROR(EAGAIN) || !received) return DecodeStatus::kOk;
  }
}

AvDecoder::DecodeStatus AvDecoder::HandDecoded(FrameQueue& queue) {
  for (const int64_t read : errors_.Take()) ledger_.DecoderLogged(read);
  std::vector<FrameLedger::Slot> lost;
  const FrameLedger::Arrival arrival = ledger_.Received(*spare_, &lost);
  if (arrival.damagesThoseBefore) {
    for (AVFrame* held : held_) {
      if (!IsLostFrame(*held)) held->flags |= AV_FRAME_FLAG_CORRUPT;
    }
  }
  for (const FrameLedger::Slot& slot : lost) {
    const DecodeStatus status = HandLost(queue, slot);
    if (status != DecodeStatus::kOk) return status;
  }
  if (!arrival.keep) {
    av_frame_unref(spare_);
    return DecodeStatus::kOk;
  }
  if (arrival.restarts) clock_.Restart();
  // The sample says it: the frame is counted among those written from
  // damaged data.
  if (arrival.damaged) spare_->flags |= AV_FRAME_FLAG_CORRUPT;
  AVFrame* const decoded = std::exchange(spare_, nullptr);
  return Hold(queue, decoded);
}

AvDecoder::DecodeStatus AvDecoder::HandLost(FrameQueue& queue, const FrameLedger::Slot& slot) {
  AVFrame* lost = TakeEmpty(queue);
  if (lost == nullptr) return DecodeStatus::kEnough;
  lost->pts = slot.pts;
  lost->best_effort_timestamp = slot.pts;
  if (slot.restarts) clock_.Restart();
  return Hold(queue, lost);
}

AVFrame* AvDecoder::TakeEmpty(FrameQueue& queue) {
  if (holding_ > 0) queue.SetHeld(held_.size());
  return queue.TakeEmpty();
}

AvDecoder::DecodeStatus AvDecoder::Hold(FrameQueue& queue, AVFrame* frame) {
  held_.push_back(frame);
  // The frames held back and the one decoded into leave one to go round.
  const size_t capacity = queue.Capacity();
  return Release(queue, std::min(holding_, capacity > 2 ? capacity - 2 : 0));
}

AvDecoder::DecodeStatus AvDecoder::Release(FrameQueue& queue, size_t kept) {
  while (held_.size() > kept) {
    AVFrame* const frame = held_.front();
    held_.pop_front();
    const DecodeStatus status = NumberAndQueue(queue, frame);
    if (status != DecodeStatus::kOk) return status;
  }
  return DecodeStatus::kOk;
}

AvDecoder::DecodeStatus AvDecoder::CountFailure(FrameQueue& queue, int64_t read) {
  for (const int64_t logged : errors_.Take()) ledger_.DecoderLogged(logged);
  return ledger_.Failed(read) ? HandLost(queue, FrameLedger::Slot{AV_NOPTS_VALUE, false}) : DecodeStatus::kOk;
}

bool AvDecoder::Unchecked(int64_t number) const {
  return number - point_.number < static_cast<int64_t>(point_.times.size());
}

AvDecoder::DecodeStatus AvDecoder::NumberAndQueue(FrameQueue& queue, AVFrame* frame) {
  const auto drop = [&] { queue.Recycle(frame); };
  const int64_t number = next_++;
  if (Unchecked(number) &&
      (IsLostFrame(*frame) || frame->best_effort_timestamp != point_.times[number - point_.number])) {
    drop();
    return DecodeStatus::kRestart;
  }
  const double time = countedTimestamps_ ? clock_.Counted(*frame, number) : clock_.Next(*frame);
  if (number < range_.first) {
    drop();
    return DecodeStatus::kOk;
  }
  queue.Push(frame, time);
  return number + 1 < range_.stop ? DecodeStatus::kOk : DecodeStatus::kEnough;
}

HRESULT AvDecoder::RewindToStart() {
  point_ = SeekPoint{};
  next_ = 0;
  countSlip_ = 0;
  jpegSlip_ = 0;
  ledger_ = FrameLedger(FrameStep(*input_->streams[index_]), rawMpegVideo_, !countedTimestamps_);
  order_ = PictureOrder::For(*input_->streams[index_]);
  lastCorrupt_ = false;
  clock_ = FrameClock(*input_->streams[index_]);
  const HRESULT hr = OpenCodec(*input_->streams[index_], &errors_, &codec_);
  // What the decoder before logged was of the pass before.
  errors_.Take();
  if (FAILED(hr)) return hr;
  return seek_.Rewind(packet_.get());
}

HRESULT AvDecoder::SeekToRange() {
  if (seeking_ != FrameSeeking::kKeyframe || range_.first <= 0) return S_FALSE;
  const HRESULT hr = seek_.Seek(range_.first, packet_.get(), &point_);
  next_ = point_.number;
  return hr;
}

void AvDecoder::Run(FrameQueue& queue, const FrameRange& range) {
  range_ = range;
  if (range_.stop <= range_.first) {
    queue.Finish(S_OK);
    return;
  }
  HRESULT hr = SeekToRange();
  while (SUCCEEDED(hr)) {
    const PassEnd end = DecodePass(queue, hr == S_OK);
    // What a pass that ended early held back goes no further.
    for (AVFrame* frame : held_) queue.Recycle(frame);
    held_.clear();
    if (end.status != DecodeStatus::kRestart) {
      queue.Finish(end.result);
      return;
    }
    hr = RewindToStart();
  }
  queue.Finish(hr);
}

AvDecoder::PassEnd AvDecoder::DecodePass(FrameQueue& queue, bool pending) {
  // What the decoder's statuses mean for the decode as a whole.
  const auto ended = [](DecodeStatus status) {
    const bool outOfMemory = status == DecodeStatus::kSendFailed || status == DecodeStatus::kDecodeFailed;
    return PassEnd{status, outOfMemory ? E_OUTOFMEMORY : S_OK};
  };
  // What the demuxer reports of damage; "File ended prematurely" at the end.
  const AvLogCapture log(input_);
  int reports = 0;
  bool reportedAtTheEnd = false;
  int read = 0;
  bool held = pending;
  // The places of packet_ and ahead_ among the packets read.
  int64_t heldAt = held ? Account(*packet_) : -1;
  int64_t aheadAt = -1;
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
      aheadAt = Account(*ahead_);
    }
    // The last packet: what its frame number says of pictures lost is
    // known now, before its frame comes out.
    if (read < 0 && held && order_ != nullptr) ledger_.ReferencesLost(heldAt + 1, order_->Ended().lost, false);
    if (held) {
      const DecodeStatus status = DecodePacket(queue, packet_.get(), heldAt);
      av_packet_unref(packet_.get());
      if (status != DecodeStatus::kOk) {
        av_packet_unref(ahead_.get());
        return ended(status);
      }
    }
    // The frames read before a read error are still delivered.
    if (read < 0) break;
    std::swap(packet_, ahead_);
    heldAt = aheadAt;
    held = true;
  }
  DecodeStatus status = DecodePacket(queue, nullptr, -1);
  if (status == DecodeStatus::kOk) {
    // A pass from a keyframe that ended before its frames were all there
    // was not the decode from the start.
    if (Unchecked(next_)) return PassEnd{DecodeStatus::kRestart, S_OK};
    std::vector<FrameLedger::Slot> lost;
    ledger_.Ended(&lost);
    for (const FrameLedger::Slot& slot : lost) {
      status = HandLost(queue, slot);
      if (status != DecodeStatus::kOk) break;
    }
    if (status == DecodeStatus::kOk) status = Release(queue, 0);
  }
  if (status != DecodeStatus::kOk && status != DecodeStatus::kEnough) return ended(status);
  // Whether every frame went through: not when the range was complete first.
  const bool through = status == DecodeStatus::kOk;
  if (read == AVERROR_EOF) return {status, through ? Ending(reportedAtTheEnd ? log.LastError() : std::string()) : S_OK};
  return {status, FailWithAVError(read, input_->url, log.LastError())};
}

int64_t AvDecoder::Account(AVPacket& packet) {
  lastCorrupt_ = (packet.flags & AV_PKT_FLAG_CORRUPT) != 0;
  // After damage, the AVI demuxer numbers the chunks it finds again by
  // their count: the index, which lists each chunk by its header (8 bytes
  // before the packet's data), says which frame a chunk is.
  if (numberedByIndex_ && packet.pos >= 8) {
    const int64_t indexed = KeyframeSeek::IndexedTimestamp(*input_->streams[index_], packet.pos - 8);
    if (indexed != AV_NOPTS_VALUE && indexed != packet.pts) {
      // Where the count slips, chunks were skipped; a chunk without a time
      // of its own takes the index's and says nothing of the count.
      if (packet.pts != AV_NOPTS_VALUE) {
        if (indexed - packet.pts != countSlip_) ledger_.Damaged();
        countSlip_ = indexed - packet.pts;
      }
      packet.pts = indexed;
      packet.dts = indexed;
    }
  }
  // A stream without timestamps, or whose timestamps only count its
  // packets: where its pictures are shown. The frames
  // that the decoder may reorder are held back, for a gap in the order
  // counts found after them to mark them.
  const bool ordered =
      order_ != nullptr && (countedTimestamps_ || (packet.pts == AV_NOPTS_VALUE && packet.dts == AV_NOPTS_VALUE));
  const int64_t order = ordered ? order_->Of(packet) : AV_NOPTS_VALUE;
  if (order != AV_NOPTS_VALUE) holding_ = std::clamp<size_t>(codec_->has_b_frames, holding_, kMostHeld);
  if (!jpegCounted_) {
    const int64_t read = ledger_.Read(packet, order);
    // A picture whose header is lost gives no frame, or is decoded into
    // the frame of the picture before it: frames decoded from then on may
    // predict from what it should have been.
    if (ordered && !order_->Whole()) ledger_.DecoderLogged(read);
    if (ordered) ledger_.ReferencesLost(read, order_->Numbered().lost, order_->Numbered().restarts);
    return read;
  }
  // Raw Motion JPEG, numbered by libavformat's count of packets: the
  // pictures that ride in a packet with another one (their start damaged)
  // were lost, and the count falls behind by as many.
  if (packet.pts != AV_NOPTS_VALUE) packet.pts += jpegSlip_;
  if (packet.dts != AV_NOPTS_VALUE) packet.dts += jpegSlip_;
  const int64_t read = ledger_.Read(packet, order);
  const int pictures = JpegPictures(packet.data, static_cast<size_t>(packet.size));
  if (pictures > 1) {
    ledger_.Damaged();
    jpegSlip_ +=
        (pictures - 1) * (packet.duration > 0 ? packet.duration : std::llround(FrameStep(*input_->streams[index_])));
  }
  return read;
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
