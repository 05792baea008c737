/*
 * Translates between a DibFormat and a DirectShow media type holding a VIDEOINFOHEADER. Both
 * directions pass through the same size and depth check, so a format that one produces is one the
 * other accepts. Either way the caller's output is written only once nothing more can fail.
 */
#include "platform/dib_format.h"

#include <cstring>

#include "media/identifiers.h"
#include "platform/com_library.h"

namespace host {

// The sides are bounded before ImageSize() is evaluated. A negative height, the mark of a top-down
// DIB, is refused.
bool IsSupportedDib(const DibFormat& format) {
  return format.width > 0 && format.width <= kMaxDibSide && format.height > 0 && format.height <= kMaxDibSide &&
         (format.bitCount == 24 || format.bitCount == 32) && format.ImageSize() <= kMaxDibImageSize;
}

HRESULT MediaTypeFromDib(const DibFormat& format, AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  if (!IsSupportedDib(format)) return E_INVALIDARG;
  // The format block of a media type is released with CoTaskMemFree, so it has to come from this
  // allocator.
  auto* info = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
  if (info == nullptr) return E_OUTOFMEMORY;
  std::memset(info, 0, sizeof(*info));
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = format.width;
  info->bmiHeader.biHeight = format.height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = format.bitCount;
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biSizeImage = static_cast<DWORD>(format.ImageSize());

  std::memset(mt, 0, sizeof(*mt));
  mt->majortype = MEDIATYPE_Video;
  mt->subtype = format.bitCount == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
  mt->bFixedSizeSamples = TRUE;
  mt->lSampleSize = info->bmiHeader.biSizeImage;
  mt->formattype = FORMAT_VideoInfo;
  mt->cbFormat = sizeof(VIDEOINFOHEADER);
  mt->pbFormat = reinterpret_cast<BYTE*>(info);
  return S_OK;
}

HRESULT DibFromMediaType(const AM_MEDIA_TYPE& mt, DibFormat* format) {
  if (!(mt.majortype == MEDIATYPE_Video) || !(mt.formattype == FORMAT_VideoInfo) || mt.pbFormat == nullptr ||
      mt.cbFormat < sizeof(VIDEOINFOHEADER))
    return E_INVALIDARG;
  VIDEOINFOHEADER info;
  std::memcpy(&info, mt.pbFormat, sizeof(info));
  const BITMAPINFOHEADER& header = info.bmiHeader;
  // 0 stands for any other subtype; the header's own depth must then agree with the subtype's.
  const WORD bits = mt.subtype == MEDIASUBTYPE_RGB32 ? 32 : mt.subtype == MEDIASUBTYPE_RGB24 ? 24 : 0;
  if (bits == 0 || header.biBitCount != bits || header.biCompression != BI_RGB) return E_INVALIDARG;
  const DibFormat read{header.biWidth, header.biHeight, bits};
  if (!IsSupportedDib(read)) return E_INVALIDARG;
  *format = read;
  return S_OK;
}

}  // namespace host
