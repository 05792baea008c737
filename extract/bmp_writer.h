// One frame as an uncompressed BMP file: the 14-byte file header, the
// 40-byte information header, then the frame's bytes exactly as the sample
// holds them. No colour table, whatever the bit depth.
#pragma once

#include "host/com_base.h"

constexpr DWORD kBitmapHeadersSize = 14 + 40;

// Creates (or replaces) the file in three writes, straight from `pixels`,
// through WriteFrameFile: it appears under its name only once complete.
HRESULT WriteBitmapFile(LPCSTR fileName, LONG width, LONG height, DWORD bitCount, const BYTE* pixels, LONG length);
