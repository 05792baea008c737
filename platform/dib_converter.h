// Decoded frames to the bytes of an RGB24 DIB: BGR, the bottom row first,
// each row padded to a multiple of 4 bytes. The scaler writes whole SIMD
// blocks, so it converts into an aligned frame of its own and the rows are
// then copied into the DIB.
#pragma once

#include "platform/com_base.h"
#include "platform/ffmpeg.h"

namespace host {

class DibConverter {
 public:
  // A DIB of width x height pixels; the scaler runs on `threads` threads.
  DibConverter(LONG width, LONG height, int threads);

  // Writes `frame`, scaled to the DIB's size where it differs, into `dib`
  // (DibStride(width, 24) * height bytes). The padding bytes are not touched.
  HRESULT Convert(const AVFrame& frame, BYTE* dib);

 private:
  // Makes the scaler and the aligned frame for frames like `frame`.
  HRESULT Prepare(const AVFrame& frame);

  const LONG width_;
  const LONG height_;
  const int threads_;
  ScalerPtr scaler_;
  FramePtr rgb_;
  // What the scaler was made for.
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  int sourceFormat_ = AV_PIX_FMT_NONE;
  AVColorSpace colorspace_ = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range_ = AVCOL_RANGE_UNSPECIFIED;
};

}  // namespace host
