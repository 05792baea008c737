// The frame rate of a run, as both jobs take it from -framerate.
#pragma once

#include "host/com_base.h"

// S_OK for a finite rate above 0; otherwise prints one line saying so and
// returns E_INVALIDARG.
HRESULT CheckFrameRate(double dFrameRate);
