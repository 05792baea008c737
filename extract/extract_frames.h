#pragma once

#include "host/com_base.h"

// Writes the frames of a video as BMP files named by outPattern.
HRESULT ExtractFrames(LPCSTR pVideoName, LPCSTR outPattern, LONG start, LONG end, double dFrameRate);
