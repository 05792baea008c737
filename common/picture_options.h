// What -size and -quality ask of the pictures that a job makes: the frames
// of an extraction, the video of an assembly.
#pragma once

#include "host/com_base.h"

// The largest side that -size names or that a side taken from the aspect
// may come to.
constexpr LONG kLargestSide = 16384;

struct PictureOptions {
  // 0 x 0: not asked for, the pictures' own size. One side 0: taken from
  // the picture's aspect (FitSize).
  LONG width = 0;
  LONG height = 0;
  // 1 to 100; 0: the format's own quality.
  LONG quality = 0;

  bool Sized() const { return width != 0 || height != 0; }
};

// The size that `options` asks for, for a picture shown at an aspect of
// aspectX : aspectY (both above 0): a side of 0 is the other one times the
// aspect, rounded to the nearest pixel and at least 1. Prints one line and
// returns E_INVALIDARG when that side comes above kLargestSide.
HRESULT FitSize(const PictureOptions& options, LONGLONG aspectX, LONGLONG aspectY, LONG* width, LONG* height);

// Prints that -quality applies only to frames written as JPEG or WebP, not
// to `output` (null: the screen), and returns E_INVALIDARG.
HRESULT RefuseQuality(LPCSTR output);
