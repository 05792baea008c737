#include "platform/editing/frame_prefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "host/error_info.h"
#include "testing/error_reason.h"

namespace platform {
namespace {

// The loads a test's fake loader made, and a gate that holds back the
// loads of images whose name starts with "slow" until it opens.
struct Loads {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> started;
  int furthest = -1;  // the highest image number started
  bool open = false;
  bool slowFinished = false;

  void Open() {
    std::lock_guard<std::mutex> hold(lock);
    open = true;
    changed.notify_all();
  }
};

// Images are named by a number, its picture's bytes: "7" loads as a frame
// of 7s; "bad..." fails with a reason naming it; "huge" runs out of memory.
FramePrefetch::Load FakeLoad(const std::shared_ptr<Loads>& loads) {
  return [loads](BitmapLoader&, const std::string& image, Fitting, uint8_t* frame) -> HRESULT {
    {
      std::unique_lock<std::mutex> hold(loads->lock);
      loads->started.push_back(image);
      loads->changed.notify_all();
      if (std::isdigit(static_cast<unsigned char>(image[0])))
        loads->furthest = std::max(loads->furthest, std::stoi(image));
      if (image.starts_with("slow")) {
        loads->changed.wait(hold, [&] { return loads->open; });
        loads->slowFinished = true;
        loads->changed.notify_all();
      }
    }
    if (image.starts_with("bad")) return host::FailWithDescription(E_FAIL, image + ": broken");
    if (image == "huge") throw std::bad_alloc();
    if (image.starts_with("slow")) return S_OK;
    std::fill(frame, frame + 16, static_cast<uint8_t>(std::stoi(image)));
    return S_OK;
  };
}

// Ten images at 10 per second in a group of 2x2 pictures at 10 frames per
// second; or those given.
GroupPlan Plan(std::vector<std::string> images = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
               REFERENCE_TIME start = 0, double fps = 10, REFERENCE_TIME end = 10000000) {
  const auto stop = static_cast<REFERENCE_TIME>(start + images.size() * 10000000 / fps);
  return GroupPlan{{2, 2, 24}, 10, end, {{SourcePlan{start, stop, fps, std::move(images)}}}};
}

// The first byte of each frame from `first` to `last`, or -1 at a failure.
std::vector<int> TakeFrames(FramePrefetch& prefetch, int64_t first, int64_t last) {
  std::vector<int> bytes;
  for (int64_t k = first; k <= last; ++k) {
    const uint8_t* frame = nullptr;
    bytes.push_back(SUCCEEDED(prefetch.Take(k, &frame)) ? frame[0] : -1);
  }
  return bytes;
}

TEST(FramePrefetchTest, HandsOutEachFramesPictureInOrderLoadingEachImageOnce) {
  // Images at 5 per second from 0.2 s to 0.8 s in a group at 10 frames per
  // second that ends at 1 s: black before and after the source.
  const GroupPlan plan = Plan({"1", "2", "3"}, 2000000, 5);
  for (size_t frames : {2, 3, 5}) {
    auto loads = std::make_shared<Loads>();
    FramePrefetch prefetch(plan, frames, FakeLoad(loads));
    prefetch.Restart(0, 1e7);
    EXPECT_EQ(TakeFrames(prefetch, 0, 9), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 0, 0})) << frames;
    std::lock_guard<std::mutex> hold(loads->lock);
    std::sort(loads->started.begin(), loads->started.end());
    EXPECT_EQ(loads->started, (std::vector<std::string>{"1", "2", "3"})) << frames;
  }
}

TEST(FramePrefetchTest, LoadsNoFurtherAheadThanItsFrames) {
  const GroupPlan plan = Plan();
  for (size_t frames : {2, 4}) {
    auto loads = std::make_shared<Loads>();
    FramePrefetch prefetch(plan, frames, FakeLoad(loads));
    prefetch.Restart(0, 1e7);
    for (int64_t k = 0; k < 10; ++k) {
      EXPECT_EQ(TakeFrames(prefetch, k, k), std::vector<int>{static_cast<int>(k)});
      std::lock_guard<std::mutex> hold(loads->lock);
      EXPECT_LE(loads->furthest, k + static_cast<int64_t>(frames) - 1) << frames;
    }
  }
}

// The frames before a picture that fails come as they are; its own frame
// fails with its reason, on the thread that takes it, whichever loaded it.
TEST(FramePrefetchTest, APictureThatFailsFailsAtItsFrameWithItsReason) {
  const struct {
    std::string image;
    HRESULT hr;
    std::string reason;
  } cases[] = {
      {"bad2", E_FAIL, "bad2: broken"},
      {"huge", E_OUTOFMEMORY, "none"},
  };
  for (const auto& c : cases) {
    auto loads = std::make_shared<Loads>();
    const GroupPlan plan = Plan({"0", "1", c.image, "3", "4"});
    FramePrefetch prefetch(plan, 4, FakeLoad(loads));
    prefetch.Restart(0, 1e7);
    EXPECT_EQ(TakeFrames(prefetch, 0, 1), (std::vector<int>{0, 1})) << c.image;
    SetErrorInfo(0, nullptr);
    const uint8_t* frame = nullptr;
    EXPECT_EQ(prefetch.Take(2, &frame), c.hr) << c.image;
    EXPECT_EQ(kadro_test::TakeReason(), c.reason) << c.image;
  }
}

// A renderer's second pass, or a stop's: the frames from the first again,
// up to the new stop.
TEST(FramePrefetchTest, RestartLoadsAgainFromTheFirstFrame) {
  auto loads = std::make_shared<Loads>();
  const GroupPlan plan = Plan();
  FramePrefetch prefetch(plan, 3, FakeLoad(loads));
  prefetch.Restart(0, 1e7);
  EXPECT_EQ(TakeFrames(prefetch, 0, 5), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  prefetch.Restart(1, 4e6);
  EXPECT_EQ(TakeFrames(prefetch, 1, 3), (std::vector<int>{1, 2, 3}));
  std::lock_guard<std::mutex> hold(loads->lock);
  EXPECT_LE(loads->furthest, 7);
}

// A restart while a load runs: of two frames, one is held by the load the
// stream dropped, and the next frame's picture loads once that load is
// over, in its slot; that picture is handed out, not the one before it (a
// second pass on a two-core machine repeated its frames so).
TEST(FramePrefetchTest, AFrameQueuedOnceADroppedLoadEndsGetsItsOwnPicture) {
  auto loads = std::make_shared<Loads>();
  const GroupPlan plan = Plan({"0", "1", "slow", "3"});
  FramePrefetch prefetch(plan, 2, FakeLoad(loads));
  prefetch.Restart(0, 1e7);
  EXPECT_EQ(TakeFrames(prefetch, 0, 1), (std::vector<int>{0, 1}));
  {
    std::unique_lock<std::mutex> hold(loads->lock);
    loads->changed.wait(hold, [&] { return loads->started.size() == 3; });
  }
  prefetch.Restart(0, 1e7);
  EXPECT_EQ(TakeFrames(prefetch, 0, 0), std::vector<int>{0});
  loads->Open();
  EXPECT_EQ(TakeFrames(prefetch, 1, 1), std::vector<int>{1});
}

// A load that never ends (an image that is a pipe nobody writes) holds up
// neither the prefetch's end nor another pass; it ends on its own, and
// the last to end frees what they shared (the sanitizers check).
TEST(FramePrefetchTest, ALoadThatHangsHoldsNothingUp) {
  auto loads = std::make_shared<Loads>();
  std::weak_ptr<Loads> held = loads;
  const GroupPlan plan = Plan({"0", "slow", "2"});
  {
    FramePrefetch prefetch(plan, 2, FakeLoad(loads));
    prefetch.Restart(0, 1e7);
    EXPECT_EQ(TakeFrames(prefetch, 0, 0), std::vector<int>{0});
    {
      std::unique_lock<std::mutex> hold(loads->lock);
      loads->changed.wait(hold, [&] { return loads->started.size() == 2; });
    }
    // Frame 0's slot, or the one the stuck load frees, is enough to go on.
    prefetch.Restart(0, 1e6);
    EXPECT_EQ(TakeFrames(prefetch, 0, 0), std::vector<int>{0});
  }
  loads->Open();
  // The loader goes with the last call; then only the test holds `loads`.
  std::unique_lock<std::mutex> hold(loads->lock);
  loads->changed.wait(hold, [&] { return loads->slowFinished; });
  hold.unlock();
  while (held.use_count() > 1) std::this_thread::yield();
}

}  // namespace
}  // namespace platform
