// Pictures encoded by libavcodec's own encoders, each picture with a codec
// context of its own while it is encoded (so any number of threads can
// encode at once; the contexts are kept open for the next pictures), with
// the settings of the ffmpeg command line where Kadro names them: TIFF with
// deflate, JPEG at -q:v 2, WebP at -quality 90 (at libwebp's method 2),
// TGA, PPM. A quality of 1 to 100 replaces WebP's with libwebp's own (a
// JPEG at a quality is libjpeg's, jpeg_writer.h).
#pragma once

#include <vector>

#include "platform/ffmpeg/ffmpeg.h"
#include "platform/imaging/picture_codec.h"

namespace platform {

// `picture` is in a pixel format that the codec's encoder takes; the whole
// file goes to `bytes`. `quality` 0 keeps the settings above; JPEG takes
// none.
HRESULT EncodeWithCodec(PictureCodec codec, const AVFrame& picture, int quality, std::vector<BYTE>* bytes);

}  // namespace platform
