// Media types as the fakes hand them out: a video type carries a
// VIDEOINFOHEADER in task memory and, like every type, a counted pUnk, so
// that a missing FreeMediaType shows.
#pragma once

#include <string>

#include "media/media_types.h"

namespace fake {

class Platform;

// Fills `mt` with a type of the major type; video gets the platform's
// picture unless `withFormat` is false.
void FillMediaType(Platform& platform, const GUID& majortype, AM_MEDIA_TYPE* mt, bool withFormat = true);

// "video 4x2x24" for a video type with its picture, "audio", or "other".
std::string DescribeMediaType(const AM_MEDIA_TYPE* mt);

}  // namespace fake
