// Pictures encoded by libavcodec's own encoders, each picture with a codec
// context of its own while it is encoded (so any number of threads can
// encode at once; the contexts are kept open for the next pictures), with
// the settings of the ffmpeg command line where Kadro names them: TIFF with
// deflate, JPEG at -q:v 2, WebP at -quality 90 (at libwebp's method 2),
// TGA, PPM. A quality of 1 to 100 replaces JPEG's and WebP's: libwebp's
// own, and for JPEG the quantisation tables of the Independent JPEG
// Group's code at that quality (jpeg_set_quality), but for the DC
// coefficients, which libavcodec's encoder quantises by 8 at every quality.
#pragma once

#include <vector>

#include "platform/ffmpeg/ffmpeg.h"
#include "platform/imaging/picture_codec.h"

namespace platform {

// `picture` is in a pixel format that the codec's encoder takes; the whole
// file goes to `bytes`. `quality` 0 keeps the settings above.
HRESULT EncodeWithCodec(PictureCodec codec, const AVFrame& picture, int quality, std::vector<BYTE>* bytes);

// The Independent JPEG Group's table of the luma or chroma quantisers at
// `quality` (1 to 100), in raster order: the standard table (Annex K) scaled
// by 5000 / quality below 50 and 200 - 2 x quality from 50, each entry
// rounded and held to 1..255.
void JpegQuantTable(bool chroma, int quality, uint16_t table[64]);

}  // namespace platform
