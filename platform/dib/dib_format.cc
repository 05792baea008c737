/*
 * Works out DIB row sizes, checks formats against the limits and translates between DibFormat and
 * a media type. Both translations go through IsSupportedDib, so neither carries a format outside
 * the limits.
 */
#include "platform/dib/dib_format.h"

#include <cstring>

#include "media/identifiers.h"
#include "platform/dib/video_format.h"

namespace platform {

// Rounds the row's bits up to whole 32-bit units: width 5 at 24 bits is 120 bits, so 4 units or 16
// bytes. The product is taken in 64 bits so that a large width doesn't overflow it.
LONG DibStride(LONG width, WORD bitCount) {
  return static_cast<LONG>(((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4);
}

// The sides are checked before ImageSize, which would turn a negative height into a huge size. At
// 32 bits 32768x8192 is exactly 1 GiB and passes.
bool IsSupportedDib(const DibFormat& format) {
  return format.width > 0 && format.width <= kMaxDibSide && format.height > 0 && format.height <= kMaxDibSide &&
         (format.bitCount == 24 || format.bitCount == 32) && format.ImageSize() <= kMaxDibImageSize;
}

HRESULT MediaTypeFromDib(const DibFormat& format, AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  if (!IsSupportedDib(format)) return E_INVALIDARG;
  VIDEOINFOHEADER info = Rgb24Format(format.width, format.height, 0);
  // Rgb24Format filled these two for 24 bits; they must follow the real depth.
  info.bmiHeader.biBitCount = format.bitCount;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(format.ImageSize());
  return MakeVideoType(format.bitCount == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24, info, mt);
}

HRESULT DibFromMediaType(const AM_MEDIA_TYPE& mt, DibFormat* format) {
  if (!(mt.majortype == MEDIATYPE_Video) || !(mt.formattype == FORMAT_VideoInfo) || mt.pbFormat == nullptr ||
      mt.cbFormat < sizeof(VIDEOINFOHEADER))
    return E_INVALIDARG;
  VIDEOINFOHEADER info;
  // Copied out because a byte pointer promises no alignment for the structure.
  std::memcpy(&info, mt.pbFormat, sizeof(info));
  const BITMAPINFOHEADER& header = info.bmiHeader;
  const WORD bits = mt.subtype == MEDIASUBTYPE_RGB32 ? 32 : mt.subtype == MEDIASUBTYPE_RGB24 ? 24 : 0;
  if (bits == 0 || header.biBitCount != bits || header.biCompression != BI_RGB) return E_INVALIDARG;
  const DibFormat read{header.biWidth, header.biHeight, bits};
  if (!IsSupportedDib(read)) return E_INVALIDARG;
  *format = read;
  return S_OK;
}

}  // namespace platform
