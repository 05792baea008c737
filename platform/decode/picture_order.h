// Where each picture of a stream is shown, from the stream itself. In
// H.264 and HEVC: the picture order count of its slice headers, which grows
// in display order from each IDR picture on. In MPEG-1 and MPEG-2 video:
// the temporal reference of its picture header, its place in display order
// within its group of pictures, after every picture of the group before.
// In MPEG-4 Part 2 video: the time in its picture header (VopTimes).
// A stream without timestamps (raw Annex B, or a raw .m2v or .m4v that
// libavformat numbers by its count of packets) has nothing else to tell a picture that
// was lost, damage and all, before libavformat's parser cut the stream into
// packets: it joins what is left of the picture to the packet before it,
// or makes a packet of it that the decoder drops without a word.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ffmpeg/ffmpeg.h"
#include "platform/parsers/h264_frame_numbers.h"
#include "platform/parsers/vop_times.h"

namespace platform {

class PictureOrder {
 public:
  // For the codec of `stream`; null for a codec whose pictures carry no
  // order count, or when the parser can't be made.
  static std::unique_ptr<PictureOrder> For(const AVStream& stream);

  // The order count of the picture in `packet` (the packets come in
  // decoding order), AV_NOPTS_VALUE when its header can't be read. MPEG-4
  // Part 2's is a time, in ticks of the stream's clock.
  int64_t Of(const AVPacket& packet);

  // Whether the last packet held one whole picture, as far as its start
  // codes show: an MPEG video packet without a picture header is what is
  // left of a picture whose start was damaged, one whose slices start
  // again from the top holds such a picture after its own.
  bool Whole() const { return whole_; }

  // H.264: what the last packet's frame number says of reference pictures
  // lost before it; nothing lost for the other codecs.
  H264FrameNumbers::Picture Numbered() const { return numbered_; }
  // H.264: what the frame numbers say once the last packet is read.
  H264FrameNumbers::Picture Ended() {
    return frameNumbers_ != nullptr ? frameNumbers_->Ended() : H264FrameNumbers::Picture{};
  }

 private:
  PictureOrder(ParserPtr parser, CodecContextPtr context);

  int64_t OfMpegVideo(const AVPacket& packet);

  // A parser of libavcodec's, apart from the demuxer's, which is read
  // ahead of the packets it hands out; the context is only its own. Null
  // for MPEG video, whose headers are read here.
  ParserPtr parser_;
  CodecContextPtr context_;
  // MPEG-4 Part 2 video's picture times, null for the other codecs.
  std::unique_ptr<VopTimes> vopTimes_;
  bool whole_ = true;
  // H.264's frame numbers, null for the other codecs.
  std::unique_ptr<H264FrameNumbers> frameNumbers_;
  H264FrameNumbers::Picture numbered_;
  // MPEG video: where the group of pictures being read starts in display
  // order, the highest temporal reference in it, and the pictures read in
  // it (one whose header is lost still takes its place).
  int64_t groupStart_ = 0;
  int64_t groupTop_ = -1;
  int64_t groupPictures_ = 0;
};

}  // namespace platform
