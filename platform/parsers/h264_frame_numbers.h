// What the frame_num of H.264's slice headers says of reference pictures
// lost. Each reference picture takes the next frame number after the one
// before, and a picture that isn't one takes the number after the last
// reference picture's: a number that skips ahead shows how many reference
// pictures were lost before it, where the order counts may show nothing
// (the picture shown last before an IDR picture, or at the end of the
// stream, whose B-frames were decoded after it).
//
// Read from the parameter sets (in the stream's extradata and in its
// packets) and the first slice header of each packet, one access unit of
// libavformat's parser. Whatever can't be read, or a stream that may skip
// numbers on purpose, says nothing: no picture is ever counted lost on a
// guess.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

class H264FrameNumbers {
 public:
  // What a packet says.
  struct Picture {
    // The reference pictures lost just before the picture of the packet
    // before, which this packet's number confirms: a number that skips is
    // believed once the next picture goes on from it. -1 when this
    // packet's numbers can't tell (no slice header read, a stream that
    // skips numbers, a memory management operation that starts them
    // again, a number that skipped and was not gone on from).
    int64_t lost = 0;
    // The frame numbers start again with the picture (an IDR picture).
    bool restarts = false;
  };

  // The parameter sets of Annex B bytes (the stream's extradata).
  void ReadParameterSets(const uint8_t* data, size_t size);
  // One NAL unit, from its header byte: a parameter set is read, any other
  // unit is left alone.
  void ReadParameterSet(const uint8_t* nal, size_t size);
  // Whether a sequence parameter set was read and every one read codes
  // frames only (frame_mbs_only_flag): no picture is a field.
  bool FramesOnly() const;
  // A packet in decoding order.
  Picture Read(const uint8_t* data, size_t size);
  // After the last packet: a number that skipped in it, which no picture
  // can go on from now, is believed (what it may count wrongly comes after
  // every frame).
  Picture Ended() { return Picture{std::exchange(skipped_, Skip{}).lost, false}; }

 private:
  // What a sequence parameter set says of the slice headers that use it.
  struct Sequence {
    bool read = false;
    bool separatePlanes = false;
    bool chroma = true;  // ChromaArrayType is not 0
    int frameNumBits = 0;
    bool gapsAllowed = false;
    bool framesOnly = true;
    int pocType = 0;
    int pocLsbBits = 0;
    bool pocDeltaZero = false;
  };
  // And a picture parameter set.
  struct PictureSet {
    bool read = false;
    int sequence = 0;
    bool bottomFieldPoc = false;
    int refsL0 = 0;  // num_ref_idx_l0_default_active_minus1 + 1
    int refsL1 = 0;
    bool weightedPred = false;
    int weightedBipred = 0;
    bool redundantPicCount = false;
  };

  // One NAL unit from its header byte on.
  void ReadSequence(const uint8_t* nal, size_t size);
  void ReadPictureSet(const uint8_t* nal, size_t size);
  Picture ReadSlice(const uint8_t* nal, size_t size);
  // The payload of a NAL unit without its emulation prevention bytes, at
  // most `most` bytes of it, in payload_.
  void Unescape(const uint8_t* nal, size_t size, size_t most);

  std::array<Sequence, 32> sequences_{};
  std::array<PictureSet, 256> pictureSets_{};
  std::vector<uint8_t> payload_;
  // PrevRefFrameNum, -1 when not known, and MaxFrameNum's bits then.
  int64_t prevRef_ = -1;
  int frameNumBits_ = 0;
  // The last picture's number skipped: by how many reference pictures,
  // to which number, and whether it was a reference itself.
  struct Skip {
    int64_t lost = 0;
    int64_t frameNum = 0;
    bool reference = false;
  };
  Skip skipped_;
};

}  // namespace platform
