/*
 * Answers from the host layer's checks and, for threads, also by starting one that returns at
 * once.
 */
#include "platform/ffmpeg/memory_headroom.h"

#include <pthread.h>

#include <cstddef>

#include "host/posix/file_access.h"
#include "host/posix/thread_starts.h"

namespace platform {

bool MemoryToSpare() {
  constexpr size_t kSpare = size_t{64} << 20;
  return host::MemoryAvailable(kSpare);
}

bool ThreadToSpare() {
  if (host::ThreadsNotStarted() > 0) return false;
  pthread_t thread;
  if (pthread_create(
          &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0)
    return false;
  // Joining releases the probe thread, so repeated calls leave none behind.
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace platform
