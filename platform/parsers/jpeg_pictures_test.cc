/*
 * Checks that JpegPictures counts a picture by its frame header, even when its start is gone, but
 * not one nested in another segment or bytes that merely look like one. Packets are built from
 * shared segments, and a table pairs each with its expected count.
 */
#include "platform/parsers/jpeg_pictures.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/joined_bytes.h"
#include "testing/jpeg_segments.h"

namespace platform {
namespace {

using fake::Bytes;
using fake::Join;
using fake::kEoi;
using fake::kSoi;
using fake::Segment;

// 8-bit samples, 16 by 16, three components.
const Bytes kFrameHeader = Segment(0xC0, {8, 0, 16, 0, 16, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
// Entries of FF put bytes that look like marker prefixes inside a segment's payload.
const Bytes kTables = Segment(0xDB, Join({{0}, Bytes(64, 0xFF)}));
// A scan's header, then entropy-coded data with stuffing and a restart.
const Bytes kScan =
    Join({Segment(0xDA, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0}), {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56}});

Bytes Picture(const Bytes& before = {}) { return Join({kSoi, before, kTables, kFrameHeader, kScan, kEoi}); }

TEST(JpegPicturesTest, CountsTheFrameHeadersOfThePicturesInAPacket) {
  // The thumbnail has a frame header of its own, so a plain byte search would count 2 here.
  const Bytes thumbnail = Segment(0xE1, Join({{'E', 'x', 'i', 'f', 0, 0}, Picture()}));
  // FF C0 and FF C2 look like frame headers, but the lengths after them (0x3A91, 0x9900) run far
  // past the packet's end.
  const Bytes noise = {0x12, 0xFF, 0xC0, 0x3A, 0x91, 0x08, 0x77, 0x10, 0x00, 0x03, 0xFF, 0xC2, 0x99, 0x00};
  const Bytes startless = Picture();
  const struct {
    const char* what;
    Bytes packet;
    int pictures;
  } cases[] = {
      {"one picture", Picture(), 1},
      {"one with a thumbnail in its APP1 segment", Picture(thumbnail), 1},
      {"a second whose start is gone", Join({Picture(), {0x3A, 0x91}, Bytes(startless.begin() + 2, startless.end())}),
       2},
      {"noise after the first", Join({Picture(), noise}), 1},
      {"nothing", {}, 0},
  };
  // For the empty packet, data() may be null, with a size of 0.
  for (const auto& c : cases) EXPECT_EQ(c.pictures, JpegPictures(c.packet.data(), c.packet.size())) << c.what;
}

}  // namespace
}  // namespace platform
