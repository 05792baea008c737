// Header fields written bit by bit, most significant bit first, for the
// tests of what reads the headers of a stream: fixed-width fields and the
// Exp-Golomb codes of H.264.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "testing/joined_bytes.h"

namespace fake {

class BitWriter {
 public:
  // The low `count` bits of `value`.
  BitWriter& U(int count, uint32_t value) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) != 0);
    return *this;
  }
  // ue(v): as many zeros as value + 1 has bits after its first, then
  // value + 1.
  BitWriter& Ue(uint32_t value) {
    const uint64_t coded = uint64_t{value} + 1;
    int length = 0;
    while ((coded >> length) > 1) ++length;
    U(length, 0);
    for (int i = length; i >= 0; --i) bits_.push_back(((coded >> i) & 1) != 0);
    return *this;
  }
  // se(v): 1, -1, 2, -2... as ue(v) 1, 2, 3, 4...
  BitWriter& Se(int32_t value) { return Ue(value > 0 ? 2 * value - 1 : -2 * value); }

  // The bits so far, zeros filling the last byte.
  Bytes Written() const {
    Bytes written((bits_.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits_.size(); ++i) {
      if (bits_[i]) written[i / 8] = static_cast<uint8_t>(written[i / 8] | (0x80 >> (i % 8)));
    }
    return written;
  }

 private:
  std::vector<bool> bits_;
};

// A header's fields, each a value and its count of bits.
inline Bytes Fields(std::initializer_list<std::pair<uint32_t, int>> fields) {
  BitWriter writer;
  for (const auto& [value, bits] : fields) writer.U(bits, value);
  return writer.Written();
}

}  // namespace fake
