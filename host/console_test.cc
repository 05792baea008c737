#include "host/console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/posix/pending_file.h"
#include "testing/temp_folder.h"

namespace {

// Each death test runs in a fresh process, whose signals are as it
// inherited them.
class ConsoleDeathTest : public testing::Test {
 protected:
  ConsoleDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Waits up to 10 s for a condition that another thread makes true.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::atomic<int> calls{0};
std::atomic<DWORD> takenEvent{0xFFFFFFFFu};
std::atomic<DWORD> passedEvent{0xFFFFFFFFu};

BOOL Take(DWORD event) {
  takenEvent = event;
  ++calls;
  return TRUE;
}

// Called first, being newer; passes the event on.
BOOL Pass(DWORD event) {
  passedEvent = event;
  return FALSE;
}

BOOL Refuse(DWORD) { return FALSE; }

BOOL Hold(DWORD) {
  ++calls;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(ConsoleTest, SignalsReachTheHandlersAsConsoleEventsNewestFirst) {
  ASSERT_TRUE(SetConsoleCtrlHandler(Take, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(Pass, TRUE));
  const struct {
    int signal;
    DWORD event;
  } cases[] = {{SIGINT, CTRL_C_EVENT}, {SIGHUP, CTRL_CLOSE_EVENT}, {SIGTERM, CTRL_SHUTDOWN_EVENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    const int before = calls;
    raise(c.signal);
    ASSERT_TRUE(Eventually([&] { return calls > before; }));
    EXPECT_EQ(passedEvent, c.event);
    EXPECT_EQ(takenEvent, c.event);
  }
  EXPECT_TRUE(SetConsoleCtrlHandler(Pass, FALSE));
  EXPECT_TRUE(SetConsoleCtrlHandler(Take, FALSE));
  EXPECT_FALSE(SetConsoleCtrlHandler(Take, FALSE));
  EXPECT_FALSE(SetConsoleCtrlHandler(nullptr, TRUE));
}

TEST_F(ConsoleDeathTest, AnEventNoHandlerTakesEndsTheProcessByItsSignal) {
  EXPECT_EXIT(
      {
        SetConsoleCtrlHandler(Refuse, TRUE);
        raise(SIGTERM);
        Hold(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST_F(ConsoleDeathTest, ASignalWhileTheHandlersHaveTheLastOneEndsTheProcess) {
  EXPECT_EXIT(
      {
        SetConsoleCtrlHandler(Hold, TRUE);
        raise(SIGINT);
        Eventually([] { return calls > 0; });
        raise(SIGINT);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGINT), "");
}

TEST_F(ConsoleDeathTest, ASignalInheritedAsIgnoredStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        SetConsoleCtrlHandler(Take, TRUE);
        raise(SIGHUP);
        raise(SIGINT);
        Eventually([] { return calls > 0; });
        std::_Exit(takenEvent == CTRL_C_EVENT && calls == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleDeathTest, EndProcessByConsoleEventEndsItByTheEventsSignal) {
  EXPECT_EXIT(host::EndProcessByConsoleEvent(CTRL_CLOSE_EVENT), testing::KilledBySignal(SIGHUP), "");
}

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

// The scratch folder of the second-signal test, named in the environment:
// the child that the test starts for the death test (a new run of this
// program, which runs the test's body again up to its statement) finds it
// there, and makes none of its own, which its death would leave behind.
constexpr char kSignalFolder[] = "KADRO_SECOND_SIGNAL_FOLDER";

std::string SignalFolder() { return std::string(std::getenv(kSignalFolder)) + "/"; }

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// Two files being written under temporary names in the parent's folder,
// then SIGINT, which `handler` takes, and a few milliseconds later SIGTERM,
// which no handler takes.
[[noreturn]] void SignalTwiceWhileWriting(PHANDLER_ROUTINE handler) {
  const std::string folder = SignalFolder();
  std::unique_ptr<host::PendingFile> first;
  std::unique_ptr<host::PendingFile> second;
  if (host::PendingFile::CreateNamed(folder + "f1.bmp", &first) != 0 ||
      host::PendingFile::CreateNamed(folder + "f2.bmp", &second) != 0 || NamesIn(folder).size() != 2) {
    std::_Exit(1);
  }
  SetConsoleCtrlHandler(Refuse, TRUE);
  SetConsoleCtrlHandler(handler, TRUE);
  const int before = calls;
  raise(SIGINT);
  Eventually([before] { return calls > before; });
  SetConsoleCtrlHandler(handler, FALSE);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  raise(SIGTERM);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// A second signal ends the process at once, whether the handlers refuse it
// or it comes while they still have the first; the files being written
// under a temporary name go with it, as unnamed ones would.
TEST_F(ConsoleDeathTest, ASecondSignalRemovesTheFilesBeingWrittenUnderATemporaryName) {
  const struct {
    const char* what;
    PHANDLER_ROUTINE handler;
  } cases[] = {{"refused", Take}, {"while the first is with the handlers", Hold}};
  std::optional<kadro_test::TempFolder> scratch;
  if (std::getenv(kSignalFolder) == nullptr) {
    scratch.emplace();
    setenv(kSignalFolder, scratch->path().c_str(), 1);
  }
  const std::string folder = SignalFolder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(SignalTwiceWhileWriting(c.handler), testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{});
  }
  if (scratch.has_value()) unsetenv(kSignalFolder);
}

}  // namespace
