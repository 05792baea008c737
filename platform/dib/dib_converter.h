// Decoded frames to the bytes of an RGB24 DIB: BGR, the bottom row first,
// each row padded to a multiple of 4 bytes. The scaler writes whole SIMD
// blocks of 16 pixels: where a row is no whole number of them, or the frame
// needs scaling, it converts into an aligned frame of its own and the rows
// are copied into the DIB; otherwise it writes the DIB itself, bottom row
// last in memory order.
#pragma once

#include "platform/av/ffmpeg.h"
#include "platform/host/com_base.h"

namespace host {

class DibConverter {
 public:
  // A DIB of width x height pixels, zeroed. The scaler runs on the calling
  // thread: on threads of its own it only slowed the whole run down, next
  // to the decoder's threads.
  DibConverter(LONG width, LONG height);
  // False when there was no memory for the DIB.
  bool Valid() const { return flipped_ != nullptr; }

  BYTE* Dib() const { return flipped_->buf[0]->data; }
  LONG DibSize() const { return size_; }

  // Writes `frame`, scaled to the DIB's size where it differs, into the
  // DIB. The padding bytes of the rows are not touched.
  HRESULT Convert(const AVFrame& frame);

 private:
  // Makes the scaler for frames like `frame`.
  HRESULT Prepare(const AVFrame& frame);
  // Whether the scaler can write frames like `frame` into the DIB itself.
  bool WritesStraight(const AVFrame& frame) const;
  HRESULT ConvertThroughAlignedFrame(const AVFrame& frame);

  const LONG width_;
  const LONG height_;
  const LONG stride_;
  const LONG size_;
  // The DIB as a frame that owns it: data[0] at the DIB's last row, which
  // is the picture's top row, and a negative line size.
  FramePtr flipped_;
  FramePtr aligned_;
  ScalerPtr scaler_;
  // What the scaler was made for.
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  int sourceFormat_ = AV_PIX_FMT_NONE;
  AVColorSpace colorspace_ = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range_ = AVCOL_RANGE_UNSPECIFIED;
};

}  // namespace host
