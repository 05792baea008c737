#include "platform/decode/picture_order.h"

#include <algorithm>

#include "platform/parsers/start_code.h"

namespace platform {
namespace {

// What the start codes of an MPEG video packet say.
struct MpegVideoPacket {
  bool group = false;      // a group of pictures starts in it
  int64_t reference = -1;  // the first picture header's temporal reference
  int headers = 0;
  // Slices that start again above the one before, without a picture
  // header between: a picture whose header was lost.
  int restarts = 0;
};

constexpr uint8_t kPictureStart = 0x00;
constexpr uint8_t kLastSliceStart = 0xaf;
constexpr uint8_t kGroupStart = 0xb8;

MpegVideoPacket ReadMpegVideo(const uint8_t* data, size_t size) {
  MpegVideoPacket read;
  // The vertical position of the last slice, 0 before the first.
  uint8_t row = 0;
  for (size_t i = FindStartCode(data, size, 0); i < size; i = FindStartCode(data, size, i + 4)) {
    const uint8_t code = data[i + 3];
    if (code == kPictureStart) {
      // A field picture's second field starts at the top again, after a
      // header of its own.
      if (read.headers++ == 0 && i + 5 < size) read.reference = (data[i + 4] << 2) | (data[i + 5] >> 6);
      row = 0;
    } else if (code <= kLastSliceStart) {
      if (code < row) ++read.restarts;
      row = code;
    } else if (code == kGroupStart) {
      read.group = true;
    }
  }
  return read;
}

}  // namespace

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
    const int64_t time = vopTimes_->Read(packet.data, static_cast<size_t>(std::max(packet.size, 0)));
    whole_ = vopTimes_->Whole();
    return time;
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
    groupStart_ += std::max(groupTop_ + 1, groupPictures_);
    groupTop_ = -1;
    groupPictures_ = 0;
  }
  groupPictures_ += 1 + read.restarts;
  if (read.reference < 0) return AV_NOPTS_VALUE;
  groupTop_ = std::max(groupTop_, read.reference);
  return groupStart_ + read.reference;
}

}  // namespace platform
