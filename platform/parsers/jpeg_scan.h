// Whether a packet of Motion JPEG holds the data of a picture besides its
// own. A raw Motion JPEG stream is cut into packets at each picture's
// start: where damage took the end of one picture and the start of the
// next (its headers and all), what is left of the next rides in the packet
// before it, behind the scan of the first, and the decoder decodes the
// first picture's blocks from the start of that data, says nothing of the
// rest, and the second picture is lost without a word. Only the
// entropy-coded data tells: walked code by code, a scan's blocks end long
// before its data does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// What the walk of a packet's first picture found.
enum class JpegScanEnd {
  kWhole,      // its scans end where their data does, and the packet with the picture
  kOverrun,    // a scan's data goes on past its last block: damage, or another picture's data
  kDataAfter,  // the picture ends (EOI) with the data of another one, whose headers are gone, after it
  kBroken,     // headers or codes that don't read, data short of its blocks: damage in it
  kUnknown,    // not told: a coding other than sequential Huffman, a height given later, no end
};

// Walks the first picture of `data` (from its SOI), decoding the Huffman
// codes of its scans without their values; where it ends (kWhole,
// kDataAfter), the bytes up to its EOI and that marker in *pictureSize.
JpegScanEnd WalkJpegScans(const uint8_t* data, size_t size, size_t* pictureSize = nullptr);

}  // namespace platform
