#include "platform/ffmpeg/memory_headroom.h"

#include <pthread.h>
#include <sys/mman.h>

#include <cstddef>

#include "host/posix/thread_starts.h"

namespace platform {

bool MemoryToSpare() {
  constexpr size_t kSpare = size_t{64} << 20;
  // Mapped and not touched: it costs neither time nor resident memory, and
  // counts against the same limits as the allocator's own mappings.
  void* const spare = mmap(nullptr, kSpare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (spare == MAP_FAILED) return false;
  munmap(spare, kSpare);
  return true;
}

bool ThreadToSpare() {
  if (host::ThreadsNotStarted() > 0) return false;
  pthread_t thread;
  if (pthread_create(
          &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0)
    return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace platform
