#pragma once

#include "media/media_types.h"

// Frees the format block (when its size is not 0) and releases pUnk,
// clearing both; other fields stay as they are.
void FreeMediaType(AM_MEDIA_TYPE& mt);
