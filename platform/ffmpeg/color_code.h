// FFmpeg's MPEG-2 decoder copies a stream's 8-bit colour codes (matrix,
// primaries, transfer) into its frames unchecked, and C++ may not load a
// value outside an enumeration's range as that enumeration: Kadro reads and
// copies these fields as the integers they hold.
#pragma once

#include <cstring>
#include <type_traits>

namespace platform {

template <typename Enum>
int CodeOf(const Enum& field) {
  std::underlying_type_t<Enum> code;
  std::memcpy(&code, &field, sizeof code);
  return static_cast<int>(code);
}

template <typename Enum>
void CopyCode(Enum* to, const Enum& from) {
  std::memcpy(to, &from, sizeof from);
}

}  // namespace platform
