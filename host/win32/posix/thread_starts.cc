// Threads that could not start, on Windows: the executable is linked
// statically with --wrap=pthread_create, so that every call of the program
// and of its libraries that goes through winpthreads comes here first.
// (FFmpeg's own threads there are the system's, started without pthreads:
// those aren't counted.)
#include "host/posix/thread_starts.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {
std::atomic<int> notStarted{0};
}  // namespace

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg);

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  const int error = __real_pthread_create(thread, attr, start, arg);
  if (error == EAGAIN) notStarted.fetch_add(1);
  return error;
}

namespace host {

int ThreadsNotStarted() { return notStarted.load(); }

}  // namespace host
