// The pool that the encoders' scratch comes from: items come back to be
// handed out again, and a limit holds a taker back until one is given back.
#include "platform/imaging/scratch_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

TEST(ScratchPool, HandsOutWhatCameBack) {
  ScratchPool<int> pool;
  std::unique_ptr<int> first = pool.Take();
  int* const kept = first.get();
  pool.Give(std::move(first));
  EXPECT_EQ(pool.Take().get(), kept);
}

TEST(ScratchPool, ALimitHoldsATakerBackUntilOneIsGiven) {
  ScratchPool<int> pool;
  std::unique_ptr<int> first = pool.Take(2);
  std::unique_ptr<int> second = pool.Take(2);
  std::atomic<bool> took{false};
  std::thread third([&] {
    pool.Give(pool.Take(2));
    took = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(took);
  // Without a limit nothing waits.
  pool.Give(pool.Take());
  EXPECT_FALSE(took);
  pool.Give(std::move(first));
  third.join();
  EXPECT_TRUE(took);
  pool.Give(std::move(second));
}

}  // namespace
}  // namespace platform
