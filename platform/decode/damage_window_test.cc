#include "platform/decode/damage_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Damage told late, by frame threads, began earlier or ends later than
// first thought; the frames before it stay whole.
TEST(DamageWindowTest, DamageToldLateWidensTheWindow) {
  DamageWindow window;
  EXPECT_FALSE(window.SeenEver());
  window.Open(7, 3, 8);
  window.Open(9, 5, 6);
  EXPECT_TRUE(window.Lasts());
  EXPECT_EQ(window.LastWholePts(), 7);
  EXPECT_FALSE(window.Reaches(2));
  EXPECT_TRUE(window.Reaches(3));
  EXPECT_FALSE(window.EndsAt(7));
  EXPECT_TRUE(window.EndsAt(8));
}

// Damage the demuxer reports alone doesn't spread to the frames decoded
// after it; the decoder's and lost frames do, until it is mended.
TEST(DamageWindowTest, OnlyDamageThatSpreadsMarksTheFramesAfterIt) {
  DamageWindow window;
  window.Open(kUnknown, 0, 0);
  EXPECT_FALSE(window.Spreads());
  window.Spread();
  EXPECT_TRUE(window.Spreads());
  window.Mend();
  EXPECT_FALSE(window.Lasts());
  EXPECT_FALSE(window.Spreads());
  EXPECT_TRUE(window.SeenEver());
  window.OpenSpreading(kUnknown, 4, 4);
  EXPECT_TRUE(window.Spreads());
  EXPECT_EQ(window.LastWholePts(), kUnknown);
}

TEST(DamageWindowTest, LoggedPacketsAreTakenOnce) {
  DamageWindow window;
  window.Logged(3);
  window.Logged(6);
  EXPECT_EQ(window.TakeFirstLogged(4, 5), kUnknown);
  EXPECT_EQ(window.TakeFirstLogged(2, 9), 3);
  EXPECT_FALSE(window.TakeLogged(3));
  EXPECT_TRUE(window.TakeLogged(6));
  EXPECT_FALSE(window.TakeLogged(6));
}

}  // namespace
}  // namespace platform
