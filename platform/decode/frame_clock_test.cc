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

// The times in milliseconds Next() gives frames of a stream in 1/60 s
// whose rate is `rate` and whose frames have the timestamps given
// (kNone: none), in the order given.
constexpr int64_t kNone = AV_NOPTS_VALUE;
std::vector<int64_t> NextTimes(AVRational rate, const std::vector<int64_t>& timestamps) {
  AVStream stream{};
  stream.time_base = {1, 60};
  stream.avg_frame_rate = rate;
  stream.start_time = 0;
  FrameClock clock(stream);
  AVFrame frame{};
  std::vector<int64_t> times;
  for (const int64_t pts : timestamps) {
    frame.best_effort_timestamp = pts;
    times.push_back(std::llround(clock.Next(frame) * 1000.0));
  }
  return times;
}

// A frame without a timestamp comes one frame after the one before: the
// step seen last between two frames with timestamps, one after the other,
// which an AVI copy of a 30 fps stream (its rate counting the empty chunks
// between frames, 60) and a stream that changes its rate show, else the
// stream's rate.
TEST(FrameClockTest, AFrameWithoutATimestampComesOneStepSeenLater) {
  const struct {
    AVRational rate;
    std::vector<int64_t> timestamps;
    std::vector<int64_t> times;
  } cases[] = {
      {{60, 1}, {0, 2, 4, kNone, kNone}, {0, 33, 67, 100, 133}},
      {{30, 1}, {0, 2, 3, kNone}, {0, 33, 50, 67}},
      {{60, 1}, {0, kNone, 4, kNone}, {0, 17, 67, 83}},
      {{30, 1}, {kNone, kNone, 6}, {0, 33, 100}},
  };
  for (const auto& c : cases) EXPECT_EQ(NextTimes(c.rate, c.timestamps), c.times);
}

}  // namespace
}  // namespace platform
