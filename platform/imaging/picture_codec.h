// The picture formats that the platform's encoders write, and what each one
// takes: the Imaging Component's containers, and Kadro's own for those it
// has no encoder for.
#pragma once

#include "host/com_base.h"

namespace platform {

enum class PictureCodec { kPng, kTiff, kJpeg, kWebp, kTga, kPpm };

// False for a container that no encoder here writes.
bool PictureCodecOf(REFGUID container, PictureCodec* codec);

// Whether the codec keeps 16 bits a channel (PNG and TIFF); the others
// take 8-bit pixels.
bool KeepsDeepPixels(PictureCodec codec);
// Whether the codec encodes 4:2:0 planes (JPEG and WebP), which it takes
// from the decoder's own frame where the source gives it.
bool TakesPlanes(PictureCodec codec);
// Whether the codec takes a quality (JPEG and WebP).
bool TakesQuality(PictureCodec codec);
// Whether the codec's 8-bit pixels are RGB (PNG, TIFF, PPM) rather than BGR.
bool TakesRgb(PictureCodec codec);

}  // namespace platform
