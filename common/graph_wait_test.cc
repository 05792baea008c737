/*
 * Pins down ProgressPercent's arithmetic, including negative positions, positions past the end and
 * values too large for the result.
 */
#include "common/graph_wait.h"

#include <gtest/gtest.h>

namespace {

struct PercentCase {
  REFERENCE_TIME rtNow;
  REFERENCE_TIME rtTotal;
  int percent;
};

TEST(ProgressPercent, IsSigned64BitArithmeticShownAs32Bits) {
  // In the last case the product 9223372036854775900 wraps to -9223372036854775716; divided by
  // 1000, its low 32 bits are 1511828489.
  const PercentCase cases[] = {
      {0, 1000, 0},
      {500, 1000, 50},
      {1000, 1000, 100},
      {16666666, 33333333, 49},
      {-500, 1000, -50},
      {-2, 3, -66},  // truncated toward zero
      {3000, 1000, 300},
      {42949673, 1, 4},                                // 4294967300: its low 32 bits
      {INT64_C(92233720368547759), 1000, 1511828489},  // the product wraps at 64 bits first
  };
  for (const PercentCase& c : cases) {
    EXPECT_EQ(ProgressPercent(c.rtNow, c.rtTotal), c.percent) << c.rtNow << " of " << c.rtTotal;
  }
}

}  // namespace
