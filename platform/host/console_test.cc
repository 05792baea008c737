#include "platform/host/console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// Each death test runs in a fresh process, whose signals are as it
// inherited them.
class ConsoleDeathTest : public testing::Test {
 protected:
  ConsoleDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// In a process of its own: the limit must not hold for the other tests.
[[noreturn]] void WriteToAClosedPipeAndPastTheSizeLimit() {
  host::IgnoreWriteSignals();
  int ends[2];
  if (pipe(ends) != 0) std::_Exit(2);
  close(ends[0]);
  const bool pipeFails = write(ends[1], "x", 1) < 0 && errno == EPIPE;
  const rlimit limit = {4096, 4096};
  setrlimit(RLIMIT_FSIZE, &limit);
  FILE* file = tmpfile();
  const std::vector<char> bytes(4096, 'x');
  const bool sizeFails = file != nullptr && write(fileno(file), bytes.data(), bytes.size()) == 4096 &&
                         write(fileno(file), bytes.data(), 1) < 0 && errno == EFBIG;
  std::_Exit(pipeFails && sizeFails ? 0 : 1);
}

TEST_F(ConsoleDeathTest, WritesToAClosedPipeOrPastTheSizeLimitFail) {
  EXPECT_EXIT(WriteToAClosedPipeAndPastTheSizeLimit(), testing::ExitedWithCode(0), "");
}

}  // namespace
