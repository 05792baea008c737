#include "platform/ffmpeg/memory_headroom.h"

#include <cstddef>

#include "host/posix/file_access.h"

namespace platform {

bool MemoryToSpare() {
  constexpr size_t kSpare = size_t{64} << 20;
  return host::MemoryAvailable(kSpare);
}

}  // namespace platform
