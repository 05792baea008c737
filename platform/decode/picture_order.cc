/*
 * Finds each packet's place in display order from the bitstream, by a route fixed when the object
 * is made: picture times for MPEG-4 Part 2, a private libavcodec parser for H.264 and HEVC, or
 * picture headers and a running group position for MPEG-1 and MPEG-2. Both MPEG routes leave the
 * parser null, so the picture times are tested first. Parser and group state carry over between
 * packets, so each packet must be given once, in decoding order.
 */
#include "platform/decode/picture_order.h"

#include <algorithm>

#include "platform/parsers/mpeg_video_packet.h"

namespace platform {

std::unique_ptr<PictureOrder> PictureOrder::For(const AVStream& stream) {
  const AVCodecID codec = stream.codecpar->codec_id;
  if (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO) {
    return std::unique_ptr<PictureOrder>(new PictureOrder(nullptr, nullptr));
  }
  if (codec == AV_CODEC_ID_MPEG4) {
    std::unique_ptr<PictureOrder> order(new PictureOrder(nullptr, nullptr));
    order->vopTimes_ = std::make_unique<VopTimes>();
    // The layer's header may come before the first packet only.
    const AVCodecParameters& parameters = *stream.codecpar;
    if (parameters.extradata != nullptr && parameters.extradata_size > 0) {
      order->vopTimes_->Read(parameters.extradata, static_cast<size_t>(parameters.extradata_size));
    }
    return order;
  }
  if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC) return nullptr;
  ParserPtr parser(av_parser_init(codec));
  CodecContextPtr context(avcodec_alloc_context3(nullptr));
  if (parser == nullptr || context == nullptr || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0) {
    return nullptr;
  }
  // Each packet is one picture already.
  parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  std::unique_ptr<PictureOrder> order(new PictureOrder(std::move(parser), std::move(context)));
  if (codec == AV_CODEC_ID_H264) {
    // An H.264 slice header's frame number has a bit length set by the sequence parameter set,
    // which some containers keep only in the extradata.
    order->frameNumbers_ = std::make_unique<H264FrameNumbers>();
    const AVCodecParameters& parameters = *stream.codecpar;
    if (parameters.extradata != nullptr && parameters.extradata_size > 0) {
      order->frameNumbers_->ReadParameterSets(parameters.extradata, static_cast<size_t>(parameters.extradata_size));
    }
  }
  return order;
}

PictureOrder::PictureOrder(ParserPtr parser, CodecContextPtr context)
    : parser_(std::move(parser)), context_(std::move(context)) {}

int64_t PictureOrder::Of(const AVPacket& packet) {
  if (vopTimes_ != nullptr) {
    // A negative size would turn into a huge size_t, hence the clamp to 0.
    const std::optional<int64_t> time = vopTimes_->Read(packet.data, static_cast<size_t>(std::max(packet.size, 0)));
    whole_ = vopTimes_->Whole();
    return time.value_or(AV_NOPTS_VALUE);
  }
  if (parser_ == nullptr) return OfMpegVideo(packet);
  if (frameNumbers_ != nullptr) {
    numbered_ = packet.data != nullptr ? frameNumbers_->Read(packet.data, static_cast<size_t>(std::max(packet.size, 0)))
                                       : H264FrameNumbers::Picture{-1, false};
  }
  uint8_t* out = nullptr;
  int size = 0;
  // What a parse leaves unset says nothing of this picture.
  parser_->output_picture_number = INT32_MIN;
  av_parser_parse2(parser_.get(), context_.get(), &out, &size, packet.data, packet.size, AV_NOPTS_VALUE, AV_NOPTS_VALUE,
                   packet.pos);
  return parser_->output_picture_number == INT32_MIN ? AV_NOPTS_VALUE : parser_->output_picture_number;
}

int64_t PictureOrder::OfMpegVideo(const AVPacket& packet) {
  const MpegVideoPacket read = ReadMpegVideo(packet.data, static_cast<size_t>(std::max(packet.size, 0)));
  whole_ = read.headers > 0 && read.restarts == 0;
  // Every picture of a group comes before the next group's header; the
  // group took as many places as it had pictures, or as its highest
  // temporal reference shows, if a picture was lost whole.
  if (read.group && groupPictures_ > 0) {
    // With references 0, 1 and 3 read, the next group starts 4 places on (3 + 1), not 3; with 0,
    // an unreadable one, 1 and 2, the count of 4 decides.
    groupStart_ += std::max(groupTop_ + 1, groupPictures_);
    groupTop_ = -1;
    groupPictures_ = 0;
  }
  // Counted before the return below, so that a picture without a readable reference still moves
  // the next group's start.
  groupPictures_ += 1 + read.restarts;
  if (read.reference < 0) return AV_NOPTS_VALUE;
  groupTop_ = std::max(groupTop_, read.reference);
  // Not rising from packet to packet: in a group starting at 4, references 2, 0, 1 give 6, 4, 5.
  return groupStart_ + read.reference;
}

}  // namespace platform
