#include "platform/parsers/unreferenced_pictures.h"

#include <algorithm>

#include "platform/parsers/mpeg_video_packet.h"
#include "platform/parsers/start_code.h"

namespace platform {
namespace {

constexpr int kH264NonIdrSlice = 1;
constexpr int kH264IdrSlice = 5;
constexpr int kHevcLastVcl = 31;
constexpr int kHevcLastNonReference = 14;
constexpr int kHevcSequenceSet = 33;

uint32_t BigEndian(const uint8_t* data, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | data[i];
  return value;
}

}  // namespace

UnreferencedPictures::UnreferencedPictures(Codec codec, const uint8_t* configuration, size_t size) : codec_(codec) {
  if (configuration == nullptr || size == 0 || codec == Codec::kMpegVideo) return;
  // avcC and hvcC begin with their version, 1; Annex B with a start code.
  if (configuration[0] == 1) {
    if (codec == Codec::kH264) ReadAvcConfiguration(configuration, size);
    if (codec == Codec::kHevc) ReadHevcConfiguration(configuration, size);
    return;
  }
  bool unused = false;
  EachUnit(configuration, size, [&](const uint8_t* nal, size_t bytes) {
    if (codec_ == Codec::kH264) ReadH264Unit(nal, bytes, &unused);
    if (codec_ == Codec::kHevc) ReadHevcUnit(nal, bytes, &unused);
    return false;
  });
}

void UnreferencedPictures::ReadAvcConfiguration(const uint8_t* data, size_t size) {
  // version, profile, compatibility, level, lengthSizeMinusOne, then the
  // sequence sets (their count in 5 bits) and the picture sets, each after
  // its 16-bit length.
  if (size < 7) return;
  lengthSize_ = (data[4] & 3) + 1;
  size_t at = 5;
  for (int list = 0; list < 2 && at < size; ++list) {
    const int count = list == 0 ? data[at] & 0x1f : data[at];
    ++at;
    for (int i = 0; i < count && at + 2 <= size; ++i) {
      const size_t length = BigEndian(data + at, 2);
      at += 2;
      if (length > size - at) return;
      h264_.ReadParameterSet(data + at, length);
      at += length;
    }
  }
}

void UnreferencedPictures::ReadHevcConfiguration(const uint8_t* data, size_t size) {
  // 21 bytes of profile and format, lengthSizeMinusOne, the count of
  // arrays; each array a type, a 16-bit count and units after their 16-bit
  // lengths.
  if (size < 23) return;
  lengthSize_ = (data[21] & 3) + 1;
  const int arrays = data[22];
  size_t at = 23;
  bool unused = false;
  for (int a = 0; a < arrays && at + 3 <= size; ++a) {
    const uint32_t count = BigEndian(data + at + 1, 2);
    at += 3;
    for (uint32_t i = 0; i < count && at + 2 <= size; ++i) {
      const size_t length = BigEndian(data + at, 2);
      at += 2;
      if (length > size - at) return;
      ReadHevcUnit(data + at, length, &unused);
      at += length;
    }
  }
}

template <typename Unit>
bool UnreferencedPictures::EachUnit(const uint8_t* data, size_t size, Unit unit) const {
  if (lengthSize_ > 0) {
    for (size_t at = 0; at + lengthSize_ <= size;) {
      const size_t length = BigEndian(data + at, lengthSize_);
      at += lengthSize_;
      // A unit of no bytes is no unit: what follows may be anything.
      if (length == 0 || length > size - at) return false;
      if (unit(data + at, length)) return true;
      at += length;
    }
    return false;
  }
  for (size_t at = FindStartCode(data, size, 0); at < size;) {
    const size_t nal = at + 3;
    // A slice's end is not looked for: only its header is read.
    const size_t end = nal < size && Slice(data[nal]) ? size : FindStartCode(data, size, nal);
    if (nal < end && unit(data + nal, end - nal)) return true;
    at = end;
  }
  return false;
}

bool UnreferencedPictures::Slice(uint8_t header) const {
  if (codec_ == Codec::kH264) return (header & 0x1f) >= kH264NonIdrSlice && (header & 0x1f) <= kH264IdrSlice;
  return ((header >> 1) & 0x3f) <= kHevcLastVcl;
}

bool UnreferencedPictures::ReadH264Unit(const uint8_t* nal, size_t size, bool* unreferenced) {
  const int type = nal[0] & 0x1f;
  // Data partitions (2 to 4) are not read: their pictures count as
  // references.
  if (type >= kH264NonIdrSlice && type <= kH264IdrSlice) {
    // A field may be half of a frame whose other half is a reference.
    *unreferenced = type == kH264NonIdrSlice && (nal[0] & 0xe0) == 0 && h264_.FramesOnly();
    return true;
  }
  h264_.ReadParameterSet(nal, size);
  return false;
}

bool UnreferencedPictures::ReadHevcUnit(const uint8_t* nal, size_t size, bool* unreferenced) {
  if (size < 2) return false;
  const int type = (nal[0] >> 1) & 0x3f;
  const int subLayer = (nal[1] & 7) - 1;
  const bool baseLayer = (nal[0] & 1) == 0 && (nal[1] >> 3) == 0;
  if (type <= kHevcLastVcl) {
    // The even types up to 14 are sub-layer non-reference pictures; a
    // higher sub-layer may predict from one.
    *unreferenced = type <= kHevcLastNonReference && type % 2 == 0 && (nal[0] & 0x80) == 0 && baseLayer &&
                    highestSubLayer_ >= 0 && subLayer >= highestSubLayer_;
    return true;
  }
  // sps_video_parameter_set_id in 4 bits, then sps_max_sub_layers_minus1.
  if (type == kHevcSequenceSet && size > 2) highestSubLayer_ = std::max(highestSubLayer_, (nal[2] >> 1) & 7);
  return false;
}

bool UnreferencedPictures::Read(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return false;
  if (codec_ == Codec::kMpegVideo) return ReadMpegVideo(data, size).OneBFrame();
  bool unreferenced = false;
  EachUnit(data, size, [&](const uint8_t* nal, size_t bytes) {
    return codec_ == Codec::kH264 ? ReadH264Unit(nal, bytes, &unreferenced) : ReadHevcUnit(nal, bytes, &unreferenced);
  });
  return unreferenced;
}

}  // namespace platform
