#include "platform/parsers/unreferenced_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/bit_writer.h"
#include "testing/h264_units.h"
#include "testing/joined_bytes.h"

namespace platform {
namespace {

using fake::Bytes;
using fake::Join;
using Codec = UnreferencedPictures::Codec;

// A unit's bytes after a 4-byte length, as avcC and hvcC streams hold it,
// from one after its start code.
Bytes Lengthed(const Bytes& annexB) {
  const Bytes unit(annexB.begin() + 4, annexB.end());
  const auto size = static_cast<uint32_t>(unit.size());
  return Join({{static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8),
                static_cast<uint8_t>(size)},
               unit});
}

// An H.264 slice's first bytes: its header byte says all that is read.
Bytes H264Slice(uint8_t header) { return {0, 0, 0, 1, header, 0x88, 0x84, 0x21, 0xa5}; }

// An HEVC unit of `type` in sub-layer `subLayer`; a sequence set's first
// byte after the header says its highest sub-layer.
Bytes HevcUnit(int type, int subLayer, int highest = 0) {
  const Bytes header = {0, 0, 0, 1, static_cast<uint8_t>(type << 1), static_cast<uint8_t>(subLayer + 1)};
  const Bytes first = type == 33 ? Bytes{static_cast<uint8_t>(highest << 1 | 1)} : Bytes{};
  return Join({header, first, {0xaf, 0x08, 0x21}});
}

// An MPEG video picture header of coding type `type` (1 I, 2 P, 3 B),
// with a picture coding extension of `structure` (3 a frame, 1 or 2 a
// field; 0 for MPEG-1, without one), then slices of rows `rows`.
Bytes MpegPicture(int type, int structure, const std::vector<uint8_t>& rows = {1, 2}) {
  Bytes picture = {0, 0, 1, 0, 0x01, static_cast<uint8_t>(0x40 | type << 3), 0xff, 0xf8};
  if (structure != 0) {
    const Bytes extension = {0, 0, 1, 0xb5, 0x81, 0x11, static_cast<uint8_t>(0x10 | structure), 0x80};
    picture = Join({picture, extension});
  }
  for (const uint8_t row : rows) picture = Join({picture, {0, 0, 1, row, 0x13, 0xf8}});
  return picture;
}

struct Case {
  const char* name;
  Codec codec;
  Bytes configuration;
  std::vector<Bytes> packets;
  std::string unreferenced;  // per packet: 1 where it is, 0 where not
};

TEST(UnreferencedPicturesTest, TellsPicturesThatNothingPredictsFrom) {
  fake::Sequence fields;
  fields.framesOnly = false;
  const Bytes sets = Join({fake::Sps({}), fake::Pps()});
  // A unit of the configuration: after its 16-bit length.
  const auto configured = [](const Bytes& annexB) {
    return Join({{0, static_cast<uint8_t>(annexB.size() - 4)}, Bytes(annexB.begin() + 4, annexB.end())});
  };
  const Bytes avcC = Join({{1, 66, 0, 30, 0xff, 0xe1}, configured(fake::Sps({})), {1}, configured(fake::Pps())});
  const Bytes sps = HevcUnit(33, 0, 0);
  Bytes hvcC(21, 0);
  hvcC[0] = 1;
  // lengthSizeMinusOne 3, one array of one sequence set.
  hvcC = Join({hvcC, {0x03, 1, 33, 0, 1}, configured(sps)});
  const Case cases[] = {
      // IDR, non-reference P, reference P, reference B, non-reference B;
      // the sets come in the first packet.
      {"H.264 in Annex B",
       Codec::kH264,
       {},
       {Join({sets, H264Slice(0x65)}), H264Slice(0x01), H264Slice(0x41), H264Slice(0x21), H264Slice(0x01)},
       "01001"},
      {"H.264, the sets in the extradata", Codec::kH264, sets, {H264Slice(0x01)}, "1"},
      {"H.264 without a sequence set", Codec::kH264, {}, {H264Slice(0x01)}, "0"},
      // A field's other half may be a reference.
      {"H.264 that may code fields", Codec::kH264, Join({fake::Sps(fields), fake::Pps()}), {H264Slice(0x01)}, "0"},
      // A data partition, an SEI and the slice after it, the forbidden bit.
      {"H.264's other units",
       Codec::kH264,
       sets,
       {H264Slice(0x02), Join({{0, 0, 1, 0x06, 0x05, 0x01, 0x80}, H264Slice(0x01)}), H264Slice(0x81)},
       "010"},
      // An IDR, two non-reference pictures (one with bytes left after
      // it), one longer than its packet, one after a unit of no bytes.
      {"H.264 in avcC",
       Codec::kH264,
       avcC,
       {Lengthed(H264Slice(0x65)), Lengthed(H264Slice(0x01)), Join({Lengthed(H264Slice(0x01)), {0, 0}}),
        Bytes{0, 0, 0, 9, 0x01, 0x88}, Join({{0, 0, 0, 0}, Lengthed(H264Slice(0x01))})},
       "01100"},
      // TRAIL_N, TRAIL_R, TSA_N, STSA_N, RADL_N, RASL_N, RSV_VCL_N14, RASL_R,
      // CRA, IDR_W_RADL.
      {"HEVC in Annex B",
       Codec::kHevc,
       sps,
       {HevcUnit(0, 0), HevcUnit(1, 0), HevcUnit(2, 0), HevcUnit(4, 0), HevcUnit(6, 0), HevcUnit(8, 0), HevcUnit(14, 0),
        HevcUnit(9, 0), HevcUnit(21, 0), HevcUnit(19, 0)},
       "1011111000"},
      {"HEVC without a sequence set", Codec::kHevc, {}, {HevcUnit(0, 0)}, "0"},
      // No sub-layer (zeros, as damage leaves them), another layer.
      {"HEVC units that aren't", Codec::kHevc, sps, {HevcUnit(0, -1), Join({{0, 0, 0, 1, 0x00, 0x09}, {0xaf}})}, "00"},
      // Sub-layers 1 and 2 may predict from a non-reference picture of 0.
      {"HEVC of three sub-layers",
       Codec::kHevc,
       HevcUnit(33, 0, 2),
       {HevcUnit(0, 0), HevcUnit(0, 1), HevcUnit(0, 2)},
       "001"},
      {"HEVC, the set in the first packet", Codec::kHevc, {}, {Join({sps, HevcUnit(19, 0)}), HevcUnit(0, 0)}, "01"},
      {"HEVC in hvcC", Codec::kHevc, hvcC, {Lengthed(HevcUnit(0, 0)), Lengthed(HevcUnit(1, 0))}, "10"},
      // A B-frame; P; I; a B field pair; one B field; a B-frame and a P;
      // MPEG-1's B; a B-frame whose slices start again (a picture whose
      // header was lost).
      {"MPEG video",
       Codec::kMpegVideo,
       {},
       {MpegPicture(3, 3), MpegPicture(2, 3), MpegPicture(1, 3), Join({MpegPicture(3, 1), MpegPicture(3, 2)}),
        MpegPicture(3, 1), Join({MpegPicture(3, 3), MpegPicture(2, 3)}), MpegPicture(3, 0),
        MpegPicture(3, 3, {1, 2, 3, 1, 2})},
       "10010010"},
      {"empty packets", Codec::kH264, sets, {{}, {0, 0, 1}}, "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnreferencedPictures pictures(c.codec, c.configuration.data(), c.configuration.size());
    std::string said;
    for (const Bytes& packet : c.packets) said += pictures.Read(packet.data(), packet.size()) ? '1' : '0';
    EXPECT_EQ(said, c.unreferenced);
  }
}

}  // namespace
}  // namespace platform
