/*
 * Runs the pool through the platform's calls and checks how often, how many at once and until when
 * callbacks run. Most tests share one callback, which records its calls in a counter on the test's
 * stack, so every call must be over before the test returns. The tests wait with the pool's own
 * wait, or poll an atomic after a close, which does not wait.
 */
#include "host/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "host/host_error.h"

namespace {

struct Counter {
  // Calls that are over, counted last, while `running` covers only calls still inside the
  // callback.
  std::atomic<int> calls{0};
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  std::chrono::milliseconds each{0};
};

void Count(PTP_CALLBACK_INSTANCE, PVOID context, PTP_WORK) {
  auto* counter = static_cast<Counter*>(context);
  const int now = ++counter->running;
  int most = counter->mostAtOnce.load();
  // A failed exchange reloads `most`, so the loop ends once another thread has recorded as much.
  // With now 3 and most 2, a rival's 4 makes the exchange fail, and 3 > 4 stops it.
  while (now > most && !counter->mostAtOnce.compare_exchange_weak(most, now)) {
  }
  std::this_thread::sleep_for(counter->each);
  --counter->running;
  // The last touch of the counter: a test that polls for the final count may destroy it right
  // after.
  ++counter->calls;
}

TEST(ThreadPoolTest, RunsEachSubmissionOnceAndWaitsForAll) {
  Counter counter;
  PTP_WORK work = CreateThreadpoolWork(Count, &counter, nullptr);
  ASSERT_NE(work, nullptr);
  for (int i = 0; i < 1000; ++i) SubmitThreadpoolWork(work);
  WaitForThreadpoolWorkCallbacks(work, FALSE);
  EXPECT_EQ(counter.calls.load(), 1000);
  EXPECT_EQ(counter.running.load(), 0);
  // A work object serves again after a wait.
  SubmitThreadpoolWork(work);
  WaitForThreadpoolWorkCallbacks(work, FALSE);
  EXPECT_EQ(counter.calls.load(), 1001);
  CloseThreadpoolWork(work);
}

TEST(ThreadPoolTest, RunsCallsOnSeveralCoresAtOnce) {
  if (host::ProcessorCount() < 2) GTEST_SKIP() << "one core";
  Counter counter;
  // Long enough for calls on different threads to overlap; instant ones could all finish on the
  // first.
  counter.each = std::chrono::milliseconds(20);
  PTP_WORK work = CreateThreadpoolWork(Count, &counter, nullptr);
  ASSERT_NE(work, nullptr);
  for (int i = 0; i < 2 * host::ProcessorCount(); ++i) SubmitThreadpoolWork(work);
  WaitForThreadpoolWorkCallbacks(work, FALSE);
  EXPECT_GE(counter.mostAtOnce.load(), 2);
  EXPECT_LE(counter.mostAtOnce.load(), host::ProcessorCount());
  CloseThreadpoolWork(work);
}

TEST(ThreadPoolTest, CancelsTheCallsNotStarted) {
  Counter counter;
  counter.each = std::chrono::milliseconds(5);
  PTP_WORK work = CreateThreadpoolWork(Count, &counter, nullptr);
  ASSERT_NE(work, nullptr);
  // With 4 cores that is 200 calls of 5 ms, some 250 ms of work, so the cancel finds many still
  // queued.
  const int submitted = 50 * host::ProcessorCount();
  for (int i = 0; i < submitted; ++i) SubmitThreadpoolWork(work);
  WaitForThreadpoolWorkCallbacks(work, TRUE);
  const int done = counter.calls.load();
  EXPECT_LT(done, submitted);
  EXPECT_EQ(counter.running.load(), 0);
  // Longer than one call takes, so a dropped call that ran after all would show in the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(counter.calls.load(), done);
  CloseThreadpoolWork(work);
}

// Closed with calls still to run, the work is released after them (the
// sanitizer's build sees a use after the release, or a leak).
TEST(ThreadPoolTest, ClosedWorkRunsItsQueuedCalls) {
  Counter counter;
  counter.each = std::chrono::milliseconds(1);
  PTP_WORK work = CreateThreadpoolWork(Count, &counter, nullptr);
  ASSERT_NE(work, nullptr);
  for (int i = 0; i < 100; ++i) SubmitThreadpoolWork(work);
  CloseThreadpoolWork(work);
  // Polls for 5000 sleeps at most, as nothing can wait on a closed work object.
  for (int waited = 0; counter.calls.load() < 100 && waited < 5000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(counter.calls.load(), 100);
}

// A call may never end (a load from a pipe nobody writes): closing the
// work does not wait for it. The call waits (10 s at most, not to hang the
// test) for the close to return.
TEST(ThreadPoolTest, CloseLeavesARunningCallToEndOnItsOwn) {
  struct Call {
    std::atomic<bool> started{false};
    std::atomic<bool> closed{false};
    std::atomic<bool> sawClose{false};
    std::atomic<bool> over{false};
  } call;
  PTP_WORK work = CreateThreadpoolWork(
      [](PTP_CALLBACK_INSTANCE, PVOID context, PTP_WORK) {
        auto* c = static_cast<Call*>(context);
        c->started = true;
        for (int waited = 0; !c->closed.load() && waited < 10000; ++waited) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Stored before `over`, which frees the test to read it and leave the scope that holds
        // `call`.
        c->sawClose = c->closed.load();
        c->over = true;
      },
      &call, nullptr);
  ASSERT_NE(work, nullptr);
  SubmitThreadpoolWork(work);
  while (!call.started.load()) std::this_thread::yield();
  CloseThreadpoolWork(work);
  // Set only once the close has returned: had the close waited for the call, the call would have
  // timed out with `sawClose` false.
  call.closed = true;
  while (!call.over.load()) std::this_thread::yield();
  EXPECT_TRUE(call.sawClose.load());
}

TEST(ThreadPoolTest, RefusesANullCallbackOrAnEnvironment) {
  // Clears the error so that the code checked below can only come from the refused call.
  SetLastError(0);
  EXPECT_EQ(CreateThreadpoolWork(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  TP_CALLBACK_ENVIRON* environment = reinterpret_cast<TP_CALLBACK_ENVIRON*>(&environment);
  EXPECT_EQ(CreateThreadpoolWork(Count, nullptr, environment), nullptr);
}

}  // namespace
