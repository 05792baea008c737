// The NAL units of H.264 for the tests of what reads its headers: any RBSP
// as a unit after its start code, and parameter sets of a few kinds.
#pragma once

#include <cstdint>

#include "testing/bit_writer.h"
#include "testing/joined_bytes.h"

namespace fake {

// An RBSP made a NAL unit with its start code and emulation prevention
// bytes.
inline Bytes Nal(uint8_t header, fake::BitWriter rbsp) {
  rbsp.U(1, 1);  // rbsp_stop_one_bit
  Bytes nal = {0, 0, 0, 1, header};
  int zeros = 0;
  for (const uint8_t byte : rbsp.Written()) {
    if (zeros >= 2 && byte <= 3) {
      nal.push_back(3);
      zeros = 0;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    nal.push_back(byte);
  }
  return nal;
}

struct Sequence {
  int profile = 66;
  int id = 0;
  int frameNumBits = 4;
  int pocType = 2;
  bool gapsAllowed = false;
  bool framesOnly = true;
  int chroma = 1;
  bool separatePlanes = false;
  bool scalingLists = false;
};

inline Bytes Sps(const Sequence& s) {
  fake::BitWriter bits;
  bits.U(8, s.profile).U(16, 0x001e).Ue(s.id);
  if (s.profile == 100 || s.profile == 244) {
    bits.Ue(s.chroma);
    if (s.chroma == 3) bits.U(1, s.separatePlanes);
    bits.Ue(0).Ue(0).U(1, 0).U(1, s.scalingLists);
    if (s.scalingLists) {
      // The first list with values, the second empty, the rest left out.
      bits.U(1, 1);
      for (int i = 0; i < 16; ++i) bits.Se(i % 2 == 0 ? 3 : -2);
      bits.U(1, 1).Se(-8);
      for (int i = 2; i < (s.chroma == 3 ? 12 : 8); ++i) bits.U(1, 0);
    }
  }
  bits.Ue(s.frameNumBits - 4).Ue(s.pocType);
  if (s.pocType == 0) bits.Ue(4);
  bits.Ue(4).U(1, s.gapsAllowed).Ue(19).Ue(14).U(1, s.framesOnly);
  if (!s.framesOnly) bits.U(1, 0);
  bits.U(1, 1).U(1, 0).U(1, 0);  // direct_8x8_inference_flag, no cropping, no VUI
  return Nal(0x67, bits);
}

// A picture set of `id` for sequence set 0, CABAC, one reference a list.
inline Bytes Pps(int id = 0, int sequence = 0, int sliceGroups = 1) {
  fake::BitWriter bits;
  bits.Ue(id).Ue(sequence).U(1, 1).U(1, 0).Ue(sliceGroups - 1);
  if (sliceGroups > 1) bits.Ue(0).Ue(10).Ue(10);
  bits.Ue(0).Ue(0).U(1, 0).U(2, 0).Se(0).Se(0).Se(0).U(1, 1).U(1, 0).U(1, 0);
  return Nal(0x68, bits);
}

}  // namespace fake
