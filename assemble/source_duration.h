// How long the bitmap sequence lasts on the timeline.
#pragma once

#include "host/com_base.h"

// frameCount * 10,000,000 / dFrameRate in double precision, truncated
// toward zero, into *duration. A rate that CheckVideoFrameRate refuses, or
// a duration beyond the signed 64-bit range, prints one line saying so and
// gives E_INVALIDARG.
HRESULT SourceDuration(LONG frameCount, double dFrameRate, REFERENCE_TIME* duration);
