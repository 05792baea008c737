/*
 * Builds small H.264 packets bit by bit and checks how many lost reference pictures
 * H264FrameNumbers reports for them. Slice() writes a header's fields in the order ReadSlice()
 * takes them, with widths from the Sequence that is also given to Sps(); if the two disagree,
 * later fields are read from the wrong bits. Numbers() runs a list of packets through one reader,
 * so that state carries from packet to packet, and turns the answers into a string for the table
 * of cases. A second test feeds pseudo-random slice bytes and bounds the answers.
 */
#include "platform/parsers/h264_frame_numbers.h"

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
using fake::Nal;
using fake::Pps;
using fake::Sequence;
using fake::Sps;

// A slice: "I" an IDR picture, "P" a reference P, "B" a reference B (b
// one that isn't); "f" a field, "5" with a memory management operation
// 5, "x" cut off after its first byte.
Bytes Slice(const std::string& what, uint32_t frameNum, const Sequence& s = {}, int pictureSet = 0,
            uint32_t firstMb = 0) {
  const bool idr = what.find('I') != std::string::npos;
  const bool b = what.find_first_of("Bb") != std::string::npos;
  const bool reference = what.find('b') == std::string::npos;
  fake::BitWriter bits;
  // Slice types 5 to 9 mean 0 to 4 for a picture whose slices are all alike. ReadSlice() takes
  // them modulo 5, so 7 is I (2), 6 is B (1) and 5 is P (0).
  bits.Ue(firstMb).Ue(idr ? 7 : b ? 6 : 5).Ue(pictureSet);
  if (s.separatePlanes) bits.U(2, 0);
  bits.U(s.frameNumBits, frameNum);
  if (!s.framesOnly) {
    const bool field = what.find('f') != std::string::npos;
    // Both fields of a pair get 0 as their bottom field flag: the reader skips that bit and pairs
    // fields by frame number alone.
    bits.U(1, field);
    if (field) bits.U(1, 0);
  }
  if (idr) bits.Ue(0);
  // The eight bits must match the order count width that the sequence set declares, since the
  // reader skips pocLsbBits of them.
  if (s.pocType == 0) bits.U(8, 0);
  if (b) bits.U(1, 1);
  if (!idr) bits.U(1, 0).U(1, 0);  // num_ref_idx_active_override_flag, no list modification
  // A B slice has a second reference list, with a modification flag of its own.
  if (b) bits.U(1, 0);
  if (reference) {
    if (idr) {
      bits.U(2, 0);
    } else if (what.find('5') != std::string::npos) {
      // Operation 1 comes first with its operand 0, then 5, which has none, and the last 0 ends
      // them. A reader that didn't take the operand would see it as the end and miss the 5.
      bits.U(1, 1).Ue(1).Ue(0).Ue(5).Ue(0);
    } else {
      bits.U(1, 0);
    }
  }
  bits.Se(0).U(8, 0xA5);  // slice_qp_delta, then slice data
  Bytes nal = Nal(static_cast<uint8_t>((idr ? 5 : 1) | (reference ? 0x60 : 0)), bits);
  if (what.find('x') != std::string::npos) nal.resize(6);
  return nal;
}

// What each packet says: the reference pictures lost before the one before it ("?" where
// its number tells nothing), "R" after one with which the numbers start
// again.
std::string Numbers(const std::vector<Bytes>& packets, const Bytes& extradata = {}) {
  H264FrameNumbers numbers;
  numbers.ReadParameterSets(extradata.data(), extradata.size());
  std::string said;
  for (const Bytes& packet : packets) {
    const H264FrameNumbers::Picture picture = numbers.Read(packet.data(), packet.size());
    said += (picture.lost < 0 ? "?" : std::to_string(picture.lost)) + (picture.restarts ? "R " : " ");
  }
  // Ended() isn't called, so a skip in the last packet stays out of the string: a case needs one
  // more picture to show it.
  return said;
}

TEST(H264FrameNumbersTest, FrameNumbersThatSkipShowReferencePicturesLost) {
  const Bytes sets = Join({Sps({}), Pps()});
  const Bytes idr = Join({sets, Slice("I", 0)});
  Sequence fields;
  fields.framesOnly = false;
  Sequence gaps;
  gaps.gapsAllowed = true;
  // The width of the frame numbers is read after the scaling lists, so a list skipped by the wrong
  // number of bits would spoil the numbers expected below.
  Sequence high;
  high.profile = 100;
  high.frameNumBits = 5;
  high.scalingLists = true;
  high.pocType = 0;
  Sequence planes;
  planes.profile = 244;
  // Chroma format 3 makes the reader expect 12 scaling lists instead of 8, and separate planes put
  // two more bits before each frame number.
  planes.chroma = 3;
  planes.separatePlanes = true;
  planes.scalingLists = true;
  std::vector<Bytes> wrapping = {idr};
  // The numbers go from 1 to 15, then 0 and 1. The 4 after them comes where 2 was expected, so (4
  // - 2 + 16) % 16 = 2 pictures are lost, told with the 5.
  for (uint32_t n = 1; n <= 17; ++n) wrapping.push_back(Slice("P", n % 16));
  wrapping.push_back(Slice("P", 4));
  wrapping.push_back(Slice("P", 5));
  // In the damaged number's case, 9 after 1 is held back as a skip of 7. The 2 doesn't go on from
  // 9, which gives "?" and forgets the numbers; 3 sets them again, 5 skips one, and the b-frame's
  // 6 confirms it.
  const struct {
    const char* what;
    std::vector<Bytes> packets;
    std::string said;
  } cases[] = {
      {"P-frames, B-frames that are references and B-frames that aren't",
       {idr, Slice("P", 1), Slice("B", 2), Slice("b", 3), Slice("b", 3), Slice("P", 3), Slice("I", 0)},
       "0R 0 0 0 0 0 0R "},
      {"a P-frame lost before the B-frames decoded after it, and two before a P-frame, each told with the "
       "picture after, which goes on from its number",
       {idr, Slice("P", 1), Slice("b", 3), Slice("b", 3), Slice("P", 5), Slice("P", 6)},
       "0R 0 0 1 0 2 "},
      {"a damaged number, which the picture after doesn't go on from, then one lost that it does",
       {idr, Slice("P", 1), Slice("P", 9), Slice("P", 2), Slice("P", 3), Slice("P", 5), Slice("b", 6)},
       "0R 0 0 ? 0 0 1 "},
      {"the numbers wrap at MaxFrameNum", wrapping, "0R 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 "},
      {"the fields of a pair share their number",
       {Join({Sps(fields), Pps(), Slice("If", 0, fields)}), Slice("Pf", 0, fields), Slice("Pf", 1, fields),
        Slice("Pf", 1, fields), Slice("bf", 2, fields), Slice("bf", 2, fields), Slice("P", 2, fields),
        Slice("P", 4, fields), Slice("P", 5, fields)},
       "0R 0 0 0 0 0 0 0 1 "},
      {"a stream that may skip numbers tells nothing",
       {Join({Sps(gaps), Pps(), Slice("I", 0, gaps)}), Slice("P", 1, gaps), Slice("P", 3, gaps)},
       "0R ? ? "},
      {"a picture set not read, and one with slice groups: the numbers are known again from the next picture",
       {Join({sets, Pps(1, 0, 2), Slice("I", 0)}), Slice("P", 1, {}, 3), Slice("P", 3), Slice("P", 4, {}, 1),
        Slice("P", 6), Slice("P", 8), Slice("P", 9)},
       "0R ? 0 ? 0 0 1 "},
      {"a sequence set not read", {Join({Pps(0, 5), Slice("I", 0)})}, "? "},
      {"a memory management operation 5 starts the numbers again",
       {idr, Slice("P", 1), Slice("P5", 2), Slice("P", 1), Slice("P", 3), Slice("P", 4)},
       "0R 0 ?R 0 0 1 "},
      {"a header cut short", {idr, Slice("P", 1), Slice("Px", 2), Slice("P", 4), Slice("P", 5)}, "0R 0 ? 0 0 "},
      {"a packet without a slice, and one of garbage",
       {idr, sets, {0x12, 0x34, 0x00, 0x00}, Slice("P", 5)},
       "0R ? ? 0 "},
      {"scaling lists in a High profile's sequence set",
       {Join({Sps(high), Pps(), Slice("I", 0, high)}), Slice("P", 1, high), Slice("P", 3, high), Slice("P", 4, high)},
       "0R 0 0 1 "},
      {"4:4:4 coded as three planes",
       {Join({Sps(planes), Pps(), Slice("I", 0, planes)}), Slice("P", 1, planes), Slice("P", 3, planes),
        Slice("P", 4, planes)},
       "0R 0 0 1 "},
      // 22 leading zeros of first_mb_in_slice: 00 00 02 is escaped.
      {"an emulation prevention byte in the header", {idr, Slice("P", 2, {}, 0, 0x3fffff), Slice("P", 3)}, "0R 0 1 "},
      // What follows a slice in its packet is of a picture whose start was
      // damaged: a sequence set there is not believed.
      {"a sequence set after the slice",
       {idr, Join({Slice("P", 1), Sps(high)}), Slice("P", 2), Slice("P", 4), Slice("P", 5)},
       "0R 0 0 0 1 "},
  };
  for (const auto& c : cases) EXPECT_EQ(Numbers(c.packets), c.said) << c.what;
  // The parameter sets of the extradata.
  EXPECT_EQ(Numbers({Slice("I", 0), Slice("P", 1), Slice("P", 3), Slice("P", 4)}, sets), "0R 0 0 1 ");
}

// Bytes that are no H.264 at all are read as far as they go, and say
// nothing.
TEST(H264FrameNumbersTest, GarbageSaysNothing) {
  H264FrameNumbers numbers;
  const Bytes sets = Join({Sps({}), Pps()});
  numbers.ReadParameterSets(sets.data(), sets.size());
  uint32_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    // The header byte alternates between an IDR slice (0x65) and another reference slice (0x41).
    // Read() stops at the first slice, so the random bytes can't replace the parameter sets.
    Bytes packet = {0, 0, 1, static_cast<uint8_t>(i % 2 == 0 ? 0x65 : 0x41)};
    // From 0 to 39 bytes follow, so the data ends at many different points of a header.
    for (int j = 0; j < i % 40; ++j) {
      // Unsigned overflow wraps, and the fixed seed gives the same packets on every run.
      seed = seed * 1103515245 + 12345;
      packet.push_back(static_cast<uint8_t>(seed >> 24));
    }
    const H264FrameNumbers::Picture picture = numbers.Read(packet.data(), packet.size());
    // Losses are counted modulo 16 with four-bit frame numbers, so they stay within 15; -1 passes
    // too.
    EXPECT_LE(picture.lost, 15);
  }
  // An empty packet has no slice to read, so it must answer -1 like a packet that holds only
  // parameter sets.
  EXPECT_EQ(numbers.Read(nullptr, 0).lost, -1);
}

}  // namespace
}  // namespace platform
