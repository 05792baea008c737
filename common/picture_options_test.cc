/*
 * Checks the side that FitSize derives from the aspect, and that a derived side above the limit is
 * refused with one printed line and untouched outputs.
 */
#include "common/picture_options.h"

#include <gtest/gtest.h>

#include "testing/stdout_capture.h"
#include "testing/temp_folder.h"

namespace {

TEST(PictureOptionsTest, FitSizeTakesAZeroSideFromTheAspect) {
  const struct {
    LONG width, height;
    LONGLONG aspectX, aspectY;
    LONG fittedWidth, fittedHeight;
  } cases[] = {
      {640, 480, 16, 9, 640, 480},     // both given: the aspect doesn't count
      {0, 576, 16, 9, 1024, 576},      // anamorphic PAL at 16:9
      {1024, 0, 16, 9, 1024, 576},     //
      {0, 100, 3, 2, 150, 100},        //
      {0, 101, 4, 3, 135, 101},        // 134.67 to the nearest
      {0, 3, 1, 2, 2, 3},              // 1.5: halves go up
      {0, 1, 1, 1000, 1, 1},           // never below 1
      {0, 16384, 1, 1, 16384, 16384},  // the largest side is allowed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.aspectX << ":" << c.aspectY);
    LONG width = 0;
    LONG height = 0;
    // The rounding is done in integers as (2n + d) / 2d: 101 high at 4:3 gives (808 + 3) / 6 =
    // 135, and 1 high at 1:1000 gives 1002 / 2000 = 0, raised to 1.
    ASSERT_EQ(S_OK, FitSize({c.width, c.height, 0}, c.aspectX, c.aspectY, &width, &height));
    EXPECT_EQ(c.fittedWidth, width);
    EXPECT_EQ(c.fittedHeight, height);
  }
}

TEST(PictureOptionsTest, FitSizeRefusesASideAboveTheLargest) {
  kadro_test::TempFolder folder;
  kadro_test::StdoutCapture capture(folder.Path("stdout"));
  // 7 is neither an asked nor a fitted side, so a write to the outputs before the refusal would
  // show.
  LONG width = 7;
  LONG height = 7;
  EXPECT_EQ(E_INVALIDARG, FitSize({0, 10000, 0}, 2, 1, &width, &height));
  EXPECT_EQ("The size 0x10000 is 20000x10000 at the picture's aspect, above 16384 pixels on a side.\r\n",
            capture.Finish());
  EXPECT_EQ(7, width);
  EXPECT_EQ(7, height);
}

}  // namespace
