#include "common/picture_options.h"

#include <algorithm>
#include <cstdio>

namespace {

// numerator / denominator to the nearest integer, halves up, at least 1.
LONGLONG Nearest(LONGLONG numerator, LONGLONG denominator) {
  return std::max<LONGLONG>((2 * numerator + denominator) / (2 * denominator), 1);
}

}  // namespace

HRESULT FitSize(const PictureOptions& options, LONGLONG aspectX, LONGLONG aspectY, LONG* width, LONG* height) {
  LONGLONG w = options.width;
  LONGLONG h = options.height;
  // Sides are at most 16384 and aspects 32-bit: the products fit in 64 bits.
  if (w == 0) w = Nearest(h * aspectX, aspectY);
  if (h == 0) h = Nearest(w * aspectY, aspectX);
  if (w > kLargestSide || h > kLargestSide) {
    std::printf("The size %dx%d is %lldx%lld at the picture's aspect, above %d pixels on a side.\r\n", options.width,
                options.height, static_cast<long long>(w), static_cast<long long>(h), kLargestSide);
    return E_INVALIDARG;
  }
  *width = static_cast<LONG>(w);
  *height = static_cast<LONG>(h);
  return S_OK;
}

HRESULT RefuseQuality(LPCSTR output) {
  std::printf("-quality applies only to frames written as JPEG or WebP, not to %s.\r\n",
              output != nullptr ? output : "the screen");
  return E_INVALIDARG;
}
