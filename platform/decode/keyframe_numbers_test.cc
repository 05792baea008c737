#include "platform/decode/keyframe_numbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Packet {
  int64_t pts;
  bool key;
  bool discard = false;
};

struct NumbersCase {
  const char* name;
  int64_t first;
  std::vector<Packet> packets;   // in decoding order
  std::vector<int64_t> numbers;  // of the keyframes, in the order shown
};

TEST(KeyframeNumbersTest, NumbersEachKeyframeByTheFramesShownBeforeIt) {
  const NumbersCase cases[] = {
      {"in order", 0, {{0, true}, {1, false}, {2, false}, {3, true}, {4, false}}, {0, 3}},
      // I0 P3 B1 B2 I6 B4 B5: B-frames of the GOP before come after the keyframe.
      {"open GOP",
       0,
       {{0, true}, {3, false}, {1, false}, {2, false}, {6, true}, {4, false}, {5, false}, {9, true}},
       {0, 6, 7}},
      {"from a seek", 120, {{40, true}, {41, false}, {42, false}, {43, true}}, {120, 123}},
      // A frame that an edit list discards is no frame.
      {"discarded", 0, {{-1, false, true}, {0, true}, {1, false}, {2, true}}, {0, 2}},
  };
  for (const NumbersCase& c : cases) {
    platform::KeyframeNumbers numbers(c.first);
    std::vector<int64_t> keys;
    for (const Packet& p : c.packets) {
      platform::PacketPtr packet(av_packet_alloc());
      packet->pts = p.pts;
      packet->flags = (p.key ? AV_PKT_FLAG_KEY : 0) | (p.discard ? AV_PKT_FLAG_DISCARD : 0);
      EXPECT_EQ(p.key, numbers.Read(*packet)) << c.name;
      if (p.key) keys.push_back(p.pts);
    }
    std::vector<int64_t> got;
    for (const int64_t pts : keys) {
      EXPECT_TRUE(numbers.IsKeyframe(pts)) << c.name;
      got.push_back(numbers.NumberOf(pts));
    }
    EXPECT_EQ(c.numbers, got) << c.name;
    EXPECT_FALSE(numbers.IsKeyframe(1)) << c.name;
  }
}

}  // namespace
