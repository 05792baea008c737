/*
 * Runs SourceDuration over two tables, one of inputs it accepts and one of inputs it refuses. Each
 * case checks the HRESULT, the text captured from stdout and the output value together, since
 * callers see all three. An accepted case must print nothing, and a refused one must print its
 * exact line and leave the output as it was.
 */
#include "assemble/source_duration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct DurationCase {
  LONG frames;
  double rate;
  REFERENCE_TIME duration;
};

TEST(SourceDuration, DropsTheFraction) {
  // 10 frames at 29.97 give 100,000,000 / 29.97 = 3336670.003, stored as 3336670. Negative and
  // zero frame counts are accepted, and so is the limit rate itself, where 6 frames last 6 units.
  const DurationCase cases[] = {
      {100, 30.0, 33333333}, {1, 30.0, 333333},    {1, 7.0, 1428571},
      {15, 15.0, 10000000},  {10, 29.97, 3336670}, {300, 25.0, 120000000},
      {-3, 30.0, -1000000},  {0, 30.0, 0},         {2147483647, 0.01, INT64_C(2147483647000000000)},
      {6, 10000000.0, 6},    {6, 75000.0, 800},    {6, 1e-6, INT64_C(60000000000000)},
  };
  for (const DurationCase& c : cases) {
    // No case expects -1, so a call that returned S_OK without storing a result would show.
    REFERENCE_TIME duration = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SourceDuration(c.frames, c.rate, &duration), S_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(duration, c.duration) << c.frames << " at " << c.rate;
  }
}

struct RefusedCase {
  LONG frames;
  double rate;
  std::string line;
};

TEST(SourceDuration, RefusesRatesAndLengthsItCannotUse) {
  const double inf = std::numeric_limits<double>::infinity();
  // 2147483647 frames at 0.001 come to about 2.1e19 units, beyond the signed 64-bit limit of about
  // 9.2e18; at 0.01, in the table above, they still fit.
  const RefusedCase cases[] = {
      {10, 0.0, "The frame rate 0 is not a finite number above 0.\r\n"},
      {10, -25.0, "The frame rate -25 is not a finite number above 0.\r\n"},
      {10, std::nan(""), "The frame rate nan is not a finite number above 0.\r\n"},
      {10, inf, "The frame rate inf is not a finite number above 0.\r\n"},
      {10, -inf, "The frame rate -inf is not a finite number above 0.\r\n"},
      {6, 10000000.5, "The frame rate 10000000.5 is above 10000000: a video's clock counts in steps of 100 ns.\r\n"},
      {6, 3e8, "The frame rate 300000000 is above 10000000: a video's clock counts in steps of 100 ns.\r\n"},
      {2147483647, 0.001, "A video of 2147483647 frames at 0.001 frames per second is too long.\r\n"},
      {-2147483647 - 1, 0.001, "A video of -2147483648 frames at 0.001 frames per second is too long.\r\n"},
      {1, 1e-300, "A video of 1 frames at 1e-300 frames per second is too long.\r\n"},
  };
  for (const RefusedCase& c : cases) {
    // The 7 must survive the call: a refusal may not write to the output.
    REFERENCE_TIME duration = 7;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SourceDuration(c.frames, c.rate, &duration), E_INVALIDARG);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(duration, 7);
  }
}

}  // namespace
