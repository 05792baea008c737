/*
 * Checks which frames survive thinning to a rate, and where slots begin. Times builds evenly
 * spaced timestamps, optionally jittered, and Rounded coarsens them; Kept feeds a list through
 * Take in order and returns the indices kept. The table compares these with Every's regular
 * pattern or a handwritten list. SlotOf is then tested directly at its edges.
 */
#include "extract/frame_slots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The times of `count` frames at `fps`, each moved by jitter[i % size].
std::vector<double> Times(int count, double fps, std::vector<double> jitter = {0.0}) {
  std::vector<double> times;
  // Dividing i afresh keeps rounding error from building up over hundreds of frames. `jitter` must
  // not be empty, as its size is the divisor.
  for (int i = 0; i < count; ++i) times.push_back(i / fps + jitter[static_cast<size_t>(i) % jitter.size()]);
  return times;
}

// Milliseconds, as Matroska keeps them.
std::vector<double> Rounded(std::vector<double> times) {
  // At 30 fps frame 1 becomes 0.033 s, and 0.033 * 30 = 0.99 falls in slot 0 without the margin;
  // with it, 0.038 * 30 = 1.14 reaches slot 1.
  for (double& time : times) time = std::round(time * 1000.0) / 1000.0;
  return times;
}

std::vector<int> Kept(double rate, const std::vector<double>& times) {
  // Take remembers the last kept slot, so each call needs its own object.
  FrameSlots slots(rate);
  std::vector<int> kept;
  for (size_t i = 0; i < times.size(); ++i) {
    if (slots.Take(times[i])) kept.push_back(static_cast<int>(i));
  }
  return kept;
}

// `step` must be positive, or the loop never ends.
std::vector<int> Every(int step, int count) {
  std::vector<int> numbers;
  for (int i = 0; i < count; i += step) numbers.push_back(i);
  return numbers;
}

struct SlotCase {
  const char* what;
  double rate;
  std::vector<double> times;
  std::vector<int> kept;
};

TEST(FrameSlotsTest, KeepsTheFirstFrameOfEachSlot) {
  const double nan = std::nan("");
  const double ntsc = 30000.0 / 1001.0;
  const SlotCase cases[] = {
      {"30 fps at 30", 30.0, Times(90, 30.0), Every(1, 90)},
      {"25 fps at 30", 30.0, Times(50, 25.0), Every(1, 50)},
      {"60 fps at 30", 30.0, Times(120, 60.0), Every(2, 120)},
      {"30 fps at 10", 10.0, Times(90, 30.0), Every(3, 90)},
      {"30 fps at 24", 24.0, Times(13, 30.0), {0, 2, 3, 4, 5, 7, 8, 9, 10, 12}},
      {"30 fps at 1", 1.0, Times(91, 30.0), {0, 30, 60, 90}},
      {"30 fps at 0.1", 0.1, Times(601, 30.0), {0, 300, 600}},
      {"30 fps in milliseconds at 30", 30.0, Rounded(Times(300, 30.0)), Every(1, 300)},
      {"30 fps in milliseconds at 1", 1.0, Rounded(Times(91, 30.0)), {0, 30, 60, 90}},
      {"29.97 fps at 30", 30.0, Times(600, ntsc), Every(1, 600)},
      {"29.97 fps jittering by 3 ms at 30", 30.0, Times(600, ntsc, {0.003, -0.003, 0.0, -0.003, 0.003}), Every(1, 600)},
      // A slot of 10 ms: the margin is a quarter of it, not 5 ms.
      {"a short slot", 100.0, {0.0, 0.007, 0.0076}, {0, 2}},
      {"a frame early by the margin", 10.0, {0.0, 0.095, 0.19}, {0, 1}},
      {"a frame earlier than the margin", 10.0, {0.0, 0.0949, 0.1}, {0, 2}},
      {"a first frame late", 30.0, {0.5, 0.51, 0.53, 0.54}, {0, 2}},
      {"equal times", 30.0, {0.0, 0.0, 0.5, 0.5}, {0, 2}},
      {"times going back", 30.0, {1.0, 0.5, 1.01, 1.04}, {0, 3}},
      {"NaN times", 30.0, {0.0, nan, 0.0, 0.0, 5.0}, {0, 1, 2, 4}},
  };
  for (const SlotCase& c : cases) {
    EXPECT_EQ(Kept(c.rate, c.times), c.kept) << c.what;
  }
}

TEST(FrameSlotsTest, SlotsStartAtMultiplesOfTheStep) {
  const FrameSlots slots(24.0);
  EXPECT_EQ(slots.SlotOf(0.0), 0.0);
  EXPECT_EQ(slots.SlotOf(1.0 / 24.0 - 0.005), 1.0);
  EXPECT_EQ(slots.SlotOf(1.0 / 24.0 - 0.0051), 0.0);
  // Floor, not truncation: (-1 + 0.005) * 24 = -23.88 gives -24.
  EXPECT_EQ(slots.SlotOf(-1.0), -24.0);
}

}  // namespace
