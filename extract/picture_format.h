// The picture format of the frame files, from the extension of the name
// pattern's last component (the text after its last '.', either case;
// '/' and '\' both end a component): BMP for .bmp, .dib, no extension or
// one that names no picture format; PNG, TIFF, JPEG, WebP, TGA or PPM for
// theirs; refused for a picture format that Kadro doesn't write (.gif,
// .avif, .jxl, ...).
#pragma once

#include "host/com_base.h"

enum class PictureFormat { kBmp, kPng, kTiff, kJpeg, kWebp, kTga, kPpm, kRefused };

PictureFormat PictureFormatOf(LPCSTR pattern);

// The encoder's container of a format other than BMP (Kadro writes BMP
// itself); null for BMP.
const GUID* ContainerOf(PictureFormat format);

// Whether the container's encoder takes a quality (JPEG and WebP).
bool TakesQuality(const GUID* container);

// S_OK and the container (null for BMP) for a format that Kadro writes;
// otherwise prints one line naming the formats it writes and returns
// E_INVALIDARG.
HRESULT CheckPictureFormat(LPCSTR pattern, const GUID** container);
