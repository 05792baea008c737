#pragma once

#include "common/picture_options.h"
#include "host/com_base.h"

// Assembles a bitmap sequence into an AVI file, or plays it on screen
// when outAvi is null, at the size that `picture` asks for (a video takes
// no quality).
HRESULT BitmapsToVideo(LPCSTR firstImage, LPCSTR outAvi, LONG frameCount, double dFrameRate,
                       const PictureOptions& picture = {});
