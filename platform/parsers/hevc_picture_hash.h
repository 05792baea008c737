// Whether an HEVC access unit carries its picture's MD5: a decoded picture
// hash SEI message of the MD5 kind (x265's --hash 1, the reference
// encoder's), which FFmpeg's decoder checks the decoded picture against.
// Its CRC and checksum kinds (--hash 2 and 3) are never checked, and
// don't count here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The units of `data` follow each other as Annex B has them (start codes)
// where `lengthSize` is 0, else each after its size in `lengthSize` bytes
// (as MP4 and Matroska store them).
bool CarriesPictureMd5(const uint8_t* data, size_t size, int lengthSize);

// The size of each unit's size in a stream of this decoder configuration
// (its extradata): 1 to 4 from an HEVC decoder configuration record, 0
// for Annex B parameter sets or none.
int UnitLengthSize(const uint8_t* extradata, size_t size);

}  // namespace platform
