#include "assemble/source_duration.h"

#include <cstdio>

#include "common/failure.h"
#include "common/frame_rate.h"

HRESULT SourceDuration(LONG frameCount, double dFrameRate, REFERENCE_TIME* duration) {
  RETURN_IF_FAILED_REPORTED(CheckVideoFrameRate(dFrameRate));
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
