// Reads a header's fields, most significant bit first. A field that runs
// past the end of the data reads as zeros, and the reader says it ran out:
// a header cut short or made of damage is read to its end without reading
// past it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next `count` bits (at most 32) as a number.
  uint32_t Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | (Bit() ? 1 : 0);
    return value;
  }
  bool Bit() {
    if (at_ >= size_ * 8) {
      ranOut_ = true;
      return false;
    }
    const bool bit = ((data_[at_ / 8] >> (7 - at_ % 8)) & 1) != 0;
    ++at_;
    return bit;
  }
  void Skip(size_t count) {
    if (count > size_ * 8 - at_) {
      ranOut_ = true;
      at_ = size_ * 8;
      return;
    }
    at_ += count;
  }
  bool RanOut() const { return ranOut_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool ranOut_ = false;
};

}  // namespace platform
