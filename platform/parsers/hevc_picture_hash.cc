#include "platform/parsers/hevc_picture_hash.h"

#include <vector>

#include "platform/parsers/start_code.h"

namespace platform {
namespace {

constexpr int kPrefixSei = 39;
constexpr int kSuffixSei = 40;
constexpr uint32_t kDecodedPictureHash = 132;

// A value of an SEI message's header: bytes of 255 that add up, then the
// last; false where the message ends first.
bool ReadSeiValue(const std::vector<uint8_t>& bytes, size_t* at, uint32_t* value) {
  *value = 0;
  while (*at < bytes.size() && bytes[*at] == 0xFF) {
    *value += 255;
    ++*at;
  }
  if (*at >= bytes.size()) return false;
  *value += bytes[(*at)++];
  return true;
}

// Whether the SEI unit's messages (its bytes after the two of its header)
// hold a picture hash of the MD5 kind.
bool SeiHoldsMd5(const uint8_t* unit, size_t size) {
  // The payload without the bytes that keep start codes out of it.
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  int zeros = 0;
  for (size_t i = 2; i < size; ++i) {
    if (zeros >= 2 && unit[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = unit[i] == 0 ? zeros + 1 : 0;
    bytes.push_back(unit[i]);
  }
  size_t at = 0;
  // The last byte is the stop bit's.
  while (at + 1 < bytes.size()) {
    uint32_t type = 0;
    uint32_t length = 0;
    if (!ReadSeiValue(bytes, &at, &type) || !ReadSeiValue(bytes, &at, &length)) return false;
    if (type == kDecodedPictureHash) return at < bytes.size() && bytes[at] == 0;
    at += length;
  }
  return false;
}

bool UnitHoldsMd5(const uint8_t* unit, size_t size) {
  if (size < 3) return false;
  const int type = (unit[0] >> 1) & 0x3F;
  return (type == kPrefixSei || type == kSuffixSei) && SeiHoldsMd5(unit, size);
}

}  // namespace

bool CarriesPictureMd5(const uint8_t* data, size_t size, int lengthSize) {
  if (data == nullptr) return false;
  if (lengthSize == 0) {
    for (size_t at = FindStartCode(data, size, 0); at < size;) {
      const size_t next = FindStartCode(data, size, at + 3);
      if (UnitHoldsMd5(data + at + 3, next - at - 3)) return true;
      at = next;
    }
    return false;
  }
  for (size_t at = 0; at + static_cast<size_t>(lengthSize) <= size;) {
    size_t length = 0;
    for (int i = 0; i < lengthSize; ++i) length = length << 8 | data[at + static_cast<size_t>(i)];
    at += static_cast<size_t>(lengthSize);
    if (length > size - at) return false;
    if (UnitHoldsMd5(data + at, length)) return true;
    at += length;
  }
  return false;
}

int UnitLengthSize(const uint8_t* extradata, size_t size) {
  // A configuration record begins with its version, 1; Annex B with zeros.
  if (extradata == nullptr || size < 23 || extradata[0] != 1) return 0;
  return (extradata[21] & 3) + 1;
}

}  // namespace platform
