/*
 * Converts decoded frames to 24-bit bottom-up DIBs of one fixed size. Convert calls Prepare for
 * each frame, which keeps the scaler while the frame's properties stay the same and builds a new
 * one when they change. The scaler writes into rgb_, a top-down picture owned by the converter,
 * and Convert copies its rows into the DIB in reverse order.
 */
#include "platform/dib_converter.h"

#include <cstring>

#include "platform/video_format.h"

namespace host {
namespace {

// The matrix that the ffmpeg command line uses for a frame: the frame's
// own, BT.601 where it names none that the scaler knows.
AVColorSpace Matrix(AVColorSpace colorspace) {
  // The range also takes in AVCOL_SPC_UNSPECIFIED, which is passed on as it is; YCgCo lies inside
  // the range and has to be excluded by name.
  const bool known = colorspace >= AVCOL_SPC_BT709 && colorspace <= AVCOL_SPC_BT2020_CL &&
                     colorspace != AVCOL_SPC_YCGCO;
  return known ? colorspace : AVCOL_SPC_BT470BG;
}

// The YUVJ formats mean full range by themselves. Prepare asks this when the frame's color_range
// is unspecified; a range that the frame does name wins.
bool IsFullRangeFormat(int format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
      return true;
    default:
      return false;
  }
}

}  // namespace

DibConverter::DibConverter(LONG width, LONG height, int threads)
    : width_(width), height_(height), threads_(threads) {}

HRESULT DibConverter::Prepare(const AVFrame& frame) {
  // All five properties shape the scaler, so a change in any of them, such as a new size halfway
  // through a stream, must rebuild it.
  if (scaler_ != nullptr && frame.width == sourceWidth_ && frame.height == sourceHeight_ &&
      frame.format == sourceFormat_ && frame.colorspace == colorspace_ && frame.color_range == range_) {
    return S_OK;
  }
  // Dropped before the checks, so that after a failure the next call starts afresh instead of
  // matching the recorded properties.
  scaler_.reset();
  if (frame.width <= 0 || frame.height <= 0 || !sws_isSupportedInput(static_cast<AVPixelFormat>(frame.format))) {
    return VFW_E_UNSUPPORTED_STREAM;
  }
  // Held in a local until everything below has succeeded; an early return then frees it and leaves
  // scaler_ empty.
  ScalerPtr scaler(sws_alloc_context());
  if (scaler == nullptr) return E_OUTOFMEMORY;
  // Neither SWS_ACCURATE_RND nor SWS_FULL_CHR_H_INT: the command line's own
  // BMPs are made without them, and these frames are to equal them.
  av_opt_set_int(scaler.get(), "srcw", frame.width, 0);
  av_opt_set_int(scaler.get(), "srch", frame.height, 0);
  av_opt_set_int(scaler.get(), "src_format", frame.format, 0);
  av_opt_set_int(scaler.get(), "dstw", width_, 0);
  av_opt_set_int(scaler.get(), "dsth", height_, 0);
  av_opt_set_int(scaler.get(), "dst_format", AV_PIX_FMT_BGR24, 0);
  av_opt_set_int(scaler.get(), "sws_flags", SWS_BICUBIC, 0);
  av_opt_set_int(scaler.get(), "threads", threads_, 0);
  int error = sws_init_context(scaler.get(), nullptr, nullptr);
  if (error < 0) return HResultFromAVError(error);
  const int* matrix = sws_getCoefficients(Matrix(frame.colorspace));
  const int fullRange = frame.color_range != AVCOL_RANGE_UNSPECIFIED ? frame.color_range == AVCOL_RANGE_JPEG
                                                                      : IsFullRangeFormat(frame.format);
  // Both sides get the same matrix, and the output is full range, as RGB is. Brightness 0 and
  // contrast and saturation of 1 << 16, which is 1.0 in 16.16 fixed point, leave the picture
  // unadjusted.
  sws_setColorspaceDetails(scaler.get(), matrix, fullRange, matrix, 1, 0, 1 << 16, 1 << 16);

  // Its size and format depend on the DIB alone, so one buffer outlives changes of the scaler.
  if (rgb_ == nullptr) {
    FramePtr rgb(av_frame_alloc());
    if (rgb == nullptr) return E_OUTOFMEMORY;
    rgb->format = AV_PIX_FMT_BGR24;
    rgb->width = width_;
    rgb->height = height_;
    error = av_frame_get_buffer(rgb.get(), 0);
    if (error < 0) return HResultFromAVError(error);
    rgb_ = std::move(rgb);
  }
  scaler_ = std::move(scaler);
  // Recorded together with the scaler, so they describe the one in use.
  sourceWidth_ = frame.width;
  sourceHeight_ = frame.height;
  sourceFormat_ = frame.format;
  colorspace_ = frame.colorspace;
  range_ = frame.color_range;
  return S_OK;
}

HRESULT DibConverter::Convert(const AVFrame& frame, BYTE* dib) {
  const HRESULT hr = Prepare(frame);
  if (FAILED(hr)) return hr;
  const int error = sws_scale_frame(scaler_.get(), rgb_.get(), &frame);
  if (error < 0) return HResultFromAVError(error);
  // At width 3 this is 9 bytes of a 12-byte stride; the copy leaves the other 3 as the caller had
  // them.
  const size_t rowBytes = static_cast<size_t>(width_) * 3;
  const size_t stride = static_cast<size_t>(DibStride(width_, 24));
  for (LONG y = 0; y < height_; ++y) {
    // Row 0 of rgb_, the picture's top, lands in the last row of the DIB.
    std::memcpy(dib + static_cast<size_t>(height_ - 1 - y) * stride,
                rgb_->data[0] + static_cast<ptrdiff_t>(y) * rgb_->linesize[0], rowBytes);
  }
  return S_OK;
}

}  // namespace host
