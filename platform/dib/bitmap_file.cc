/*
 * Opening a BMP reads at most kBitmapHeaderBytes from its start and turns them into a checked
 * BitmapHeader; pixel bytes stay in the file until asked for. The later reads take their offset
 * and length from that header, so they make sense only after Open has succeeded. Every read goes
 * through one loop that either fills the whole destination or fails, and failures leave their
 * wording in problem_.
 */
#include "platform/dib/bitmap_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/host_error.h"
#include "host/posix/file_access.h"

namespace platform {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Built byte by byte, so the value is little-endian on any host and `p` needs no alignment; the
// header fields at 14, 18 and 22 are not on 4-byte boundaries.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool KnownDepth(WORD bits, DWORD compression, DWORD infoSize) {
  switch (compression) {
    case BI_RGB: return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BI_RLE8: return bits == 8;
    case BI_RLE4: return bits == 4;
    // The OS/2 header of 64 bytes numbers its Huffman coding 3.
    case BI_BITFIELDS: return (bits == 16 || bits == 32) && infoSize != 64;
    default: return false;
  }
}

// Run-length data never needs more than a few bytes per pixel, whatever
// follows it in the file.
uint64_t MostRunLengthBytes(const BitmapHeader& header) {
  // For 100 x 10 pixels this gives 102 * 10 * 4 + 16 = 4096 bytes.
  return (static_cast<uint64_t>(header.width) + 2) * static_cast<uint64_t>(header.height) * 4 + 16;
}

}  // namespace

// Top-down rows lie in the opposite order, so equal sizes aren't enough. An 8-bit file doesn't
// match even its own Dib(), whose depth is 24.
bool BitmapHeader::StoredAs(const DibFormat& format) const {
  return compression == BI_RGB && !topDown && width == format.width && height == format.height &&
         bitCount == format.bitCount;
}

HRESULT ParseBitmapHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, BitmapHeader* header,
                          std::string* problem) {
  const auto refuse = [problem](std::string why) {
    *problem = std::move(why);
    return VFW_E_INVALID_FILE_FORMAT;
  };
  // 18 bytes reach just past the information header's size field at offset 14, which is read next.
  if (size < 18 || bytes[0] != 'B' || bytes[1] != 'M') return refuse("not a BMP file");
  const DWORD infoSize = U32(bytes + 14);
  switch (infoSize) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: break;
    default: return refuse("a BMP header of no known kind (" + std::to_string(infoSize) + " bytes)");
  }
  // With infoSize at most 124 the sum can't overflow, and from here on each field read below lies
  // inside the bytes given.
  if (size < 14 + infoSize) return refuse("the file ends inside its BMP header");

  BitmapHeader read;
  int64_t height;
  if (infoSize == 12) {
    read.width = U16(bytes + 18);
    height = U16(bytes + 20);
    read.bitCount = U16(bytes + 24);
  } else {
    read.width = static_cast<LONG>(U32(bytes + 18));
    // Kept in 64 bits, so that a height of -2147483648 can be compared and negated without
    // overflow.
    height = static_cast<LONG>(U32(bytes + 22));
    read.bitCount = U16(bytes + 28);
    read.compression = U32(bytes + 30);
  }
  const std::string picture = "a picture of " + std::to_string(read.width) + " x " + std::to_string(height) + " pixels";
  if (read.width <= 0 || height == 0) return refuse(picture + ", which no picture can be");
  if (read.width > kMaxDibSide || height < -kMaxDibSide || height > kMaxDibSide) {
    return refuse(picture + ", larger than can be read");
  }
  read.topDown = height < 0;
  read.height = static_cast<LONG>(read.topDown ? -height : height);
  // Must come before Dib() and StoredStride(), which rely on a sensible bit count.
  if (!KnownDepth(read.bitCount, read.compression, infoSize)) {
    return refuse("a BMP of " + std::to_string(read.bitCount) + " bits per pixel in compression " +
                  std::to_string(read.compression) + ", which can't be read");
  }
  if (!IsSupportedDib(read.Dib())) return refuse(picture + ", larger than can be read");

  // A 40-byte header keeps its colour masks just after it.
  const uint64_t headersEnd = 14 + infoSize + (read.compression == BI_BITFIELDS && infoSize == 40 ? 12 : 0);
  // For a 40-byte header the pixels can start at byte 54 at the earliest, or at 66 with masks.
  read.pixelOffset = U32(bytes + 10);
  read.fileSize = fileSize;
  if (read.pixelOffset < headersEnd || read.pixelOffset >= fileSize) {
    return refuse("the pixels would start at byte " + std::to_string(read.pixelOffset) + " of " +
                  std::to_string(fileSize));
  }
  const bool runLength = read.compression == BI_RLE8 || read.compression == BI_RLE4;
  // A 3 x 2 picture of 24 bits has rows of 9 bytes padded to 12, so with pixels at 54 it ends at
  // 78. Run-length data has no fixed size, so its end isn't checked.
  const uint64_t end = read.pixelOffset + read.StoredStride() * static_cast<uint64_t>(read.height);
  if (!runLength && end > fileSize) {
    return refuse("the file ends before its picture does (" + std::to_string(fileSize) + " of " + std::to_string(end) +
                  " bytes)");
  }
  *header = read;
  return S_OK;
}

void BitmapFile::Close() { fd_.Close(); }

HRESULT BitmapFile::Open(const std::string& path) {
  Close();
  otherFormat_ = false;
  problem_.clear();
  fd_ = host::OpenForReading(path);
  if (!fd_.Valid()) return HostProblem(errno);
  struct stat status;
  if (fstat(fd_.get(), &status) != 0) return HostProblem(errno);
  if (S_ISDIR(status.st_mode)) return HostProblem(EISDIR);
  if (!S_ISREG(status.st_mode)) {
    problem_ = "not a file";
    return VFW_E_INVALID_FILE_FORMAT;
  }
  const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
  uint8_t start[kBitmapHeaderBytes];
  // Never asks for more than the file holds, so a short file reaches the parser's own checks
  // instead of failing as a short read.
  const size_t size = static_cast<size_t>(std::min<uint64_t>(fileSize, sizeof(start)));
  const HRESULT hr = ReadAt(0, start, size);
  if (FAILED(hr)) return hr;
  // Set before parsing, so it holds even when the parser refuses the file; an empty or one-byte
  // file counts too.
  otherFormat_ = size < 2 || start[0] != 'B' || start[1] != 'M';
  return ParseBitmapHeader(start, size, fileSize, &header_, &problem_);
}

HRESULT BitmapFile::HostProblem(int error) const {
  problem_ = std::strerror(error);
  return host::HResultFromErrno(error);
}

HRESULT BitmapFile::ReadAt(uint64_t offset, uint8_t* destination, size_t size) const {
  if (!fd_.Valid()) return E_UNEXPECTED;
  size_t done = 0;
  // A read may deliver only part of what was asked or be interrupted by a signal; both continue
  // from `done`.
  while (done < size) {
    const ssize_t n = host::ReadAt(fd_.get(), destination + done, size - done, static_cast<int64_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HostProblem(errno);
    if (n == 0) {
      problem_ = "the file got shorter than its header says";
      return VFW_E_INVALID_FILE_FORMAT;
    }
    done += static_cast<size_t>(n);
  }
  return S_OK;
}

HRESULT BitmapFile::ReadPixels(uint8_t* destination, size_t size) const {
  return ReadAt(header_.pixelOffset, destination, size);
}

size_t BitmapFile::WholeSize() const {
  const bool runLength = header_.compression == BI_RLE8 || header_.compression == BI_RLE4;
  const uint64_t pictureBytes =
      runLength ? MostRunLengthBytes(header_) : header_.StoredStride() * static_cast<uint64_t>(header_.height);
  // Leaves out whatever follows the picture: pixels at 54 and 24 bytes of them give 78, even in a
  // file of 5000 bytes.
  return static_cast<size_t>(std::min(header_.fileSize, header_.pixelOffset + pictureBytes));
}

// `destination` must have room for WholeSize() bytes.
HRESULT BitmapFile::ReadWhole(uint8_t* destination) const { return ReadAt(0, destination, WholeSize()); }

}  // namespace platform
