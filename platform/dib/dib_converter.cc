#include "platform/dib/dib_converter.h"

#include <cstring>

#include "platform/av/av_error.h"
#include "platform/dib/dib_format.h"

namespace host {
namespace {

// The matrix that the ffmpeg command line uses for a frame: the frame's
// own, BT.601 where it names none that the scaler knows.
AVColorSpace Matrix(AVColorSpace colorspace) {
  const bool known = colorspace >= AVCOL_SPC_BT709 && colorspace <= AVCOL_SPC_BT2020_CL &&
                     colorspace != AVCOL_SPC_YCGCO;
  return known ? colorspace : AVCOL_SPC_BT470BG;
}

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

// The scaler's answer to colour details: an error code, or -1 from
// libswscale 6 and older for details it does not support.
HRESULT ColorDetailsResult(int error) {
  if (error >= 0) return S_OK;
  return error == -1 ? VFW_E_UNSUPPORTED_STREAM : HResultFromAVError(error);
}

FramePtr FlippedDib(LONG width, LONG height, LONG stride, LONG size) {
  FramePtr frame(av_frame_alloc());
  if (frame == nullptr) return nullptr;
  frame->buf[0] = av_buffer_allocz(static_cast<size_t>(size));
  if (frame->buf[0] == nullptr) return nullptr;
  frame->format = AV_PIX_FMT_BGR24;
  frame->width = width;
  frame->height = height;
  frame->data[0] = frame->buf[0]->data + static_cast<ptrdiff_t>(height - 1) * stride;
  frame->linesize[0] = -stride;
  return frame;
}

}  // namespace

DibConverter::DibConverter(LONG width, LONG height)
    : width_(width),
      height_(height),
      stride_(DibStride(width, 24)),
      size_(stride_ * height),
      flipped_(FlippedDib(width_, height_, stride_, size_)) {}

bool DibConverter::WritesStraight(const AVFrame& frame) const {
  // Only the unscaled 4:2:0 converter is known to write exactly the row;
  // the blocks of 16 pixels are whole rows of a DIB at such widths.
  return width_ % 16 == 0 && frame.width == width_ && frame.height == height_ &&
         (frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P);
}

HRESULT DibConverter::Prepare(const AVFrame& frame) {
  if (scaler_ != nullptr && frame.width == sourceWidth_ && frame.height == sourceHeight_ &&
      frame.format == sourceFormat_ && frame.colorspace == colorspace_ && frame.color_range == range_) {
    return S_OK;
  }
  scaler_.reset();
  if (frame.width <= 0 || frame.height <= 0 || !sws_isSupportedInput(static_cast<AVPixelFormat>(frame.format))) {
    return VFW_E_UNSUPPORTED_STREAM;
  }
  // Neither SWS_ACCURATE_RND nor SWS_FULL_CHR_H_INT: the command line's own
  // BMPs are made without them, and these frames are to equal them.
  ScalerPtr scaler(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width_,
                                  height_, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (scaler == nullptr) return E_OUTOFMEMORY;
  const int* matrix = sws_getCoefficients(Matrix(frame.colorspace));
  const int fullRange = frame.color_range != AVCOL_RANGE_UNSPECIFIED ? frame.color_range == AVCOL_RANGE_JPEG
                                                                      : IsFullRangeFormat(frame.format);
  const HRESULT hr =
      ColorDetailsResult(sws_setColorspaceDetails(scaler.get(), matrix, fullRange, matrix, 1, 0, 1 << 16, 1 << 16));
  if (FAILED(hr)) return hr;
  scaler_ = std::move(scaler);
  sourceWidth_ = frame.width;
  sourceHeight_ = frame.height;
  sourceFormat_ = frame.format;
  colorspace_ = frame.colorspace;
  range_ = frame.color_range;
  return S_OK;
}

HRESULT DibConverter::ConvertThroughAlignedFrame(const AVFrame& frame) {
  if (aligned_ == nullptr) {
    FramePtr aligned(av_frame_alloc());
    if (aligned == nullptr) return E_OUTOFMEMORY;
    aligned->format = AV_PIX_FMT_BGR24;
    aligned->width = width_;
    aligned->height = height_;
    const int error = av_frame_get_buffer(aligned.get(), 0);
    if (error < 0) return HResultFromAVError(error);
    aligned_ = std::move(aligned);
  }
  const int error = sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, aligned_->data,
                              aligned_->linesize);
  if (error < 0) return HResultFromAVError(error);
  const size_t rowBytes = static_cast<size_t>(width_) * 3;
  for (LONG y = 0; y < height_; ++y) {
    std::memcpy(flipped_->data[0] + static_cast<ptrdiff_t>(flipped_->linesize[0]) * y,
                aligned_->data[0] + static_cast<ptrdiff_t>(aligned_->linesize[0]) * y, rowBytes);
  }
  return S_OK;
}

HRESULT DibConverter::Convert(const AVFrame& frame) {
  if (!Valid()) return E_OUTOFMEMORY;
  const HRESULT hr = Prepare(frame);
  if (FAILED(hr)) return hr;
  if (!WritesStraight(frame)) return ConvertThroughAlignedFrame(frame);
  const int error =
      sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, flipped_->data, flipped_->linesize);
  return error < 0 ? HResultFromAVError(error) : S_OK;
}

}  // namespace host
