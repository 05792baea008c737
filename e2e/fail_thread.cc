// Preloaded into kadro by the end-to-end tests (LD_PRELOAD): pthread_create
// fails with EAGAIN, as when threads run out, from its KADRO_FAIL_THREAD-th
// call on (counting from 1), or at that call alone with
// KADRO_FAIL_THREAD_ONLY=1. With KADRO_COUNT_THREADS=FILE the number of
// calls is written to FILE as the process exits, so that a test can fail
// each of them in turn.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
std::atomic<int> calls{0};

__attribute__((destructor)) void WriteCount() {
  const char* path = std::getenv("KADRO_COUNT_THREADS");
  if (path == nullptr) return;
  if (std::FILE* file = std::fopen(path, "w")) {
    std::fprintf(file, "%d\n", calls.load());
    std::fclose(file);
  }
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  const int n = calls.fetch_add(1) + 1;
  if (const char* at = std::getenv("KADRO_FAIL_THREAD")) {
    const int k = std::atoi(at);
    const char* only = std::getenv("KADRO_FAIL_THREAD_ONLY");
    if (only != nullptr && std::strcmp(only, "1") == 0 ? n == k : n >= k) return EAGAIN;
  }
  return real(thread, attr, start, arg);
}
