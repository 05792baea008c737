// JPEG files at a quality of 1 to 100 written by libjpeg itself, as
// libjpeg's users (PIL, OpenCV, ImageMagick) write them at that quality:
// the standard tables scaled by jpeg_set_quality, every coefficient rounded
// to the nearest step, the standard Huffman codes, baseline. libavcodec's
// JPEG encoder, which writes Kadro's default quality, quantises the DC
// coefficients by 8 at every quality and rounds the others towards zero
// (its files are 10-30% smaller than libjpeg's of the same tables, at
// 0.2-0.8 dB less).
#pragma once

#include <vector>

#include "host/com_base.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// `picture` is 8-bit 4:2:0 in full range (AV_PIX_FMT_YUVJ420P, or
// AV_PIX_FMT_YUV420P so tagged), whose planes are written as they are; the
// whole file goes to `bytes`. E_OUTOFMEMORY when libjpeg ran out of memory.
HRESULT WriteJpeg(const AVFrame& picture, int quality, std::vector<BYTE>* bytes);

}  // namespace platform
