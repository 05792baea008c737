// PNG files compressed with ISA-L's deflate, several times faster than
// libdeflate or zlib for files a few percent larger: RGB of 8 bits a
// channel, or of 16 bits from little-endian 48-bit RGB, each row filtered
// by the Paeth predictor, which more than makes up for that size.
#pragma once

#include <vector>

#include "host/com_base.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// `picture` is AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24 or AV_PIX_FMT_RGB48LE;
// the whole file goes to `bytes`.
HRESULT WritePng(const AVFrame& picture, std::vector<BYTE>* bytes);

// The filter of WritePng's rows: `row` (rowBytes bytes in PNG's order, of
// `bpp` bytes a pixel) less the Paeth predictor of each byte from the row
// `above` (zeros above the first), into `out`. The predictions come from
// the picture's own bytes, not from filtered ones, so that the bytes are
// filtered sixteen at a time.
void FilterPaeth(const BYTE* row, const BYTE* above, size_t rowBytes, size_t bpp, BYTE* out);

}  // namespace platform
