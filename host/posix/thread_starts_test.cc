#include "host/posix/thread_starts.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace host {
namespace {

// A thread that can't have its stack fails to start for want of memory,
// as when the threads of a user run out: it is counted, one that starts is
// not, whoever starts it.
TEST(ThreadStartsTest, CountsTheThreadsThatCouldNotStart) {
  const int before = ThreadsNotStarted();
  std::thread([] {}).join();
  EXPECT_EQ(ThreadsNotStarted(), before);

  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, size_t{1} << 46), 0);
  pthread_t thread;
  EXPECT_EQ(pthread_create(
                &thread, &attr, [](void*) -> void* { return nullptr; }, nullptr),
            EAGAIN);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(ThreadsNotStarted(), before + 1);
}

// A library's thread is counted too (here the C++ library's, for
// std::thread): in a child allowed no more processes of its user (root's are
// never limited: the child is a user without rights), it can't start.
TEST(ThreadStartsTest, CountsALibrarysThreads) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int before = ThreadsNotStarted();
    const rlimit none{0, 0};
    if ((geteuid() == 0 && setuid(65534) != 0) || setrlimit(RLIMIT_NPROC, &none) != 0) _exit(2);
    try {
      std::thread([] {}).join();
    } catch (const std::system_error&) {
      _exit(ThreadsNotStarted() == before + 1 ? 0 : 1);
    }
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace host
