// Pictures turned upright for display. Phones store video sideways with a
// display matrix in the stream, and cameras mark photos with an orientation
// that the decoder gives as the frame's display matrix. The matrix is read
// as the ffmpeg command line reads it, so that the upright frames equal its
// own: quarter turns and mirrorings only; any other angle is left alone.
#pragma once

#include <cstdint>

#include "media/media_types.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// Rows become columns first where `transpose` says so; then the picture is
// mirrored left to right and top to bottom where the flips say so.
struct Orientation {
  bool transpose = false;
  bool hflip = false;
  bool vflip = false;

  bool Upright() const { return !transpose && !hflip && !vflip; }
  bool operator==(const Orientation&) const = default;
};

// What a display matrix asks for; upright for none (null).
Orientation OrientationOf(const int32_t* matrix);
// The display matrix of a stream or of a decoded frame; null without one.
const int32_t* DisplayMatrix(const AVStream& stream);
const int32_t* DisplayMatrix(const AVFrame& frame);

// Turns frames upright in their own pixel format, into a frame of its own
// that is reused from call to call.
class FrameOrienter {
 public:
  // Whether frames of `format` can be turned as they are: whole pixels in
  // every plane, and for a transposition chroma subsampled alike both ways.
  // The others are converted to a packed format first, as ffmpeg does.
  static bool Turns(int format, const Orientation& orientation);

  // `upright` is `frame` itself when it is upright already; else the frame
  // turned, valid until the next call. VFW_E_UNSUPPORTED_STREAM for a
  // format that Turns refuses.
  HRESULT Orient(const AVFrame& frame, const Orientation& orientation, const AVFrame** upright);
  // Rows `first` to `first + rows` of the upright picture alone, into a
  // frame of those rows (`first` a multiple of the chroma's rows), valid
  // until the next call: a picture turned a band at a time stays in the
  // cache on its way to the next step, and takes the memory of one band.
  HRESULT OrientRows(const AVFrame& frame, const Orientation& orientation, int first, int rows, const AVFrame** band);

 private:
  FramePtr turned_;
};

}  // namespace platform
