/*
 * Checks DibStride against worked rows: 642 pixels at 24 bits are 1926 bytes and pad to 1928,
 * while 4 pixels fill 12 exactly.
 */
#include "platform/dib/dib_format.h"

#include <gtest/gtest.h>

namespace {

TEST(DibFormatTest, DibRowsArePaddedToFourBytes) {
  const struct {
    LONG width;
    WORD bitCount;
    LONG stride;
  } cases[] = {{1, 24, 4},      {2, 24, 8},       {3, 24, 12}, {4, 24, 12}, {5, 24, 16},
               {642, 24, 1928}, {1366, 24, 4100}, {1, 8, 4},   {5, 8, 8},   {3, 32, 12}};
  for (const auto& c : cases)
    EXPECT_EQ(c.stride, platform::DibStride(c.width, c.bitCount)) << c.width << "x" << c.bitCount;
}

}  // namespace
