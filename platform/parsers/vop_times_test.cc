#include "platform/parsers/vop_times.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/bit_writer.h"
#include "testing/joined_bytes.h"

namespace platform {
namespace {

using fake::Bytes;
using fake::Fields;
using fake::Join;

enum Type : uint32_t { kI = 0, kP = 1, kB = 2, kS = 3 };

// A rectangular layer header (version 1) whose clock ticks `resolution`
// times a second, of 320 x 240 pixels, with sprites or not.
Bytes Layer(uint32_t resolution, bool sprites = false) {
  return Join({{0, 0, 1, 0x20},
               Fields({{0, 1},
                       {1, 8},
                       {0, 1},
                       {1, 4},
                       {0, 1},
                       {0, 2},
                       {1, 1},
                       {resolution, 16},
                       {1, 1},
                       {0, 1},
                       {1, 1},
                       {320, 13},
                       {1, 1},
                       {240, 13},
                       {1, 1},
                       {0, 2},
                       {sprites ? 1u : 0u, 1},
                       {0x7f, 7}})});
}

// One of version 2 with every optional field before the clock (the control
// fields, buffer sizes and all) and a fixed tick count after it.
Bytes FullLayer(uint32_t resolution, int bits) {
  return Join(
      {{0, 0, 1, 0x20}, Fields({{0, 1},    {1, 8},           {1, 1}, {2, 4}, {3, 3},       {15, 4}, {12, 8},   {11, 8},
                                {1, 1},    {1, 2},           {0, 1}, {1, 1}, {0, 32},      {0, 32}, {0, 15},   {0, 2},
                                {1, 1},    {resolution, 16}, {1, 1}, {1, 1}, {1001, bits}, {1, 1},  {320, 13}, {1, 1},
                                {240, 13}, {1, 1},           {0, 2}, {0, 2}, {0x7f, 7}})});
}

Bytes Group(uint32_t hours, uint32_t minutes, uint32_t seconds) {
  return Join({{0, 0, 1, 0xb3}, Fields({{hours, 5}, {minutes, 6}, {1, 1}, {seconds, 6}, {0, 2}, {0, 4}})});
}

// A picture header: its type, the seconds since the reference before, its
// tick (`bits` of it), whether it is coded, and a little picture data.
Bytes Picture(Type type, int elapsed, uint32_t tick, int bits, bool coded = true, bool marker = true) {
  return Join({{0, 0, 1, 0xb6},
               Fields({{type, 2},
                       {(1u << elapsed) - 1, elapsed},
                       {0, 1},
                       {marker ? 1u : 0u, 1},
                       {tick, bits},
                       {1, 1},
                       {coded ? 1u : 0u, 1},
                       {0x2a5, 10}}),
               {0x12, 0x34}});
}

// Each packet's time ("?" where it has none), "!" after one that is not one
// whole, readable picture.
std::string Times(const std::vector<Bytes>& packets) {
  VopTimes times;
  std::string said;
  for (const Bytes& data : packets) {
    const std::optional<int64_t> time = times.Read(data.data(), data.size());
    said += (time ? std::to_string(*time) : "?") + (times.Whole() ? " " : "! ");
  }
  return said;
}

// The times FFmpeg's decoder gives the pictures: a B-frame counts its
// seconds from the reference before the one it is decoded after, a
// reference from the reference before it; a group header sets the seconds.
TEST(VopTimesTest, PicturesAreTimedInTheLayersClock) {
  const struct {
    const char* what;
    std::vector<Bytes> packets;
    std::string said;
  } cases[] = {
      {"B-frames at 25 a second",
       {Join({Layer(25), Group(0, 0, 0), Picture(kI, 0, 0, 5)}), Picture(kP, 0, 3, 5), Picture(kB, 0, 1, 5),
        Picture(kB, 0, 2, 5)},
       "0 3 1 2 "},
      {"over a second's end, B-frames counted from the reference before",
       {Join({Layer(25), Picture(kI, 0, 23, 5)}), Picture(kP, 1, 1, 5), Picture(kB, 0, 24, 5), Picture(kB, 1, 0, 5),
        Picture(kP, 0, 4, 5)},
       "23 26 24 25 29 "},
      {"a clock of 30000 ticks and every optional field of the layer",
       {Join({FullLayer(30000, 15), Picture(kI, 0, 0, 15)}), Picture(kP, 0, 1001, 15), Picture(kP, 0, 2002, 15)},
       "0 1001 2002 "},
      {"sprite pictures where the layer has sprites, and where it has none",
       {Join({Layer(25, true), Picture(kI, 0, 0, 5)}), Picture(kS, 0, 1, 5), Join({Layer(25), Picture(kI, 0, 2, 5)}),
        Picture(kS, 0, 3, 5)},
       "0 1 2 ?! "},
      {"a group's time code",
       {Join({Layer(10), Group(1, 2, 3), Picture(kI, 0, 5, 4)}), Picture(kP, 0, 6, 4),
        Join({Group(0, 0, 7), Picture(kI, 0, 0, 4)})},
       "37235 37236 70 "},
      {"no layer header before the picture, then one",
       {Picture(kI, 0, 0, 5), Join({Layer(25), Picture(kI, 0, 1, 5)})},
       "?! 1 "},
      {"a picture not coded shows no frame",
       {Join({Layer(25), Picture(kI, 0, 0, 5)}), Picture(kP, 0, 1, 5, false)},
       "0 ? "},
      {"damage: a marker gone, a tick past the second, no picture, two pictures",
       {Join({Layer(25), Picture(kI, 0, 0, 5)}), Picture(kP, 0, 1, 5, true, false), Picture(kP, 0, 30, 5),
        Bytes{0x55, 0, 0, 1, 0x01, 0x77}, Join({Picture(kP, 0, 4, 5), Picture(kP, 0, 5, 5)})},
       "0 ?! ?! ?! 4! "},
  };
  for (const auto& c : cases) EXPECT_EQ(Times(c.packets), c.said) << c.what;
}

}  // namespace
}  // namespace platform
