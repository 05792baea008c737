// The frame rate of a run, as both jobs take it from -framerate.
#pragma once

#include "host/com_base.h"

// A video's timeline counts time in 100 ns units: above this many frames a
// second two frames would fall on the same instant.
constexpr double kMostVideoFramesPerSecond = 10000000.0;

// S_OK for a finite rate above 0; otherwise prints one line saying so and
// returns E_INVALIDARG.
HRESULT CheckFrameRate(double dFrameRate);

// CheckFrameRate for the rate of a video to be made, which also refuses a
// rate above kMostVideoFramesPerSecond the same way.
HRESULT CheckVideoFrameRate(double dFrameRate);
