#include "platform/decode/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The times in milliseconds Counted() gives frames of a 25-frame stream whose timestamps
// (libavformat's count of its packets, in 1/1200000 s) are the pairs'
// second, numbered the pairs' first.
std::vector<int64_t> CountedTimes(const std::vector<std::pair<int64_t, int64_t>>& frames) {
  AVStream stream{};
  stream.time_base = {1, 1200000};
  stream.r_frame_rate = {25, 1};
  stream.start_time = 0;
  FrameClock clock(stream);
  AVFrame frame{};
  std::vector<int64_t> times;
  for (const auto& [number, pts] : frames) {
    frame.best_effort_timestamp = pts;
    times.push_back(std::llround(clock.Counted(frame, number) * 1000.0));
  }
  return times;
}

// In a stream whose timestamps only count its packets, a count that damage
// threw off (a picture lost, or a header that libavformat's parser read
// wrong) is no time: a frame's time is its number's, from the first frame
// on, also where the decode starts at a keyframe past the start.
TEST(FrameClockTest, CountedTimesAreTheFramesNumbers) {
  EXPECT_EQ(CountedTimes({{0, 0}, {1, 48000}, {2, 1680000}, {3, 96000}, {5, 144000}}),
            (std::vector<int64_t>{0, 40, 80, 120, 200}));
  EXPECT_EQ(CountedTimes({{10, 480000}, {11, 240000}, {12, 576000}}), (std::vector<int64_t>{400, 440, 480}));
}

}  // namespace
}  // namespace platform
