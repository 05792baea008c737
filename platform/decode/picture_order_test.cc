#include "platform/decode/picture_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/joined_bytes.h"

namespace platform {
namespace {

using fake::Bytes;
using fake::Join;

const Bytes kSequence = {0, 0, 1, 0xB3, 0x14, 0x00, 0xF0, 0x13, 0xFF, 0xFF, 0xE0, 0x18};
const Bytes kGroup = {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40};
const Bytes kCodingExtension = {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, 0x41, 0x80};

// A picture header: its temporal reference, then a P-frame's coding type.
Bytes Header(int reference) {
  return {
      0,    0,   1, 0, static_cast<uint8_t>(reference >> 2), static_cast<uint8_t>(((reference & 3) << 6) | (2 << 3)),
      0xFF, 0xF8};
}

// A picture's slices, one a row: a start code of 1 to 3, and data.
Bytes Slices() {
  Bytes slices;
  for (uint8_t row = 1; row <= 3; ++row) slices.insert(slices.end(), {0, 0, 1, row, 0x12, 0x00, 0x34, 0x56});
  return slices;
}

Bytes Picture(int reference) { return Join({Header(reference), kCodingExtension, Slices()}); }
Bytes FirstOfGroup(int reference) { return Join({kSequence, kGroup, Picture(reference)}); }

// Each packet's order count ("?" where it has none), "!" after one that
// is not one whole picture.
std::string Orders(const std::vector<Bytes>& packets) {
  AVCodecParameters parameters{};
  parameters.codec_id = AV_CODEC_ID_MPEG2VIDEO;
  AVStream stream{};
  stream.codecpar = &parameters;
  const std::unique_ptr<PictureOrder> order = PictureOrder::For(stream);
  if (order == nullptr) return "no order";
  PacketPtr packet(av_packet_alloc());
  std::string said;
  for (Bytes data : packets) {
    packet->data = data.data();
    packet->size = static_cast<int>(data.size());
    const int64_t of = order->Of(*packet);
    said += (of == AV_NOPTS_VALUE ? "?" : std::to_string(of)) + (order->Whole() ? " " : "! ");
  }
  packet->data = nullptr;
  packet->size = 0;
  return said;
}

// MPEG-2's temporal references place the pictures of a group in display
// order, after every picture of the group before (an open group's leading
// B-frames too). A picture whose header is damaged away leaves its slices
// alone in a packet, or behind the slices of the picture before: it is not
// whole, and still takes its place in the group.
TEST(PictureOrderTest, MpegVideoPicturesArePlacedByTheirGroupAndTemporalReference) {
  const struct {
    const char* what;
    std::vector<Bytes> packets;
    std::string said;
  } cases[] = {
      {"open groups of pictures",
       {FirstOfGroup(0), Picture(3), Picture(1), Picture(2), FirstOfGroup(2), Picture(0), Picture(1), Picture(5),
        Picture(3), Picture(4)},
       "0 3 1 2 6 4 5 9 7 8 "},
      {"a field picture's two fields", {FirstOfGroup(0), Join({Picture(0), Picture(0)}), Picture(1)}, "0 0 1 "},
      {"a picture's slices alone: the group's highest reference is lost",
       {FirstOfGroup(0), Join({kCodingExtension, Slices()}), Picture(1), Picture(2), FirstOfGroup(1), Picture(0)},
       "0 ?! 1 2 5 4 "},
      {"a picture's slices behind those of the one before",
       {FirstOfGroup(0), Join({Picture(2), {0x5A, 0x3C}, kCodingExtension, Slices()}), Picture(1), FirstOfGroup(0)},
       "0 2! 1 4 "},
  };
  for (const auto& c : cases) EXPECT_EQ(Orders(c.packets), c.said) << c.what;
}

}  // namespace
}  // namespace platform
