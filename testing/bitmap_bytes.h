// BMP files made byte by byte for the tests of the services that read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/media_types.h"

namespace fake {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// Bytes in one stored row of a BMP, worked out here by the tests
// themselves: rows are padded to 4 bytes.
inline size_t StoredStride(int32_t width, uint16_t bits) {
  return (static_cast<size_t>(width > 0 ? width : 0) * bits + 31) / 32 * 4;
}

// A file header, a 40-byte information header, the palette (0x00RRGGBB
// entries) and `pixels` as they are stored.
inline std::vector<uint8_t> BitmapBytes(int32_t width, int32_t height, uint16_t bits,
                                        const std::vector<uint8_t>& pixels, const std::vector<uint32_t>& palette = {},
                                        uint32_t compression = BI_RGB) {
  const size_t offset = 54 + 4 * palette.size();
  std::vector<uint8_t> b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, static_cast<uint32_t>(offset));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  Put32(b, 30, compression);
  Put32(b, 34, static_cast<uint32_t>(pixels.size()));
  Put32(b, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) Put32(b, 54 + 4 * i, palette[i]);
  b.insert(b.end(), pixels.begin(), pixels.end());
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// The bytes as a file's content, for kadro_test::TempFolder::MakeFile.
inline std::string FileContent(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace fake
