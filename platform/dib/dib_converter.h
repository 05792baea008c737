// Decoded frames to the bytes of an RGB DIB: BGR (BGRA at 32 bits), the
// bottom row first, each row padded to a multiple of 4 bytes; turned upright
// first where the frame is to be shown turned. The scaler writes whole SIMD
// blocks of 16 pixels: where a row is no whole number of them, or the frame
// needs scaling, it converts into an aligned frame of its own and the rows
// are copied into the DIB; otherwise it writes the DIB itself, bottom row
// last in memory order. A 4:2:0 frame of the DIB's size, which the scaler
// converts two rows at a time from their own chroma row, is turned and
// converted a band of rows at a time: a photo's 12 megapixels pass through
// the cache once, and no whole turned or converted copy is held.
#pragma once

#include "platform/dib/dib_format.h"
#include "platform/picture/frame_orientation.h"
#include "platform/picture/frame_scaler.h"

namespace platform {

// How a picture of another size than the DIB's fills it: stretched to it,
// or scaled to fit inside it at its own aspect, centred on black (the
// sides as ffmpeg's scale filter makes them with
// force_original_aspect_ratio=decrease, the offsets as its pad filter's
// (ow-iw)/2 and (oh-ih)/2).
enum class Fitting { kStretch, kPreserveAspect };

class DibConverter {
 public:
  // For DIBs of `format` (24 or 32 bits). The scaler runs on the calling
  // thread: on threads of its own it only slowed the whole run down, next
  // to the decoder's threads.
  explicit DibConverter(const DibFormat& format);

  // Writes `frame` into `dib` (format.ImageSize() bytes), turned as
  // `orientation` says, then scaled to the DIB's size as `fitting` says
  // where it differs; the rows' padding bytes are zeroed.
  HRESULT Convert(const AVFrame& frame, const Orientation& orientation, BYTE* dib, Fitting fitting = Fitting::kStretch);

 private:
  HRESULT ConvertUpright(const AVFrame& frame, BYTE* dib, Fitting fitting);
  // The rows of aligned_ (width x height) into the DIB from `left` and `top`.
  void CopyRows(BYTE* dib, LONG left, LONG top, LONG width, LONG height);
  // Whether the scaler can write frames like `frame` into the DIB itself.
  bool WritesStraight(const AVFrame& frame) const;
  // Whether `frame`, turned as `orientation` says, converts a band of rows
  // at a time into the same bytes as all at once.
  bool ConvertsInBands(const AVFrame& frame, const Orientation& orientation) const;
  HRESULT ConvertBands(const AVFrame& frame, const Orientation& orientation, BYTE* dib);
  // A frame whose format can't be turned as it is: converted to the DIB's
  // pixels at its own size first, then turned, as the command line does.
  HRESULT TurnConverted(const AVFrame& frame, const Orientation& orientation, const AVFrame** upright);

  const DibFormat format_;
  const AVPixelFormat pixels_;
  FrameScaler scaler_;
  FrameOrienter orienter_;
  FramePtr aligned_;
  FrameScaler unturnedScaler_;
  FramePtr unturned_;
  // The rows of an upright frame that a band converts, as a frame that
  // owns none of them; the scalers of whole bands and of the last one.
  FramePtr bandView_;
  FrameScaler bandScaler_;
  FrameScaler lastBandScaler_;
};

}  // namespace platform
