// How a stream becomes numbered frames, and where to look for which fault:
//
//   Decode         the range's start (SeekToRange), then passes until one
//                  does not ask to start again (RewindToStart)
//   DecodePass     reads packets (ReadAhead), one ahead of the decoder, and
//                  at the end drains the decoder (Drain); a read error or
//                  early end is here
//   SkipsAhead     where a sparse run's next slot is far: a seek by the
//                  index (SkipAhead), or packets read and not decoded
//                  (PassOver), then decoded after all (ReadAhead's replay)
//                  or from the keyframe they show (SkipAhead)
//   Account        a packet read: the container's timestamp repairs, the
//                  picture's order, the ledger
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
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/error_info.h"
#include "media/media_types.h"
#include "platform/decode/rate_slots.h"
#include "platform/decode/transport_stream_tail.h"
#include "platform/ffmpeg/av_error.h"
#include "platform/ffmpeg/av_log_capture.h"
#include "platform/ffmpeg/lost_frame.h"
#include "platform/ffmpeg/packet_place.h"
#include "platform/parsers/hevc_picture_hash.h"
#include "platform/parsers/vpx_shown.h"

namespace platform {
namespace {

constexpr int kMostDecoderThreads = 12;
// The most frames held back while a stream without timestamps is placed by
// its pictures' order counts (H.264 reorders at most 16).
constexpr size_t kMostHeld = 16;
// The least time to the next slot for which a thinned decode looks for a
// keyframe to seek to: shorter gaps hold no keyframe worth a seek.
constexpr double kLeastSkip = 0.5;
// The times of the last packets read that a pass keeps, to see that each
// packet out of the decoder gave one frame: more than the frames a decoder
// holds back (12 threads, 16 reordered).
constexpr size_t kRecentTimes = 64;
// The most bytes of packets read while passing over frames: past them, the
// packets are decoded as read.
constexpr size_t kMostPassedBytes = size_t{64} << 20;

// A buffer from the library's pool, cleared as a fresh one is: where the
// decoder leaves a damaged picture undecoded, it shows the same every time
// Kadro decodes it, not the frame decoded into the buffer before.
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
  // The checks a stream carries of its own pictures, which the library
  // runs only when asked: HEVC's decoded-picture MD5 (an encoder's
  // --hash 1), whose mismatch the decoder logs as an error against the
  // picture's packet though it decoded without a word, and PNG's chunk
  // CRCs. A picture predicted from a damaged one fails its own hash too.
  context->err_recognition |= AV_EF_CRCCHECK;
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

// A container that keeps each packet's bytes whole, one after another
// (Matroska, WebM): damage that its demuxer finds as it reads on from a
// packet of the stream may begin in that packet's last bytes, which its
// decoder may take without a word (VP9, AV1).
bool PacketsInARow(const AVFormatContext& input) {
  return std::string_view(input.iformat->name).starts_with("matroska");
}

// Whether each packet of the codec gives a frame that the decoder hands
// on, as a frame's number counted from its packet's place needs it (where
// the pictures are frames, not fields, which the pass's frames so far
// show): not VP8's alt-ref frames and VP9's hidden frames, decoded only as
// references, that a packet may hold alone.
bool GivesAFrame(AVCodecID codec, const AVPacket& packet) {
  const auto size = static_cast<size_t>(std::max(packet.size, 0));
  switch (codec) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_AV1:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO: return true;
    case AV_CODEC_ID_VP8: return Vp8Shows(packet.data, size);
    case AV_CODEC_ID_VP9: return Vp9Shows(packet.data, size);
    default: return false;
  }
}

// Whether an HEVC packet carries its picture's MD5.
bool HoldsPictureMd5(const AVStream& stream, const AVPacket& packet) {
  const AVCodecParameters& parameters = *stream.codecpar;
  if (parameters.codec_id != AV_CODEC_ID_HEVC || packet.size <= 0) return false;
  const int lengthSize =
      UnitLengthSize(parameters.extradata, static_cast<size_t>(std::max(parameters.extradata_size, 0)));
  return CarriesPictureMd5(packet.data, static_cast<size_t>(packet.size), lengthSize);
}

// One frame at the stream's rate, in its time base; 0 when it has none.
double FrameStep(const AVStream& stream) {
  const AVRational rate = StreamFrameRate(stream);
  return rate.num > 0 ? av_q2d(av_div_q(av_inv_q(rate), stream.time_base)) : 0.0;
}

// What tells the pictures of the stream's codec that no other predicts
// from; null for a codec it doesn't read.
std::unique_ptr<UnreferencedPictures> UnreferencedPicturesOf(const AVStream& stream) {
  const AVCodecParameters& parameters = *stream.codecpar;
  UnreferencedPictures::Codec codec;
  switch (parameters.codec_id) {
    case AV_CODEC_ID_H264: codec = UnreferencedPictures::Codec::kH264; break;
    case AV_CODEC_ID_HEVC: codec = UnreferencedPictures::Codec::kHevc; break;
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO: codec = UnreferencedPictures::Codec::kMpegVideo; break;
    default: return nullptr;
  }
  return std::make_unique<UnreferencedPictures>(codec, parameters.extradata,
                                                static_cast<size_t>(std::max(parameters.extradata_size, 0)));
}

// A Matroska file's clusters; null for other files.
std::unique_ptr<MatroskaClusters> ClustersOf(const AVFormatContext& input, int index) {
  if (!std::string_view(input.iformat->name).starts_with("matroska")) return nullptr;
  return MatroskaClusters::Open(input.url, input.streams[index]);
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

AvDecoder::Pass::Pass(AVFormatContext& input, int index)
    : clock(*input.streams[index]),
      timestamps(input, index, FrameStep(*input.streams[index])),
      ledger(FrameStep(*input.streams[index]), RawMpegVideo(input), !CountedTimestamps(input)),
      order(PictureOrder::For(*input.streams[index])) {}

AvDecoder::AvDecoder(AVFormatContext* input, int index, FrameSeeking seeking, PacketPtr packet, PacketPtr ahead)
    : input_(input),
      index_(index),
      seeking_(seeking),
      countedTimestamps_(CountedTimestamps(*input)),
      indexed_(KeyframeSeek::IndexedFrames(*input->streams[index]) >= 0),
      cutInsidePacket_(TransportStreamCut(*input, index)),
      packetsInARow_(PacketsInARow(*input)),
      clusters_(ClustersOf(*input, index)),
      unreferenced_(UnreferencedPicturesOf(*input->streams[index])),
      packet_(std::move(packet)),
      ahead_(std::move(ahead)),
      seek_(input, index),
      pass_(*input, index) {}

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
    if (sent == AVERROR(ENOMEM) || errors_.OutOfMemory()) return DecodeStatus::kOutOfMemory;
    // A leading frame's packet, which can't be decoded whole, has no place.
    const bool leading = packet != nullptr && read == kUnknown;
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF && !leading) {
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
        return DecodeStatus::kOutOfMemory;
      }
      if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) break;
      received = received || error >= 0;
      // A frame that failed to decode is skipped; the next may be whole.
      if (error < 0 && leading) continue;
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
  Watch(*spare_);
  if (pass_.leftOut && spare_->pts == AV_NOPTS_VALUE) {
    av_frame_unref(spare_);
    return DecodeStatus::kDecodeAll;
  }
  for (const int64_t read : errors_.Take()) pass_.ledger.DecoderLogged(read);
  if (Leads(spare_->pts)) {
    av_frame_unref(spare_);
    return DecodeStatus::kOk;
  }
  // A picture that the decoder didn't check against its MD5 was not
  // decoded whole (a slice it gave up on), though it said nothing.
  const int64_t place = PacketPlace(*spare_);
  if (pass_.hashed && place >= 0 && !errors_.TakeChecked(place)) pass_.ledger.DecoderLogged(place);
  std::vector<FrameLedger::Slot> lost;
  const FrameLedger::Arrival arrival = pass_.ledger.Received(*spare_, &lost);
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
  if (arrival.restarts) pass_.clock.Restart();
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
  if (slot.passed) lost->flags |= AV_FRAME_FLAG_DISCARD;
  if (slot.restarts) pass_.clock.Restart();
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
  for (const int64_t logged : errors_.Take()) pass_.ledger.DecoderLogged(logged);
  return pass_.ledger.RecordFailure(read) ? HandLost(queue, FrameLedger::Slot{kUnknown, false}) : DecodeStatus::kOk;
}

bool AvDecoder::Unchecked(int64_t number) const {
  return number - pass_.point.number < static_cast<int64_t>(pass_.point.times.size());
}

AvDecoder::DecodeStatus AvDecoder::NumberAndQueue(FrameQueue& queue, AVFrame* frame) {
  const auto drop = [&] { queue.Recycle(frame); };
  const int64_t number = pass_.keyframes ? KeyframeNumber(*frame) : pass_.next++;
  if (number < 0) {
    drop();
    return DecodeStatus::kOk;
  }
  // A keyframe-only decode numbers its frames from their packets, not as
  // they come: what the seek's window lists is not checked.
  if (!pass_.keyframes && Unchecked(number) &&
      ((IsLostFrame(*frame) && !IsPassedFrame(*frame)) ||
       frame->best_effort_timestamp != pass_.point.times[number - pass_.point.number])) {
    drop();
    return DecodeStatus::kRestart;
  }
  const double time = countedTimestamps_ ? pass_.clock.Counted(*frame, number) : pass_.clock.Next(*frame);
  if (number < range_.first) {
    drop();
    return DecodeStatus::kOk;
  }
  if (number >= range_.stop) {
    drop();
    return DecodeStatus::kEnough;
  }
  if (IsPassedFrame(*frame)) {
    drop();
    return number + 1 >= range_.stop ? DecodeStatus::kEnough : DecodeStatus::kOk;
  }
  if (pass_.firstQueued == kUnknown) pass_.firstQueued = frame->best_effort_timestamp;
  const int64_t pts = IsLostFrame(*frame) ? AV_NOPTS_VALUE : frame->best_effort_timestamp;
  queue.Push(frame, time, number);
  if (number + 1 >= range_.stop) return DecodeStatus::kEnough;
  return SkipsAhead(number, time, pts) ? DecodeStatus::kSkip : DecodeStatus::kOk;
}

bool AvDecoder::SkipsAhead(int64_t number, double time, int64_t pts) {
  if (keepRate_ <= 0.0 || seeking_ != FrameSeeking::kKeyframe || keyframesOnly_ || countedTimestamps_ || holding_ > 0 ||
      pts == AV_NOPTS_VALUE || !std::isfinite(time)) {
    return false;
  }
  // The next slot's first frame is at `start` or after it.
  const RateSlots slots(keepRate_);
  const double slot = slots.SlotOf(time);
  const double start = slots.NextStart(time);
  const double ahead = start - time;
  if (!(ahead >= kLeastSkip)) return false;
  // Short of it by more than a rate stated in 100 ns units can be off.
  const double before = ahead - (1e-6 * std::fabs(start) + 1e-6);
  const AVStream& stream = *input_->streams[index_];
  const double ticks = std::floor(before / av_q2d(stream.time_base));
  if (!(ticks < 1e15)) return false;
  skipLimit_ = pts + static_cast<int64_t>(ticks);
  if (!indexed_) {
    // Read once for each slot; a file that can't be read again can't
    // start again either.
    skipSlot_ = static_cast<int64_t>(slot);
    passing_ = skipSlot_ > passedSlot_ && replay_.empty() && input_->pb != nullptr &&
               (input_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0 && FramesArePackets(number, pts);
    return false;
  }
  skipTo_ = KeyframeSeek::IndexedKeyframeBefore(*input_->streams[index_], skipLimit_, pass_.lastDts);
  return skipTo_ > number + 1;
}

bool AvDecoder::FramesArePackets(int64_t number, int64_t pts) const {
  if (!pass_.ledger.Timed() || pass_.ledger.DamageSeen() || !pass_.framesArePackets) return false;
  // The frames still in the decoder are those read that are shown later.
  const int64_t inDecoder = pass_.shownFrames - (number + 1 - pass_.point.number);
  if (inDecoder < 0 || inDecoder >= static_cast<int64_t>(kRecentTimes)) return false;
  const auto later =
      std::count_if(pass_.recentTimes.begin(), pass_.recentTimes.end(), [pts](int64_t time) { return time > pts; });
  return later == inDecoder;
}

bool AvDecoder::PassOver(const AvLogCapture& log, DemuxerReports* reports) {
  passing_ = false;
  passedSlot_ = skipSlot_;
  // The packet read next is decoded after `frames` frames, the latest
  // shown at `shownMost`.
  int64_t frames = pass_.point.number - pass_.point.leading + pass_.frames;
  int64_t shownMost = std::max(pass_.shownMost, pass_.point.shownBefore);
  // Decoding times go on, and none comes after its presentation time: a
  // packet decoded after the limit is shown after it, and so are all after
  // it. (The first packets of a stream may have none.)
  int64_t lastDts = pass_.lastDts == INT64_MAX ? INT64_MIN : pass_.lastDts;
  size_t bytes = 0;
  // The keyframes that every frame before shows by the limit, and before
  // them: places in replay_, and where they would start.
  std::vector<std::pair<size_t, SeekPoint>> keyframes;
  for (;;) {
    Passed passed;
    PacketPtr packet(av_packet_alloc());
    if (packet == nullptr) return false;
    const int64_t from = input_->pb != nullptr ? avio_tell(input_->pb) : -1;
    const int read = av_read_frame(input_, packet.get());
    if (log.Errors() != reports->seen) {
      reports->seen = log.Errors();
      passed.damage = true;
    }
    if (read < 0) {
      if (ReadsOn(read, from)) {
        passed.damage = true;
      } else {
        passed.result = read;
      }
      replay_.push_back(std::move(passed));
      return false;
    }
    if (packet->stream_index != index_) {
      if (!passed.damage) continue;
      replay_.push_back(std::move(passed));
      return false;
    }
    const AVPacket& got = *packet;
    const int64_t pts = got.pts;
    const int64_t dts = got.dts;
    const bool whole = !passed.damage && (got.flags & AV_PKT_FLAG_CORRUPT) == 0 && !InDamagedCluster(got) &&
                       GivesAFrame(input_->streams[index_]->codecpar->codec_id, got);
    bytes += static_cast<size_t>(std::max(got.size, 0));
    if (whole && pts != AV_NOPTS_VALUE && dts != AV_NOPTS_VALUE && (got.flags & AV_PKT_FLAG_DISCARD) == 0) {
      if ((got.flags & AV_PKT_FLAG_KEY) != 0 && got.pos >= 0 && pts > shownMost && shownMost <= skipLimit_) {
        SeekPoint point;
        point.keyframe = {got.pos, pts, dts, std::min(pts, dts)};
        point.number = frames;
        point.shownBefore = shownMost;
        keyframes.emplace_back(replay_.size(), std::move(point));
      }
      shownMost = std::max(shownMost, pts);
      ++frames;
    }
    passed.packet = std::move(packet);
    replay_.push_back(std::move(passed));
    if (!whole || pts == AV_NOPTS_VALUE || dts == AV_NOPTS_VALUE || dts <= lastDts || dts > pts ||
        bytes > kMostPassedBytes) {
      return false;
    }
    lastDts = dts;
    // No frame read from here on is shown by the limit, nor before the
    // last keyframe found.
    if (dts > skipLimit_ && (keyframes.empty() || dts >= keyframes.back().second.keyframe.pts)) break;
  }
  // The last keyframe whose leading frames (decoded after it, shown before
  // it) are shown by the limit too.
  size_t chosen = SIZE_MAX;
  SeekPoint point;
  for (auto it = keyframes.rbegin(); it != keyframes.rend() && chosen == SIZE_MAX; ++it) {
    point = std::move(it->second);
    bool exact = true;
    for (size_t i = it->first + 1; i < replay_.size() && exact; ++i) {
      const AVPacket& packet = *replay_[i].packet;
      if ((packet.flags & AV_PKT_FLAG_DISCARD) != 0 || packet.pts > point.keyframe.pts) continue;
      exact = packet.pts < point.keyframe.pts;
      ++point.leading;
      point.shownBefore = std::max(point.shownBefore, packet.pts);
    }
    if (exact && point.shownBefore <= skipLimit_) chosen = it->first;
  }
  if (chosen == SIZE_MAX) return false;
  point.number += point.leading;
  // assign: GCC 14 takes an initializer list's copy here for a read out of
  // bounds (-Warray-bounds).
  point.times.assign(1, point.keyframe.pts);
  passed_ = std::move(point);
  replay_.erase(replay_.begin(), replay_.begin() + static_cast<std::ptrdiff_t>(chosen));
  return true;
}

HRESULT AvDecoder::SkipAhead(bool everyFrame) {
  const int64_t next = pass_.next;
  const int64_t readTo = pass_.lastDts;
  // A seek empties the decoder, as starting a new one would.
  pass_ = Pass(*input_, index_);
  avcodec_flush_buffers(codec_.get());
  errors_.Forget();
  if (!indexed_ && !everyFrame) {
    // On from the keyframe read, the first packet of replay_.
    range_.first = std::max(range_.first, passed_.number);
    pass_.point = std::move(passed_);
    pass_.next = pass_.point.number;
    return S_FALSE;
  }
  SeekPoint point;
  // The index gives decoding times only: a keyframe that a frame shown
  // past the limit comes before gives way to the one before it.
  for (int tries = 0; tries < 2 && skipTo_ > next; ++tries) {
    if (seek_.SeekAhead(skipTo_, false, packet_.get(), &point) != S_OK) break;
    if (point.shownBefore <= skipLimit_) {
      range_.first = std::max(range_.first, point.number);
      pass_.point = std::move(point);
      pass_.next = pass_.point.number;
      return S_OK;
    }
    av_packet_unref(packet_.get());
    skipTo_ = KeyframeSeek::IndexedKeyframeBefore(*input_->streams[index_], point.keyframe.dts - 1, readTo);
  }
  // Back to the first frame not queued yet, decoding every frame on; the
  // packets read ahead are read again.
  av_packet_unref(packet_.get());
  replay_.clear();
  keepRate_ = 0.0;
  range_.first = std::max(range_.first, next);
  if (seek_.SeekAhead(next, true, packet_.get(), &point) != S_OK) {
    av_packet_unref(packet_.get());
    point = SeekPoint{};
    const HRESULT hr = seek_.Rewind(packet_.get());
    if (FAILED(hr)) return hr;
  }
  pass_.point = std::move(point);
  pass_.next = pass_.point.number;
  return S_OK;
}

HRESULT AvDecoder::Renew() {
  pass_ = Pass(*input_, index_);
  const HRESULT hr = OpenCodec(*input_->streams[index_], &errors_, &codec_);
  // What the decoder before logged was of the pass before.
  errors_.Forget();
  return hr;
}

HRESULT AvDecoder::RewindToStart() {
  replay_.clear();
  const HRESULT hr = Renew();
  if (FAILED(hr)) return hr;
  return seek_.Rewind(packet_.get());
}

HRESULT AvDecoder::SeekToRange() {
  if (seeking_ != FrameSeeking::kKeyframe || range_.first <= 0) return S_FALSE;
  const HRESULT hr = seek_.Seek(range_.first, packet_.get(), &pass_.point);
  pass_.next = pass_.point.number;
  return hr;
}

void AvDecoder::Decode(FrameQueue& queue, const FrameRange& range) {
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
    if (end.status == DecodeStatus::kDecodeAll) skipTo_ = -1;
    if (end.status == DecodeStatus::kSkip || end.status == DecodeStatus::kDecodeAll) {
      hr = SkipAhead(end.status == DecodeStatus::kDecodeAll);
      continue;
    }
    if (end.status != DecodeStatus::kRestart) {
      queue.Finish(end.result);
      return;
    }
    // The keyframes queued so far stay; every frame after them is decoded.
    if (pass_.keyframes) range_.first = std::max(range_.first, pass_.next);
    // From the start, every frame is decoded.
    keepRate_ = 0.0;
    hr = RewindToStart();
  }
  queue.Finish(hr);
}

AvDecoder::PassEnd AvDecoder::Stopped(DecodeStatus status) {
  return PassEnd{status, status == DecodeStatus::kOutOfMemory ? E_OUTOFMEMORY : S_OK};
}

AvDecoder::PassEnd AvDecoder::DecodePass(FrameQueue& queue, bool pending) {
  const AvLogCapture log(input_);
  errors_.StartedPastTheFirst(pass_.point.keyframe.pos >= 0);
  DemuxerReports reports;
  int read = 0;
  bool held = pending;
  // The place of packet_ among the packets read.
  if (held && PassedOver(*packet_)) {
    av_packet_unref(packet_.get());
    held = false;
  }
  bool leftOut = false;
  int64_t heldAt = held ? Account(*packet_, &leftOut) : kUnknown;
  passing_ = false;
  if (leftOut) {
    av_packet_unref(packet_.get());
    held = false;
  }
  for (;;) {
    // The packet held is decoded before the keyframe passed to, and no
    // frame of it is wanted.
    if (passing_ && PassOver(log, &reports)) {
      av_packet_unref(packet_.get());
      return {DecodeStatus::kSkip, S_OK};
    }
    // The demuxer reads one packet ahead of the decoder, so that what it
    // reports as it reads on (damage, a premature end) is known before the
    // frames of the packet before come out.
    read = ReadAhead(log, &reports);
    if (pass_.keyframes && keyframesUntold_) {
      av_packet_unref(packet_.get());
      av_packet_unref(ahead_.get());
      return {DecodeStatus::kRestart, S_OK};
    }
    if (read >= 0 && pass_.leftOut && ahead_->pts == AV_NOPTS_VALUE) {
      av_packet_unref(packet_.get());
      av_packet_unref(ahead_.get());
      return {DecodeStatus::kDecodeAll, S_OK};
    }
    const int64_t aheadAt = read >= 0 ? Account(*ahead_, &leftOut) : kUnknown;
    // The last packet: what its frame number says of pictures lost is
    // known now, before its frame comes out.
    if (read < 0 && held && pass_.order != nullptr) {
      pass_.ledger.ReferencesLost(heldAt + 1, pass_.order->Ended().lost, false);
    }
    // The last packet of a file cut inside it lacks what the cut took (the
    // packets before it, which a parser may give after the demuxer met the
    // end, are whole).
    if (read == AVERROR_EOF && held && cutInsidePacket_) {
      pass_.ledger.DecoderLogged(heldAt);
      pass_.lastCorrupt = true;
    }
    if (held) {
      const DecodeStatus status = DecodePacket(queue, packet_.get(), heldAt);
      av_packet_unref(packet_.get());
      if (status != DecodeStatus::kOk) {
        av_packet_unref(ahead_.get());
        return Stopped(status);
      }
    }
    // The frames read before a read error are still delivered.
    if (read < 0) break;
    if (leftOut) {
      av_packet_unref(ahead_.get());
      held = false;
      continue;
    }
    std::swap(packet_, ahead_);
    heldAt = aheadAt;
    held = true;
  }
  const DecodeStatus status = Drain(queue);
  if (status != DecodeStatus::kOk && status != DecodeStatus::kEnough) return Stopped(status);
  // Whether every frame went through: not when the range was complete first.
  const bool through = status == DecodeStatus::kOk;
  if (read == AVERROR_EOF) return {status, through ? Ending(reports.atTheEnd ? log.LastError() : std::string()) : S_OK};
  return {status, FailWithAVError(read, input_->url, log.LastError())};
}

int AvDecoder::ReadAhead(const AvLogCapture& log, DemuxerReports* reports) {
  // What was read while passing over frames comes first, as it was read.
  while (!replay_.empty()) {
    Passed passed = std::move(replay_.front());
    replay_.pop_front();
    if (passed.damage) {
      reports->atTheEnd = true;
      pass_.ledger.RecordDemuxerDamage();
    }
    if (passed.packet != nullptr) {
      av_packet_move_ref(ahead_.get(), passed.packet.get());
      reports->atTheEnd = false;
      pass_.lastReadOurs = false;
      return 0;
    }
    if (passed.result == AVERROR(EAGAIN)) return AVERROR_INVALIDDATA;
    if (passed.result < 0) return passed.result;
  }
  for (;;) {
    const int64_t from = input_->pb != nullptr ? avio_tell(input_->pb) : -1;
    const int read = av_read_frame(input_, ahead_.get());
    const bool followsOurs = std::exchange(pass_.lastReadOurs, false);
    if (log.Errors() != reports->seen) {
      reports->seen = log.Errors();
      reports->atTheEnd = true;
      // Not at the file's end: a file cut short ends after the last whole
      // packet the demuxer gives.
      const bool reachesOurs = packetsInARow_ && followsOurs && input_->pb != nullptr && !avio_feof(input_->pb);
      pass_.ledger.RecordDemuxerDamage(reachesOurs);
    }
    if (read < 0 && ReadsOn(read, from)) {
      pass_.ledger.RecordDemuxerDamage();
      continue;
    }
    // A demuxer that lost its way at the end tells EAGAIN: damage, not a
    // thread that could not start.
    if (read == AVERROR(EAGAIN)) return AVERROR_INVALIDDATA;
    if (read < 0) return read;
    if (ahead_->stream_index == index_) {
      reports->atTheEnd = false;
      if (!PassedOver(*ahead_)) {
        pass_.lastReadOurs = true;
        return read;
      }
    }
    av_packet_unref(ahead_.get());
  }
}

bool AvDecoder::ReadsOn(int error, int64_t from) const {
  // A demuxer that lost its way in damage (MPEG-TS's search for its next
  // sync byte gives up after a while) finds it again from where it
  // stopped, as long as it moves on through the file; the frames after
  // the damage keep their times.
  AVIOContext* pb = input_->pb;
  return (error == AVERROR(EAGAIN) || error == AVERROR_INVALIDDATA) && pb != nullptr && !avio_feof(pb) &&
         avio_tell(pb) > from;
}

AvDecoder::DecodeStatus AvDecoder::Drain(FrameQueue& queue) {
  DecodeStatus status = DecodePacket(queue, nullptr, kUnknown);
  if (status != DecodeStatus::kOk) return status;
  // A pass from a keyframe that ended before its frames were all there
  // was not the decode from the start.
  if (!pass_.keyframes && Unchecked(pass_.next)) return DecodeStatus::kRestart;
  std::vector<FrameLedger::Slot> lost;
  pass_.ledger.Ended(&lost);
  for (const FrameLedger::Slot& slot : lost) {
    status = HandLost(queue, slot);
    if (status != DecodeStatus::kOk) return status;
  }
  status = Release(queue, 0);
  // Every frame read counts, decoded or not, against what the index lists.
  if (pass_.keyframes) pass_.next = std::max(pass_.next, pass_.keyframes->Frames());
  return status;
}

bool AvDecoder::PassedOver(const AVPacket& packet) {
  if (!keyframesOnly_ || keyframesUntold_) return false;
  if (!pass_.firstRead) {
    pass_.firstRead = true;
    if (pass_.point.keyframe.pos < 0) seek_.RememberStart(packet);
    if (!KeyframeNumbers::Tells(*input_, packet)) {
      keyframesUntold_ = true;
      return false;
    }
    pass_.keyframes.emplace(pass_.point.number - pass_.point.leading);
  }
  if (!KeyframeNumbers::Places(packet)) {
    // DecodePass starts again, decoding every frame.
    keyframesUntold_ = true;
    return false;
  }
  return !pass_.keyframes->Read(packet);
}

int64_t AvDecoder::KeyframeNumber(const AVFrame& frame) {
  const int64_t pts = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) return IsLostFrame(frame) ? -1 : pass_.next++;
  if (IsLostFrame(frame) && !pass_.keyframes->IsKeyframe(pts)) return -1;
  const int64_t number = pass_.keyframes->NumberOf(pts);
  pass_.next = number + 1;
  return number;
}

int64_t AvDecoder::Account(AVPacket& packet, bool* leftOut) {
  *leftOut = false;
  // A pass from no keyframe starts at the stream's first packet, which a
  // skip ahead finds the index from.
  if (!pass_.started && pass_.point.keyframe.pos < 0 && keepRate_ > 0.0) seek_.RememberStart(packet);
  if (!pass_.started) pass_.hashed = HoldsPictureMd5(*input_->streams[index_], packet);
  pass_.started = true;
  pass_.lastDts = packet.dts == AV_NOPTS_VALUE ? INT64_MAX : std::max(pass_.lastDts, packet.dts);
  pass_.lastCorrupt = (packet.flags & AV_PKT_FLAG_CORRUPT) != 0;
  const ContainerTimestamps::Repair repair = pass_.timestamps.Mend(packet);
  if (repair.skipped) pass_.ledger.RecordDemuxerDamage();
  if ((packet.flags & AV_PKT_FLAG_DISCARD) == 0) {
    if (!GivesAFrame(input_->streams[index_]->codecpar->codec_id, packet)) pass_.framesArePackets = false;
    ++pass_.frames;
    pass_.shownMost = std::max(pass_.shownMost, packet.pts == AV_NOPTS_VALUE ? INT64_MAX : packet.pts);
    // Its frame is never handed on, nor looked for.
    if (Leads(packet.pts)) return kUnknown;
    ++pass_.shownFrames;
    pass_.recentTimes.push_back(packet.pts);
    if (pass_.recentTimes.size() > kRecentTimes) pass_.recentTimes.pop_front();
  }
  *leftOut = LeavesOut(packet);
  const bool ordered = Ordered(packet);
  const int64_t read = pass_.ledger.Read(packet, ordered ? OrderOf(packet) : kUnknown, *leftOut);
  if (ordered) TellPictureHeader(read);
  // A cluster whose CRC-32 fails: its packets are told as the decoder's
  // damage, which the frames decoded after them predict from.
  if (repair.damaged || InDamagedCluster(packet)) pass_.ledger.DecoderLogged(read);
  if (repair.joined) pass_.ledger.RecordDemuxerDamage();
  return read;
}

bool AvDecoder::InDamagedCluster(const AVPacket& packet) {
  return clusters_ != nullptr && clusters_->Damaged(packet.pos);
}

bool AvDecoder::Leads(int64_t pts) const {
  return pass_.point.keyframe.pos >= 0 && pts != AV_NOPTS_VALUE && pass_.point.keyframe.pts != AV_NOPTS_VALUE &&
         pts < pass_.point.keyframe.pts;
}

bool AvDecoder::LeavesOut(const AVPacket& packet) {
  if (unreferenced_ == nullptr || keepRate_ <= 0.0 || seeking_ != FrameSeeking::kKeyframe || keyframesOnly_ ||
      countedTimestamps_ || cutInsidePacket_) {
    return false;
  }
  const bool placed = pass_.regular && holding_ == 0 && packet.pts != AV_NOPTS_VALUE && pass_.ledger.Timed() &&
                      pass_.ledger.OneFrameAPacket() && packet.data != nullptr &&
                      (packet.flags & (AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD)) == 0 && !InDamagedCluster(packet);
  const bool unwanted = placed && SlotTakenBefore(packet.pts);
  // H.264's and HEVC's parameter sets may come in any packet.
  const bool unreferenced = (unwanted || unreferenced_->ReadsEveryPacket()) &&
                            unreferenced_->Read(packet.data, static_cast<size_t>(std::max(packet.size, 0)));
  if (unwanted && unreferenced) {
    pass_.leftOut = true;
    return true;
  }
  // An edit list's discarded packets give no frame.
  if (packet.pts != AV_NOPTS_VALUE && (packet.flags & AV_PKT_FLAG_DISCARD) == 0) pass_.given.insert(packet.pts);
  return false;
}

bool AvDecoder::SlotTakenBefore(int64_t pts) const {
  // Frames before the first queued may be before the range.
  if (pass_.firstQueued == kUnknown || pass_.given.contains(pts)) return false;
  const auto after = pass_.given.lower_bound(pts);
  if (after == pass_.given.begin()) return false;
  const int64_t before = *std::prev(after);
  if (before < pass_.firstQueued) return false;
  // No slot may start between the two frames, wherever the rate asked for
  // puts the slots.
  const RateSlots slots(keepRate_);
  const double from = pass_.clock.TimeOf(before);
  const double to = pass_.clock.TimeOf(pts);
  return slots.SlotOf(from - slots.Uncertainty(from)) == slots.SlotOf(to + slots.Uncertainty(to));
}

void AvDecoder::Watch(const AVFrame& frame) {
  if (frame.pts == AV_NOPTS_VALUE || frame.best_effort_timestamp != frame.pts || frame.pts <= pass_.lastOut) {
    pass_.regular = false;
    return;
  }
  pass_.lastOut = frame.pts;
  // Of the packets given up to this frame, only the last is still needed:
  // a packet read from now on is shown after this frame, or the frames
  // come out of order.
  const auto after = pass_.given.upper_bound(frame.pts);
  if (after != pass_.given.begin()) pass_.given.erase(pass_.given.begin(), std::prev(after));
}

bool AvDecoder::Ordered(const AVPacket& packet) const {
  return pass_.order != nullptr && (countedTimestamps_ || packet.pts == AV_NOPTS_VALUE || !pass_.ledger.Timed());
}

int64_t AvDecoder::OrderOf(const AVPacket& packet) {
  const int64_t order = pass_.order->Of(packet);
  // The frames that the decoder may reorder are held back, for a gap in
  // the order counts found after them to mark them.
  if (order != kUnknown) holding_ = std::clamp<size_t>(codec_->has_b_frames, holding_, kMostHeld);
  return order;
}

void AvDecoder::TellPictureHeader(int64_t read) {
  // A picture whose header is lost gives no frame, or is decoded into
  // the frame of the picture before it: frames decoded from then on may
  // predict from what it should have been.
  if (!pass_.order->Whole()) pass_.ledger.DecoderLogged(read);
  pass_.ledger.ReferencesLost(read, pass_.order->Numbered().lost, pass_.order->Numbered().restarts);
}

HRESULT AvDecoder::Ending(const std::string& reported) const {
  const std::string name = input_->url;
  AVStream& stream = *input_->streams[index_];
  const int64_t indexed = KeyframeSeek::IndexedFrames(stream);
  // Frames lost to damage on the way count among those there were.
  if (indexed > pass_.next) {
    const std::string counted = " (" + std::to_string(pass_.next) + " of " + std::to_string(indexed) + " frames)";
    const AVIndexEntry* last = avformat_index_get_entry(&stream, avformat_index_get_entries_count(&stream) - 1);
    const int64_t size = input_->pb == nullptr ? -1 : avio_size(input_->pb);
    const bool cut = last != nullptr && size >= 0 && last->pos + last->size > size;
    return host::FailWithDescription(
        VFW_E_FILE_TOO_SHORT,
        name + (cut ? ": the file ends before its index does" : ": the file holds fewer frames than its index lists") +
            counted);
  }
  if (!reported.empty()) return host::FailWithDescription(VFW_E_FILE_TOO_SHORT, name + ": " + reported);
  if (pass_.lastCorrupt)
    return host::FailWithDescription(VFW_E_FILE_TOO_SHORT, name + ": the file ends inside its last frame");
  return S_OK;
}

}  // namespace platform
