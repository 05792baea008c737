// Which pictures of a stream no other picture predicts from: a decode that
// leaves one out changes no other frame. H.264's pictures of nal_ref_idc 0,
// HEVC's sub-layer non-reference pictures of the highest sub-layer (which
// no higher one can predict from), MPEG-1 and MPEG-2 video's B-frames.
//
// Read from each packet's first slice (the packets of H.264 and HEVC are
// access units, as libavformat gives them, their NAL units after start
// codes or, where the stream's configuration is avcC or hvcC, after their
// lengths) and from the parameter sets before it. What can't be read says
// the picture may be a reference: no picture is ever left out on a guess.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/parsers/h264_frame_numbers.h"

namespace platform {

class UnreferencedPictures {
 public:
  enum class Codec { kH264, kHevc, kMpegVideo };

  // `configuration`: the stream's extradata, none when empty.
  UnreferencedPictures(Codec codec, const uint8_t* configuration, size_t size);

  // A packet, in decoding order; every packet is read, for the parameter
  // sets it holds. Whether its picture is certainly one that no picture
  // predicts from. MPEG video holds nothing for the packets after it: its
  // packets need only be read where the answer counts.
  bool Read(const uint8_t* data, size_t size);
  // Whether every packet is to be read: false for MPEG video.
  bool ReadsEveryPacket() const { return codec_ != Codec::kMpegVideo; }

 private:
  // Each NAL unit of a packet, from its header on, until `unit` returns
  // true; false when none did.
  template <typename Unit>
  bool EachUnit(const uint8_t* data, size_t size, Unit unit) const;
  // Whether a NAL unit of this header byte is a slice's.
  bool Slice(uint8_t header) const;
  // The configuration's parameter sets.
  void ReadAvcConfiguration(const uint8_t* data, size_t size);
  void ReadHevcConfiguration(const uint8_t* data, size_t size);
  // One NAL unit: whether it is the first slice's, and in *unreferenced
  // whether its picture is one no picture predicts from.
  bool ReadH264Unit(const uint8_t* nal, size_t size, bool* unreferenced);
  bool ReadHevcUnit(const uint8_t* nal, size_t size, bool* unreferenced);

  Codec codec_;
  // The bytes of a NAL unit's length before it; 0: start codes.
  int lengthSize_ = 0;
  H264FrameNumbers h264_;
  // HEVC: the highest sps_max_sub_layers_minus1 read, -1 before any.
  int highestSubLayer_ = -1;
};

}  // namespace platform
