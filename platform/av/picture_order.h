// Where each picture of an H.264 or HEVC stream is shown, from the stream
// itself: the picture order count of its slice headers, which grows in
// display order from each IDR picture on. A stream without timestamps
// (raw Annex B) has nothing else to tell a picture that was lost, damage
// and all, before libavformat's parser cut the stream into packets: it
// joins what is left of the picture to the packet before it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/av/ffmpeg.h"

namespace platform {

class PictureOrder {
 public:
  // For the codec of `stream`; null for a codec whose pictures carry no
  // order count, or when the parser can't be made.
  static std::unique_ptr<PictureOrder> For(const AVStream& stream);

  // The order count of the picture in `packet` (the packets come in
  // decoding order), AV_NOPTS_VALUE when its slice header can't be read.
  int64_t Of(const AVPacket& packet);

 private:
  PictureOrder(ParserPtr parser, CodecContextPtr context);

  // A parser of libavcodec's, apart from the demuxer's, which is read
  // ahead of the packets it hands out; the context is only its own.
  ParserPtr parser_;
  CodecContextPtr context_;
};

}  // namespace platform
