// Reads a header's fields, most significant bit first. A read past the end
// of the data gives zeros and fails the reader for good: a header cut
// short or made of damage is read to its end without reading past it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), bits_(size * 8) {}

  bool Failed() const { return failed_; }
  void Fail() { failed_ = true; }

  // The next `count` bits (at most 32) as a number.
  uint32_t Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | Bit();
    return value;
  }
  bool Flag() { return Bit() != 0; }
  void Skip(size_t count) {
    if (failed_ || count > bits_ - at_) {
      failed_ = true;
      return;
    }
    at_ += count;
  }
  // ue(v): at most 31 leading zeros, a value up to 2^32 - 2.
  uint32_t Ue() {
    int zeros = 0;
    while (!failed_ && Bit() == 0) {
      if (++zeros > 31) {
        failed_ = true;
        return 0;
      }
    }
    if (failed_) return 0;
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + Bits(zeros));
  }
  int64_t Se() {
    const uint32_t code = Ue();
    return (code & 1) != 0 ? static_cast<int64_t>(code / 2) + 1 : -static_cast<int64_t>(code / 2);
  }
  // A ue(v) that must be at most `most`: fails the reader past it.
  uint32_t UeUpTo(uint32_t most) {
    const uint32_t value = Ue();
    if (value > most) failed_ = true;
    return failed_ ? 0 : value;
  }

 private:
  uint32_t Bit() {
    if (failed_ || at_ >= bits_) {
      failed_ = true;
      return 0;
    }
    const uint32_t bit = (data_[at_ / 8] >> (7 - at_ % 8)) & 1;
    ++at_;
    return bit;
  }

  const uint8_t* data_;
  size_t bits_;
  size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace platform
