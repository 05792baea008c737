#include "platform/parsers/h264_frame_numbers.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/parsers/bit_reader.h"
#include "platform/parsers/start_code.h"

namespace platform {
namespace {

constexpr int kNonIdrSlice = 1;
constexpr int kIdrSlice = 5;
constexpr int kSequenceSet = 7;
constexpr int kPictureSet = 8;

// Enough for a slice header up to its reference picture marking, and for a
// sequence parameter set up to its frame_mbs_only_flag (12 scaling lists
// of 64 values at most 2 bytes each).
constexpr size_t kMostSliceHeader = 1024;
constexpr size_t kMostSequenceSet = 2048;

// The profiles whose sequence parameter sets say their chroma format, bit
// depths and scaling lists.
bool HighProfile(uint32_t profile) {
  constexpr uint32_t kProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  return std::find(std::begin(kProfiles), std::end(kProfiles), profile) != std::end(kProfiles);
}

void SkipScalingList(BitReader& bits, int size) {
  int64_t last = 8;
  int64_t next = 8;
  for (int i = 0; i < size && next != 0; ++i) {
    const int64_t delta = bits.Se();
    if (delta < -128 || delta > 127) bits.Fail();
    next = (last + delta + 256) % 256;
    if (next != 0) last = next;
    if (bits.Failed()) return;
  }
}

// ref_pic_list_modification() of one list.
void SkipListModification(BitReader& bits) {
  if (!bits.Flag()) return;
  // Each operation names a picture of the list once, and 3 ends them.
  for (int i = 0; i <= 33; ++i) {
    const uint32_t operation = bits.UeUpTo(5);
    if (bits.Failed() || operation == 3) return;
    bits.Ue();
  }
  bits.Fail();
}

// pred_weight_table()'s weights of one list.
void SkipWeights(BitReader& bits, int refs, bool chroma) {
  for (int i = 0; i < refs && !bits.Failed(); ++i) {
    if (bits.Flag()) {
      bits.Se();
      bits.Se();
    }
    if (chroma && bits.Flag()) {
      for (int j = 0; j < 4; ++j) bits.Se();
    }
  }
}

}  // namespace

void H264FrameNumbers::Unescape(const uint8_t* nal, size_t size, size_t most) {
  payload_.clear();
  int zeros = 0;
  // From past the header byte, to a start code or the zeros before one,
  // which no NAL unit holds.
  for (size_t i = 1; i < size && payload_.size() < most; ++i) {
    if (zeros >= 2 && nal[i] <= 2) break;
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[i] == 0 ? zeros + 1 : 0;
    payload_.push_back(nal[i]);
  }
}

void H264FrameNumbers::ReadParameterSets(const uint8_t* data, size_t size) {
  for (size_t at = FindStartCode(data, size, 0); at < size;) {
    const size_t nal = at + 3;
    const size_t end = FindStartCode(data, size, nal);
    if (nal < end) ReadParameterSet(data + nal, end - nal);
    at = end;
  }
}

void H264FrameNumbers::ReadParameterSet(const uint8_t* nal, size_t size) {
  if (size == 0) return;
  const int type = nal[0] & 0x1f;
  if (type == kSequenceSet) ReadSequence(nal, size);
  if (type == kPictureSet) ReadPictureSet(nal, size);
}

bool H264FrameNumbers::FramesOnly() const {
  bool any = false;
  for (const Sequence& sequence : sequences_) {
    if (sequence.read && !sequence.framesOnly) return false;
    any = any || sequence.read;
  }
  return any;
}

void H264FrameNumbers::ReadSequence(const uint8_t* nal, size_t size) {
  Unescape(nal, size, kMostSequenceSet);
  BitReader bits(payload_.data(), payload_.size());
  const uint32_t profile = bits.Bits(8);
  bits.Bits(16);  // constraint flags, level
  const uint32_t id = bits.UeUpTo(31);
  Sequence read;
  if (HighProfile(profile)) {
    const uint32_t chroma = bits.UeUpTo(3);
    if (chroma == 3) read.separatePlanes = bits.Flag();
    read.chroma = chroma != 0 && !read.separatePlanes;
    bits.UeUpTo(6);  // bit depths
    bits.UeUpTo(6);
    bits.Flag();  // qpprime_y_zero_transform_bypass_flag
    if (bits.Flag()) {
      const int lists = chroma != 3 ? 8 : 12;
      for (int i = 0; i < lists && !bits.Failed(); ++i) {
        if (bits.Flag()) SkipScalingList(bits, i < 6 ? 16 : 64);
      }
    }
  }
  read.frameNumBits = static_cast<int>(bits.UeUpTo(12)) + 4;
  read.pocType = static_cast<int>(bits.UeUpTo(2));
  if (read.pocType == 0) {
    read.pocLsbBits = static_cast<int>(bits.UeUpTo(12)) + 4;
  } else if (read.pocType == 1) {
    read.pocDeltaZero = bits.Flag();
    bits.Se();
    bits.Se();
    const uint32_t cycle = bits.UeUpTo(255);
    for (uint32_t i = 0; i < cycle && !bits.Failed(); ++i) bits.Se();
  }
  bits.Ue();  // max_num_ref_frames
  read.gapsAllowed = bits.Flag();
  bits.Ue();  // the size in macroblocks
  bits.Ue();
  read.framesOnly = bits.Flag();
  if (bits.Failed()) return;
  read.read = true;
  sequences_[id] = read;
}

void H264FrameNumbers::ReadPictureSet(const uint8_t* nal, size_t size) {
  Unescape(nal, size, kMostSliceHeader);
  BitReader bits(payload_.data(), payload_.size());
  const uint32_t id = bits.UeUpTo(255);
  PictureSet read;
  read.sequence = static_cast<int>(bits.UeUpTo(31));
  bits.Flag();  // entropy_coding_mode_flag
  read.bottomFieldPoc = bits.Flag();
  // Slice groups (the Baseline profile's) are not read: a picture set with
  // them says nothing.
  const bool groups = bits.Ue() != 0;
  read.refsL0 = static_cast<int>(bits.UeUpTo(31)) + 1;
  read.refsL1 = static_cast<int>(bits.UeUpTo(31)) + 1;
  read.weightedPred = bits.Flag();
  read.weightedBipred = static_cast<int>(bits.Bits(2));
  bits.Se();  // pic_init_qp_minus26, pic_init_qs_minus26, chroma_qp_index_offset
  bits.Se();
  bits.Se();
  bits.Flag();  // deblocking_filter_control_present_flag, constrained_intra_pred_flag
  bits.Flag();
  read.redundantPicCount = bits.Flag();
  if (bits.Failed()) return;
  read.read = !groups;
  pictureSets_[id] = read;
}

H264FrameNumbers::Picture H264FrameNumbers::Read(const uint8_t* data, size_t size) {
  // The parameter sets before the first slice, then its header. What comes
  // after a slice in the same packet is of the same picture, or what is
  // left of a picture whose start was damaged.
  for (size_t at = FindStartCode(data, size, 0); at < size;) {
    const size_t nal = at + 3;
    const bool slice = nal < size && ((data[nal] & 0x1f) == kNonIdrSlice || (data[nal] & 0x1f) == kIdrSlice);
    const size_t end = slice ? std::min(size, nal + kMostSliceHeader + 64) : FindStartCode(data, size, nal);
    if (nal < end) {
      const int type = data[nal] & 0x1f;
      if (slice) return ReadSlice(data + nal, end - nal);
      // Data partitions: not read.
      if (type >= 2 && type <= 4) break;
      ReadParameterSet(data + nal, end - nal);
    }
    at = end;
  }
  prevRef_ = -1;
  skipped_ = Skip{};
  return Picture{-1, false};
}

H264FrameNumbers::Picture H264FrameNumbers::ReadSlice(const uint8_t* nal, size_t size) {
  const bool idr = (nal[0] & 0x1f) == kIdrSlice;
  const bool reference = (nal[0] & 0x60) != 0;
  Unescape(nal, size, kMostSliceHeader);
  BitReader bits(payload_.data(), payload_.size());
  // What can't be read, or read as garbage, leaves the numbers unknown
  // until a picture that is read gives them again.
  const auto unknown = [this] {
    prevRef_ = -1;
    skipped_ = Skip{};
    return Picture{-1, false};
  };
  bits.Ue();  // first_mb_in_slice
  const uint32_t type = bits.UeUpTo(9) % 5;
  const bool p = type == 0 || type == 3;
  const bool b = type == 1;
  const uint32_t pictureSetId = bits.UeUpTo(255);
  if (bits.Failed() || (nal[0] & 0x80) != 0 || (idr && !reference)) return unknown();
  const PictureSet& pictureSet = pictureSets_[pictureSetId];
  if (!pictureSet.read) return unknown();
  const Sequence& sequence = sequences_[pictureSet.sequence];
  if (!sequence.read) return unknown();
  if (sequence.separatePlanes) bits.Bits(2);
  const int64_t frameNum = bits.Bits(sequence.frameNumBits);
  bool field = false;
  if (!sequence.framesOnly) {
    field = bits.Flag();
    if (field) bits.Flag();
  }
  if (idr) bits.Ue();  // idr_pic_id
  if (sequence.pocType == 0) {
    bits.Bits(sequence.pocLsbBits);
    if (pictureSet.bottomFieldPoc && !field) bits.Se();
  } else if (sequence.pocType == 1 && !sequence.pocDeltaZero) {
    bits.Se();
    if (pictureSet.bottomFieldPoc && !field) bits.Se();
  }
  if (pictureSet.redundantPicCount && bits.Ue() != 0) return unknown();  // a redundant picture
  if (b) bits.Flag();                                                    // direct_spatial_mv_pred_flag
  int refsL0 = pictureSet.refsL0;
  int refsL1 = pictureSet.refsL1;
  if ((p || b) && bits.Flag()) {
    refsL0 = static_cast<int>(bits.UeUpTo(31)) + 1;
    if (b) refsL1 = static_cast<int>(bits.UeUpTo(31)) + 1;
  }
  if (type != 2 && type != 4) SkipListModification(bits);
  if (b) SkipListModification(bits);
  if ((pictureSet.weightedPred && p) || (pictureSet.weightedBipred == 1 && b)) {
    bits.UeUpTo(7);
    if (sequence.chroma) bits.UeUpTo(7);
    SkipWeights(bits, refsL0, sequence.chroma);
    if (b) SkipWeights(bits, refsL1, sequence.chroma);
  }
  // A memory management operation 5 starts the numbers again without an
  // IDR picture.
  bool restarts = idr;
  if (reference) {
    if (idr) {
      bits.Bits(2);
    } else if (bits.Flag()) {
      int operations = 0;
      for (uint32_t operation = bits.UeUpTo(6); operation != 0 && !bits.Failed(); operation = bits.UeUpTo(6)) {
        if (++operations > 66) return unknown();
        if (operation == 5) restarts = true;
        if (operation == 1 || operation == 3) bits.Ue();
        if (operation == 2) bits.Ue();
        if (operation == 3 || operation == 6) bits.Ue();
        if (operation == 4) bits.Ue();
      }
    }
  }
  if (bits.Failed()) return unknown();
  const int64_t most = int64_t{1} << sequence.frameNumBits;
  Picture picture{0, restarts};
  if (restarts) {
    // An IDR picture's number is 0; after an operation 5 the picture's is.
    prevRef_ = 0;
    frameNumBits_ = sequence.frameNumBits;
    if (!idr) picture.lost = -1;
    return picture;
  }
  if (sequence.gapsAllowed) return unknown();
  if (prevRef_ < 0 || frameNumBits_ != sequence.frameNumBits) {
    // Known again from here: a picture that isn't a reference takes the
    // number after the last one's.
    prevRef_ = reference ? frameNum : (frameNum + most - 1) % most;
    frameNumBits_ = sequence.frameNumBits;
    return picture;
  }
  // A number that skipped is believed once the picture after it goes on
  // from it: a damaged header reads as any number, which MaxFrameNum wraps
  // to a few pictures lost.
  if (skipped_.lost > 0) {
    const bool goesOn =
        frameNum == skipped_.frameNum || (skipped_.reference && frameNum == (skipped_.frameNum + 1) % most);
    if (!goesOn) return unknown();
    picture.lost = std::exchange(skipped_, Skip{}).lost;
  }
  // The second field of a reference pair has its first field's number.
  const int64_t expected = (prevRef_ + 1) % most;
  if (frameNum != prevRef_ && frameNum != expected) {
    skipped_ = Skip{(frameNum - expected + most) % most, frameNum, reference};
    // The lost reference pictures took the numbers up to this one's.
    prevRef_ = (frameNum + most - 1) % most;
  }
  if (reference) prevRef_ = frameNum;
  return picture;
}

}  // namespace platform
