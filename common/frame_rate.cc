/*
 * Checks a rate in two stages: the video check runs the general one first and adds an upper limit.
 */
#include "common/frame_rate.h"

#include <cmath>
#include <cstdio>

HRESULT CheckFrameRate(double dFrameRate) {
  // isfinite turns away NaN and both infinities.
  if (std::isfinite(dFrameRate) && dFrameRate > 0.0) return S_OK;
  std::printf("The frame rate %g is not a finite number above 0.\r\n", dFrameRate);
  return E_INVALIDARG;
}

HRESULT CheckVideoFrameRate(double dFrameRate) {
  const HRESULT hr = CheckFrameRate(dFrameRate);
  if (FAILED(hr) || dFrameRate <= kMostVideoFramesPerSecond) return hr;
  // With 15 digits 10000000.5 prints in full; plain %g would show 1e+07, which looks like the
  // limit itself.
  std::printf("The frame rate %.15g is above %.0f: a video's clock counts in steps of 100 ns.\r\n", dFrameRate,
              kMostVideoFramesPerSecond);
  return E_INVALIDARG;
}
