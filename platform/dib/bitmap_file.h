// A BMP file as the editing services read it: its headers parsed and
// checked from the file's own bytes, and its pixel bytes read on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/posix/file_descriptor.h"
#include "platform/dib/dib_format.h"

namespace platform {

// What the headers of a BMP file say, after the checks of ParseBitmapHeader.
struct BitmapHeader {
  LONG width = 0;
  LONG height = 0;  // positive: the picture's height whatever its row order
  bool topDown = false;
  WORD bitCount = 0;
  DWORD compression = BI_RGB;
  uint64_t pixelOffset = 0;
  uint64_t fileSize = 0;

  // Rows as stored when uncompressed: padded to 4 bytes, as in any DIB.
  uint64_t StoredStride() const { return static_cast<uint64_t>(DibStride(width, bitCount)); }
  // The uncompressed DIB that the picture becomes: 32 bits for a 32-bit
  // file, 24 for every other depth.
  DibFormat Dib() const { return DibFormat{width, height, static_cast<WORD>(bitCount == 32 ? 32 : 24)}; }
  // Its bytes are exactly those of `format`: bottom-up, uncompressed, same
  // size and depth.
  bool StoredAs(const DibFormat& format) const;
};

// Enough of a file's start to hold every header kind and its colour masks.
constexpr size_t kBitmapHeaderBytes = 14 + 124 + 12;

// Checks the file and information headers at the start of a file of
// `fileSize` bytes (`size` of them given). A damaged or unknown header,
// a zero size, a side above kMaxDibSide, an image above kMaxDibImageSize or
// pixel data past the end of the file: VFW_E_INVALID_FILE_FORMAT, and
// `problem` says which in words.
HRESULT ParseBitmapHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, BitmapHeader* header,
                          std::string* problem);

// An open BMP file whose header has been checked.
class BitmapFile {
 public:
  BitmapFile() = default;
  BitmapFile(const BitmapFile&) = delete;
  BitmapFile& operator=(const BitmapFile&) = delete;

  // Opens and checks a file: the host's error when it can't be opened,
  // else the verdict of ParseBitmapHeader.
  HRESULT Open(const std::string& path);
  void Close();
  // The file last opened is a plain file that doesn't begin as a BMP does:
  // a picture of another format, if it is one.
  bool OtherFormat() const { return otherFormat_; }
  const BitmapHeader& Header() const { return header_; }
  // What the last failure was, in words ("not a BMP file", or the host's
  // text of its error).
  const std::string& Problem() const { return problem_; }

  // The stored pixel bytes, `size` of them from the pixel offset.
  HRESULT ReadPixels(uint8_t* destination, size_t size) const;
  // The bytes from the file's start as far as its picture can reach, for
  // a decoder that reads the whole file; ReadWhole reads that many.
  size_t WholeSize() const;
  HRESULT ReadWhole(uint8_t* destination) const;

 private:
  HRESULT ReadAt(uint64_t offset, uint8_t* destination, size_t size) const;
  // The host's error as an HRESULT, its text the problem.
  HRESULT HostProblem(int error) const;

  host::FileDescriptor fd_;
  bool otherFormat_ = false;
  mutable std::string problem_;
  BitmapHeader header_;
};

}  // namespace platform
