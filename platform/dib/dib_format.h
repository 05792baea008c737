// The picture format of an uncompressed RGB DIB as the editing services pass
// it around: width, a positive (bottom-up) height and 24 or 32 bits per
// pixel, rows padded to 4 bytes.
#pragma once

#include <cstddef>

#include "media/media_types.h"

namespace platform {

// Bytes in one row of a DIB: each row is padded to a multiple of 4 bytes.
LONG DibStride(LONG width, WORD bitCount);

struct DibFormat {
  LONG width = 0;
  LONG height = 0;
  WORD bitCount = 24;

  size_t Stride() const { return static_cast<size_t>(DibStride(width, bitCount)); }
  size_t ImageSize() const { return Stride() * static_cast<size_t>(height); }
  bool operator==(const DibFormat&) const = default;
};

// The 24-bit format of a picture of `header`'s size: what a bitmap grab
// delivers, whatever the stream's own depth.
inline DibFormat Rgb24Dib(const BITMAPINFOHEADER& header) { return {header.biWidth, header.biHeight, 24}; }

// The largest picture the services take: 32768 pixels a side, 1 GiB a frame.
constexpr LONG kMaxDibSide = 32768;
constexpr size_t kMaxDibImageSize = size_t{1} << 30;

// True for a format the services can carry: both sides 1 to kMaxDibSide,
// 24 or 32 bits, at most kMaxDibImageSize bytes.
bool IsSupportedDib(const DibFormat& format);

// MEDIATYPE_Video, MEDIASUBTYPE_RGB24 or RGB32, FORMAT_VideoInfo with a
// VIDEOINFOHEADER in task memory (the caller frees it with FreeMediaType).
HRESULT MediaTypeFromDib(const DibFormat& format, AM_MEDIA_TYPE* mt);
// The DIB format a media type describes; E_INVALIDARG for anything but a
// supported uncompressed RGB24 or RGB32 video type with a positive height.
HRESULT DibFromMediaType(const AM_MEDIA_TYPE& mt, DibFormat* format);

}  // namespace platform
