/*
 * Checks VideoRate's numerator and denominator exactly, for NTSC rates, plain decimals, a rate
 * with no short decimal, and values that are no rate.
 */
#include "platform/mux/video_rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

TEST(VideoRateTest, NtscRatesAndExactDecimals) {
  // Near misses mark the edge of the NTSC window: 23.98 lies about 0.004 from 24000/1001, so it
  // stays 2398/100, reduced to 1199/50.
  struct {
    double fps;
    int num;
    int den;
  } const cases[] = {
      {29.97, 30000, 1001},  {29.970029, 30000, 1001},
      {23.976, 24000, 1001}, {23.98, 1199, 50},
      {59.94, 60000, 1001},  {119.88, 120000, 1001},
      {30, 30, 1},           {24, 24, 1},
      {12.5, 25, 2},         {23.5, 47, 2},
      {29.968, 3746, 125},   {0.5, 1, 2},
      {1000, 1000, 1},       {33.333, 33333, 1000},
      {1e-7, 1, 10000000},   {29.98, 1499, 50},
      {1.0 / 3.0, 1, 3},  // no decimal text fits: the closest fraction
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    const AVRational rate = VideoRate(c.fps);
    EXPECT_EQ(rate.num, c.num);
    EXPECT_EQ(rate.den, c.den);
  }
}

// The zero numerator matters to callers: GifWriter::Connect refuses a rate by it.
TEST(VideoRateTest, NoRateForWhatIsNotARate) {
  for (const double fps : {0.0, -30.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(VideoRate(fps).num, 0) << fps;
    EXPECT_EQ(VideoRate(fps).den, 0) << fps;
  }
}

}  // namespace
}  // namespace platform
