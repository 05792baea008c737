#include "host/posix/thread_wake.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace host {
namespace {

// A read of a pipe that nobody writes ends with EINTR once woken.
TEST(ThreadWakeTest, EndsABlockedReadWithEintr) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::atomic<bool> done{false};
  ssize_t read_result = 0;
  int read_errno = 0;
  std::thread reader([&] {
    char byte;
    read_result = read(fds[0], &byte, 1);
    read_errno = errno;
    done = true;
  });
  for (int i = 0; i < 500 && !done; ++i) {
    WakeThread(reader.native_handle());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool woken = done;
  if (!woken) close(fds[1]);  // never leave the reader blocked
  reader.join();
  EXPECT_TRUE(woken);
  EXPECT_EQ(read_result, -1);
  EXPECT_EQ(read_errno, EINTR);
  close(fds[0]);
  if (woken) close(fds[1]);
}

}  // namespace
}  // namespace host
