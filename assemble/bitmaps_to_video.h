#pragma once

#include "host/com_base.h"

// Assembles a bitmap sequence into an AVI file, or plays it on screen
// when outAvi is null.
HRESULT BitmapsToVideo(LPCSTR firstImage, LPCSTR outAvi, LONG frameCount, double dFrameRate);
