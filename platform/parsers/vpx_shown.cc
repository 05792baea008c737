#include "platform/parsers/vpx_shown.h"

#include "platform/parsers/bit_reader.h"

namespace platform {

bool Vp8Shows(const uint8_t* data, size_t size) {
  // Bit 4 of the frame tag's first byte: show_frame.
  return size >= 3 && (data[0] & 0x10) != 0;
}

bool Vp9Shows(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  // A superframe ends in its index, whose marker byte both begins and ends
  // it: 110 then the size bytes less one (2 bits) and the frames less one
  // (3 bits).
  const uint8_t marker = data[size - 1];
  if ((marker & 0xe0) == 0xc0) {
    const size_t frames = (marker & 0x07) + 1;
    const size_t index = 2 + (((marker >> 3) & 0x03) + 1) * frames;
    if (size >= index && data[size - index] == marker) return true;
  }
  BitReader header(data, size);
  if (header.Bits(2) != 2) return false;
  const uint32_t profile = header.Bits(1) | (header.Bits(1) << 1);
  if (profile == 3) header.Skip(1);
  if (header.Flag()) return !header.Failed();  // show_existing_frame
  header.Skip(1);                              // frame_type
  const bool shows = header.Flag();
  return shows && !header.Failed();
}

}  // namespace platform
