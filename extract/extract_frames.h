#pragma once

#include "common/picture_options.h"
#include "host/com_base.h"

// Writes the frames of a video as picture files named by outPattern, of
// the size and quality that `picture` asks for.
HRESULT ExtractFrames(LPCSTR pVideoName, LPCSTR outPattern, LONG start, LONG end, double dFrameRate,
                      const PictureOptions& picture = {});
