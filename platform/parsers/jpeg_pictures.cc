#include "platform/parsers/jpeg_pictures.h"

namespace platform {
namespace {

// SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameHeader(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Whether the segment at `segment` (its length field) reads as a frame
// header: a sample precision and 1 to 4 components that its length fits.
bool ReadsAsFrameHeader(const uint8_t* segment, size_t left) {
  if (left < 8) return false;
  const size_t length = static_cast<size_t>(segment[0]) << 8 | segment[1];
  const uint8_t precision = segment[2];
  const uint8_t components = segment[7];
  return (precision == 8 || precision == 12 || precision == 16) && components >= 1 && components <= 4 &&
         length == 8 + 3 * static_cast<size_t>(components) && length <= left;
}

}  // namespace

int JpegPictures(const uint8_t* data, size_t size) {
  int pictures = 0;
  // Whether the walk is at a marker reached from the one before it (by a
  // segment's length), not found in data scanned byte by byte: only such
  // segments are skipped whole (an APP segment may hold a thumbnail).
  bool walking = false;
  size_t at = 0;
  while (at + 1 < size) {
    if (data[at] != 0xFF) {
      walking = false;
      ++at;
      continue;
    }
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill before a marker
      ++at;
      continue;
    }
    at += 2;
    // Stuffing and restart markers inside entropy-coded data.
    if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD8 || marker == 0xD9 || marker == 0x01) {  // SOI, EOI, TEM: no segment
      walking = marker == 0xD8 || (marker == 0x01 && walking);
      continue;
    }
    if (IsFrameHeader(marker) && ReadsAsFrameHeader(data + at, size - at)) {
      ++pictures;
      walking = true;
    }
    if (!walking || at + 1 >= size) continue;
    at += static_cast<size_t>(data[at]) << 8 | data[at + 1];
    // Entropy-coded data follows a scan's header.
    walking = marker != 0xDA;
  }
  return pictures;
}

}  // namespace platform
