// Decoded frames turned upright and converted to a picture of a chosen size
// and pixel format, as the ffmpeg command line converts them on the way to
// an encoder: turned first in their own format where that can be done,
// else converted at their own size and then turned.
#pragma once

#include "platform/picture/frame_orientation.h"
#include "platform/picture/frame_scaler.h"

namespace platform {

class PictureConverter {
 public:
  // *picture is `frame` itself (no copy) when it is upright and already of
  // that size and format; otherwise a frame of the converter's own, valid
  // until the next call (a reference taken to it keeps its pixels: the next
  // call converts into another buffer then).
  HRESULT Convert(const AVFrame& frame, const Orientation& orientation, int width, int height, AVPixelFormat format,
                  const AVFrame** picture);

 private:
  FrameOrienter orienter_;
  FrameScaler unturnedScaler_;
  FramePtr unturned_;
  FrameScaler scaler_;
  FramePtr converted_;
};

// A frame of `width` x `height` in `format`, its rows padded for the scaler;
// *frame is kept when it is one already.
HRESULT AllocatePicture(int width, int height, AVPixelFormat format, FramePtr* frame);

}  // namespace platform
