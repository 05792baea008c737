#include "platform/parsers/jpeg_scan.h"

#include <gtest/gtest.h>

#include "testing/bit_writer.h"
#include "testing/joined_bytes.h"
#include "testing/jpeg_segments.h"

namespace platform {
namespace {

using fake::BitWriter;
using fake::Bytes;
using fake::Join;
using fake::kEoi;
using fake::kSoi;
using fake::Segment;

const Bytes kQuantizer = Segment(0xDB, Join({{0}, Bytes(64, 1)}));
// DC sizes: 00 is 0, 01 is 3. AC: 0 ends the block, 10 is a run of none
// and one bit, 11 sixteen zeros.
const Bytes kTables = Segment(0xC4, {0x00, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0x00, 0x03, 0x10,
                                     1,    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0xF0});

// Blocks: one with a DC difference and AC values, one flat.
void Busy(BitWriter& writer) { writer.U(2, 1).U(3, 5).U(2, 2).U(1, 1).U(2, 3).U(1, 0); }
void Flat(BitWriter& writer) { writer.U(2, 0).U(1, 0); }

// `blocks` blocks of entropy-coded data, padded to a byte.
Bytes Blocks(int blocks) {
  BitWriter writer;
  for (int i = 0; i < blocks; ++i) (i % 2 == 0 ? Busy : Flat)(writer);
  return writer.Written();
}

// A frame header: 8-bit samples, width by height, components given by
// their sampling (H << 4 | V).
Bytes FrameHeader(uint8_t marker, int width, int height, const Bytes& samplings) {
  Bytes payload = {8,
                   static_cast<uint8_t>(height >> 8),
                   static_cast<uint8_t>(height),
                   static_cast<uint8_t>(width >> 8),
                   static_cast<uint8_t>(width),
                   static_cast<uint8_t>(samplings.size())};
  for (size_t i = 0; i < samplings.size(); ++i)
    payload.insert(payload.end(), {static_cast<uint8_t>(i + 1), samplings[i], 0});
  return Segment(marker, payload);
}

Bytes ScanHeader(int components) {
  Bytes payload = {static_cast<uint8_t>(components)};
  for (int i = 0; i < components; ++i) payload.insert(payload.end(), {static_cast<uint8_t>(i + 1), 0x00});
  payload.insert(payload.end(), {0, 63, 0});
  return Segment(0xDA, payload);
}

// A grey picture 16 by 16 (four blocks) with the data given.
Bytes Grey(const Bytes& data, uint8_t frameMarker = 0xC0) {
  return Join({kSoi, kQuantizer, kTables, FrameHeader(frameMarker, 16, 16, {0x11}), ScanHeader(1), data, kEoi});
}

TEST(JpegScanTest, TellsAScanThatHoldsMoreThanItsBlocks) {
  // What another picture's data looks like: no FF in it.
  const Bytes other(300, 0x5A);
  // 4:2:0, 16 by 16: one unit of four luma blocks and two chroma ones.
  const Bytes colour =
      Join({kSoi, kQuantizer, kTables, FrameHeader(0xC0, 16, 16, {0x22, 0x11, 0x11}), ScanHeader(3), Blocks(6), kEoi});
  // 32 by 16 grey, an interval of four blocks: the restart between them.
  const Bytes first = Blocks(4);
  const Bytes restarted = Join({kSoi,
                                kQuantizer,
                                kTables,
                                Segment(0xDD, {0, 4}),
                                FrameHeader(0xC0, 32, 16, {0x11}),
                                ScanHeader(1),
                                first,
                                {0xFF, 0xD0},
                                first,
                                kEoi});
  const Bytes grey = Grey(Blocks(4));
  const struct {
    const char* what;
    Bytes packet;
    JpegScanEnd end;
  } cases[] = {
      {"grey, whole", grey, JpegScanEnd::kWhole},
      {"extended Huffman coding", Grey(Blocks(4), 0xC1), JpegScanEnd::kWhole},
      {"colour, whole", colour, JpegScanEnd::kWhole},
      {"restart intervals, whole", restarted, JpegScanEnd::kWhole},
      {"a stuffed FF in the data", Grey(Join({Blocks(4), {0xFF, 0x00}})), JpegScanEnd::kWhole},
      {"another picture's data after its blocks", Grey(Join({Blocks(4), Bytes(100, 0), other})), JpegScanEnd::kOverrun},
      {"a restart marker after the last interval", Grey(Join({Blocks(4), {0xFF, 0xD3}, other})), JpegScanEnd::kOverrun},
      {"another picture's data after its end", Join({Grey(Blocks(4)), Bytes(16, 0), other, kEoi}),
       JpegScanEnd::kDataAfter},
      {"padding after its end", Join({Grey(Blocks(4)), Bytes(500, 0)}), JpegScanEnd::kWhole},
      {"data short of its blocks", Grey(Blocks(2)), JpegScanEnd::kBroken},
      {"a code no table has", Grey({0xFF, 0x00, 0xFF, 0x00}), JpegScanEnd::kBroken},
      {"no frame header", Join({kSoi, kQuantizer, kTables, ScanHeader(1), Blocks(4), kEoi}), JpegScanEnd::kBroken},
      {"a restart marker missing",
       Join({kSoi, kQuantizer, kTables, Segment(0xDD, {0, 2}), FrameHeader(0xC0, 16, 16, {0x11}), ScanHeader(1),
             Blocks(4), kEoi}),
       JpegScanEnd::kBroken},
      {"no start", Bytes(grey.begin() + 2, grey.end()), JpegScanEnd::kBroken},
      {"progressive", Grey(Blocks(4), 0xC2), JpegScanEnd::kUnknown},
      {"a height given later",
       Join({kSoi, kQuantizer, kTables, FrameHeader(0xC0, 16, 0, {0x11}), ScanHeader(1), Blocks(4), kEoi}),
       JpegScanEnd::kUnknown},
      {"no end", Bytes(grey.begin(), grey.end() - 2), JpegScanEnd::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(c.end, WalkJpegScans(c.packet.data(), c.packet.size())) << c.what;
}

TEST(JpegScanTest, TellsWhereAWholePictureEnds) {
  // What is left of a picture whose start is gone is measured against it.
  const Bytes grey = Grey(Blocks(4));
  const Bytes packet = Join({grey, Bytes(16, 0), Bytes(300, 0x5A), kEoi});
  size_t pictureSize = 0;
  EXPECT_EQ(JpegScanEnd::kDataAfter, WalkJpegScans(packet.data(), packet.size(), &pictureSize));
  EXPECT_EQ(grey.size(), pictureSize);
  pictureSize = 0;
  EXPECT_EQ(JpegScanEnd::kWhole, WalkJpegScans(grey.data(), grey.size(), &pictureSize));
  EXPECT_EQ(grey.size(), pictureSize);
}

}  // namespace
}  // namespace platform
