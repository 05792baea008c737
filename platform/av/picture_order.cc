/*
 * Finds a picture's order count by running a libavcodec parser over its packet and reading the
 * number the parser leaves in its own state. For prepares the parser with the stream's codec
 * parameters; Of then needs the packets in decoding order, as the parser carries state from one to
 * the next.
 */
#include "platform/av/picture_order.h"

namespace platform {

std::unique_ptr<PictureOrder> PictureOrder::For(const AVStream& stream) {
  const AVCodecID codec = stream.codecpar->codec_id;
  if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC) return nullptr;
  ParserPtr parser(av_parser_init(codec));
  CodecContextPtr context(avcodec_alloc_context3(nullptr));
  if (parser == nullptr || context == nullptr || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0) {
    return nullptr;
  }
  // Each packet is one picture already.
  parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  // The constructor is private, which std::make_unique can't reach.
  return std::unique_ptr<PictureOrder>(new PictureOrder(std::move(parser), std::move(context)));
}

PictureOrder::PictureOrder(ParserPtr parser, CodecContextPtr context)
    : parser_(std::move(parser)), context_(std::move(context)) {}

int64_t PictureOrder::Of(const AVPacket& packet) {
  uint8_t* out = nullptr;
  int size = 0;
  // What a parse leaves unset says nothing of this picture.
  parser_->output_picture_number = INT32_MIN;
  // The output buffer is ignored; the call is made for what it sets in parser_.
  av_parser_parse2(parser_.get(), context_.get(), &out, &size, packet.data, packet.size, AV_NOPTS_VALUE, AV_NOPTS_VALUE,
                   packet.pos);
  // INT32_MIN marks a count left unset, so 0 and other negative counts pass through as real ones.
  return parser_->output_picture_number == INT32_MIN ? AV_NOPTS_VALUE : parser_->output_picture_number;
}

}  // namespace platform
