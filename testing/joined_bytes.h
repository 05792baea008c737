// Byte strings put together from parts, for the tests of what reads the
// packets of a stream.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace fake {

using Bytes = std::vector<uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// A header's fields, each a value and its count of bits, written most
// significant bit first; zeros fill the last byte.
inline Bytes Fields(std::initializer_list<std::pair<uint32_t, int>> fields) {
  Bytes written;
  int used = 8;
  for (const auto& [value, bits] : fields) {
    for (int bit = bits - 1; bit >= 0; --bit) {
      if (used == 8) {
        written.push_back(0);
        used = 0;
      }
      written.back() = static_cast<uint8_t>(written.back() | (((value >> bit) & 1) << (7 - used++)));
    }
  }
  return written;
}

}  // namespace fake
