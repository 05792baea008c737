// JPEG's markers, for the tests of what reads JPEG pictures.
#pragma once

#include <cstdint>

#include "testing/joined_bytes.h"

namespace fake {

// A marker segment: FF, the marker, the length, the payload.
inline Bytes Segment(uint8_t marker, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  return Join({{0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)}, payload});
}

inline const Bytes kSoi = {0xFF, 0xD8};
inline const Bytes kEoi = {0xFF, 0xD9};

}  // namespace fake
