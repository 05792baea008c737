#include "host/posix/thread_starts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> notStarted{0};

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace

// Clang's sanitizer runtime is linked into the program itself and defines
// its pthread_create there, which the program's own definition replaces:
// the threads are then started through it, or the sanitizer would not know
// them (and take what only they hold for leaks). GCC's is a library of its
// own, found next like any other.
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KADRO_SANITIZER_IN_PROGRAM 1
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
#endif
#endif

// The program's own definition comes before the C library's for every
// library loaded; the next one (the C library's, or a sanitizer's or a
// preloaded library's in front of it) starts the thread.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
#ifdef KADRO_SANITIZER_IN_PROGRAM
  static const Create next = &__interceptor_pthread_create;
#else
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
#endif
  if (next == nullptr) return EAGAIN;
  const int error = next(thread, attr, start, arg);
  if (error == EAGAIN) notStarted.fetch_add(1);
  return error;
}

namespace host {

int ThreadsNotStarted() { return notStarted.load(); }

}  // namespace host
