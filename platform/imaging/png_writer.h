// PNG files written with libdeflate, several times faster than zlib at the
// same size: RGB of 8 bits a channel from BGR pixels, or of 16 bits from
// little-endian 48-bit RGB, each row filtered before it is compressed.
#pragma once

#include <vector>

#include "host/com_base.h"
#include "platform/av/ffmpeg.h"

namespace platform {

// `picture` is AV_PIX_FMT_BGR24 or AV_PIX_FMT_RGB48LE; the whole file goes
// to `bytes`.
HRESULT WritePng(const AVFrame& picture, std::vector<BYTE>* bytes);

}  // namespace platform
