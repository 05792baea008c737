// Pictures encoded by libavcodec's own encoders, each thread with codec
// contexts of its own (so any number of threads can encode at once), with
// the settings of the ffmpeg command line where Kadro names them: TIFF with
// deflate, JPEG at -q:v 2, WebP at -quality 90 (at libwebp's method 2),
// TGA, PPM.
#pragma once

#include <vector>

#include "platform/av/ffmpeg.h"
#include "platform/imaging/picture_codec.h"

namespace platform {

// `picture` is in a pixel format that the codec's encoder takes; the whole
// file goes to `bytes`.
HRESULT EncodeWithCodec(PictureCodec codec, const AVFrame& picture, std::vector<BYTE>* bytes);

}  // namespace platform
