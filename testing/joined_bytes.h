// Byte strings put together from parts, for the tests of what reads the
// packets of a stream.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fake {

using Bytes = std::vector<uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

}  // namespace fake
