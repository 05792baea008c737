/*
 * Builds video media types around a format block from CoTaskMemAlloc, which the finished type
 * owns. Rgb24Format makes a header for uncompressed frames that can go to either type builder.
 * MakeVideoType2 lets MakeVideoType fill the common fields, then swaps in its larger block.
 */
#include "platform/dib/video_format.h"

#include "host/com_library.h"
#include "media/identifiers.h"
#include "platform/dib/dib_format.h"

namespace platform {

// Only the first field varies: the tag of YUY2, 0x32595559, gives
// {32595559-0000-0010-8000-00AA00389B71}.
GUID FourccSubtype(DWORD tag) { return {tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}; }

VIDEOINFOHEADER Rgb24Format(LONG width, LONG height, REFERENCE_TIME avgTimePerFrame) {
  VIDEOINFOHEADER info{};
  info.rcSource = {0, 0, width, height};
  info.rcTarget = info.rcSource;
  info.AvgTimePerFrame = avgTimePerFrame;
  BITMAPINFOHEADER& bmi = info.bmiHeader;
  bmi.biSize = sizeof(BITMAPINFOHEADER);
  bmi.biWidth = width;
  bmi.biHeight = height;
  bmi.biPlanes = 1;
  bmi.biBitCount = 24;
  bmi.biCompression = BI_RGB;
  // Rows count with their padding: at 5x2 pixels a row's 15 bytes become 16, so the image takes
  // 32. MakeVideoType passes this on as the sample size.
  bmi.biSizeImage = static_cast<DWORD>(DibStride(width, 24)) * static_cast<DWORD>(height);
  return info;
}

HRESULT MakeVideoType(const GUID& subtype, const VIDEOINFOHEADER& info, AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  // Allocated before `type` is touched, so a failure leaves it as it was. On success its old
  // contents are overwritten, not freed.
  auto* block = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
  if (block == nullptr) return E_OUTOFMEMORY;
  *block = info;
  // The header's compression decides this, not the subtype.
  const bool uncompressed = info.bmiHeader.biCompression == BI_RGB;
  *type = AM_MEDIA_TYPE{};
  type->majortype = MEDIATYPE_Video;
  type->subtype = subtype;
  type->bFixedSizeSamples = uncompressed ? TRUE : FALSE;
  type->bTemporalCompression = uncompressed ? FALSE : TRUE;
  type->lSampleSize = uncompressed ? info.bmiHeader.biSizeImage : 0;
  type->formattype = FORMAT_VideoInfo;
  type->cbFormat = sizeof(VIDEOINFOHEADER);
  type->pbFormat = reinterpret_cast<BYTE*>(block);
  return S_OK;
}

HRESULT MakeVideoType2(const GUID& subtype, const VIDEOINFOHEADER& info, DWORD aspectX, DWORD aspectY,
                       AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  // Reserved first: after MakeVideoType succeeds nothing can fail, so `type` is never left half
  // converted.
  auto* block = static_cast<VIDEOINFOHEADER2*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER2)));
  if (block == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = MakeVideoType(subtype, info, type);
  if (FAILED(hr)) {
    CoTaskMemFree(block);
    return hr;
  }
  CoTaskMemFree(type->pbFormat);
  *block = VIDEOINFOHEADER2{};
  block->rcSource = info.rcSource;
  block->rcTarget = info.rcTarget;
  block->dwBitRate = info.dwBitRate;
  block->dwBitErrorRate = info.dwBitErrorRate;
  block->AvgTimePerFrame = info.AvgTimePerFrame;
  block->dwPictAspectRatioX = aspectX;
  block->dwPictAspectRatioY = aspectY;
  block->bmiHeader = info.bmiHeader;
  type->formattype = FORMAT_VideoInfo2;
  type->cbFormat = sizeof(VIDEOINFOHEADER2);
  type->pbFormat = reinterpret_cast<BYTE*>(block);
  return S_OK;
}

}  // namespace platform
