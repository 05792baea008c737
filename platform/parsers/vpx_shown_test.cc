#include "platform/parsers/vpx_shown.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ShownCase {
  const char* name;
  std::vector<uint8_t> data;
  bool shows;
};

TEST(VpxShownTest, Vp8ShowsAllButAltRefFrames) {
  const ShownCase cases[] = {
      {"key frame, shown", {0x10, 0x02, 0x00, 0x9d, 0x01, 0x2a}, true},
      {"inter frame, shown", {0x31, 0x01, 0x00}, true},
      {"alt-ref, hidden", {0x21, 0x01, 0x00}, false},
      {"cut short", {0x10, 0x02}, false},
  };
  for (const ShownCase& c : cases) EXPECT_EQ(c.shows, platform::Vp8Shows(c.data.data(), c.data.size())) << c.name;
}

TEST(VpxShownTest, Vp9ShowsAllButHiddenFramesAlone) {
  // The first byte: frame marker 10, profile bits (low, high), then
  // show_existing_frame, frame_type, show_frame (profiles 0 to 2).
  const ShownCase cases[] = {
      {"profile 0, key frame, shown", {0x82, 0x49, 0x83}, true},
      {"profile 0, inter frame, hidden", {0x84, 0x00}, false},
      {"profile 0, inter frame, shown", {0x86, 0x00}, true},
      {"profile 1, hidden", {0xa4, 0x00}, false},
      // Profile 3 has a reserved bit before show_existing_frame.
      {"profile 3, shown", {0xb1, 0x80}, true},
      {"profile 3, hidden", {0xb0, 0x00}, false},
      {"a frame shown again", {0x88}, true},
      {"not VP9's frame marker", {0x46, 0x00}, false},
      {"empty", {}, false},
      // Two frames of 2 and 1 bytes, the first hidden; index c1 02 01 c1.
      {"superframe", {0x84, 0x00, 0x86, 0xc1, 0x02, 0x01, 0xc1}, true},
      // A marker-like last byte whose index doesn't begin with it.
      {"hidden frame ending like an index", {0x84, 0x00, 0x00, 0x00, 0xc1}, false},
  };
  for (const ShownCase& c : cases) EXPECT_EQ(c.shows, platform::Vp9Shows(c.data.data(), c.data.size())) << c.name;
}

}  // namespace
