#include "assemble/source_duration.h"

#include <cmath>
#include <cstdio>

HRESULT SourceDuration(LONG frameCount, double dFrameRate, REFERENCE_TIME* duration) {
  if (!std::isfinite(dFrameRate) || dFrameRate <= 0.0) {
    std::printf("The frame rate %g is not a finite number above 0.\r\n", dFrameRate);
    return E_INVALIDARG;
  }
  const double length = static_cast<double>(frameCount) * 10000000.0 / dFrameRate;
  // -2^63 and 2^63 are exact doubles; every value from the one up to (not
  // including) the other truncates into the range.
  if (!(length >= -9223372036854775808.0 && length < 9223372036854775808.0)) {
    std::printf("A video of %d frames at %g frames per second is too long.\r\n", frameCount, dFrameRate);
    return E_INVALIDARG;
  }
  *duration = static_cast<REFERENCE_TIME>(length);
  return S_OK;
}
