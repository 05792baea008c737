// The start codes (00 00 01) that MPEG video streams put before each of
// their headers, and that H.264 and HEVC put before each unit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Where the next start code at `from` or after it begins; `size` when no
// whole one with the byte after it (the code's kind) is left.
inline size_t FindStartCode(const uint8_t* data, size_t size, size_t from) {
  size_t i = from;
  while (i + 3 < size) {
    // No start code begins at i, i + 1 or i + 2.
    if (data[i + 2] > 1) {
      i += 3;
    } else if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) {
      ++i;
    } else {
      return i;
    }
  }
  return size;
}

}  // namespace platform
