#include "platform/ffmpeg/memory_headroom.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(MemoryHeadroomTest, SparesMemoryUnlessTheAddressSpaceIsFull) {
  EXPECT_TRUE(platform::MemoryToSpare());
  // A limit on the address space at what it is now (set in a child, which
  // may lower its limit below what it uses) leaves nothing to spare.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit full{0, 0};
    _exit(setrlimit(RLIMIT_AS, &full) == 0 && !platform::MemoryToSpare() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
