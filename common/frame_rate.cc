#include "common/frame_rate.h"

#include <cmath>
#include <cstdio>

HRESULT CheckFrameRate(double dFrameRate) {
  if (std::isfinite(dFrameRate) && dFrameRate > 0.0) return S_OK;
  std::printf("The frame rate %g is not a finite number above 0.\r\n", dFrameRate);
  return E_INVALIDARG;
}
