// One frame as an uncompressed BMP file: the 14-byte file header, the
// 40-byte information header, then the frame's bytes exactly as the sample
// holds them. No colour table, whatever the bit depth.
#pragma once

#include "host/com_base.h"

constexpr DWORD kBitmapHeadersSize = 14 + 40;

// Creates (or replaces) the file and writes it in three writes, straight
// from `pixels`. The file appears under its name only once it is complete
// (a transacted file, see host/transacted_file.h); the host error is
// returned as an HRESULT.
HRESULT WriteBitmapFile(LPCSTR fileName, LONG width, LONG height, DWORD bitCount, const BYTE* pixels, LONG length);

// True for a failure that the next frame file would meet too: its folder
// is missing, the disk or quota is full, the file is over the size limit,
// the file system is read-only.
bool IsLastingWriteFailure(HRESULT hr);
