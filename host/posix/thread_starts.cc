#include "host/posix/thread_starts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> notStarted{0};

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace

// The program's own definition comes before the C library's for every
// library loaded; the next one (the C library's, or a sanitizer's or a
// preloaded library's in front of it) starts the thread.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (next == nullptr) return EAGAIN;
  const int error = next(thread, attr, start, arg);
  if (error == EAGAIN) notStarted.fetch_add(1);
  return error;
}

namespace host {

int ThreadsNotStarted() { return notStarted.load(); }

}  // namespace host
