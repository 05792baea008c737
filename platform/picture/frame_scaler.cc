#include "platform/picture/frame_scaler.h"

#include "platform/ffmpeg/av_error.h"
#include "platform/ffmpeg/color_code.h"

namespace platform {
namespace {

// The matrix that the ffmpeg command line uses for a frame: the frame's
// own, BT.601 where it names none that the scaler knows.
AVColorSpace Matrix(int colorspace) {
  const bool known =
      colorspace >= AVCOL_SPC_BT709 && colorspace <= AVCOL_SPC_BT2020_CL && colorspace != AVCOL_SPC_YCGCO;
  return known ? static_cast<AVColorSpace>(colorspace) : AVCOL_SPC_BT470BG;
}

// The scaler's answer to colour details: an error code, or -1 from
// libswscale 6 and older for details it does not support.
HRESULT ColorDetailsResult(int error) {
  if (error >= 0) return S_OK;
  return error == -1 ? VFW_E_UNSUPPORTED_STREAM : HResultFromAVError(error);
}

}  // namespace

HRESULT FrameScaler::Prepare(const AVFrame& source, int width, int height, AVPixelFormat format) {
  if (scaler_ != nullptr && source.width == sourceWidth_ && source.height == sourceHeight_ &&
      source.format == sourceFormat_ && CodeOf(source.colorspace) == colorspace_ && source.color_range == range_ &&
      width == targetWidth_ && height == targetHeight_ && format == targetFormat_) {
    return S_OK;
  }
  scaler_.reset();
  if (source.width <= 0 || source.height <= 0 || !sws_isSupportedInput(static_cast<AVPixelFormat>(source.format))) {
    return VFW_E_UNSUPPORTED_STREAM;
  }
  ScalerPtr scaler(sws_getContext(source.width, source.height, static_cast<AVPixelFormat>(source.format), width, height,
                                  format, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (scaler == nullptr) return E_OUTOFMEMORY;
  // As the command line's scale filter does it: the scaler's own details,
  // with the frame's matrix, and its range where it names one.
  int *sourceMatrix, *targetMatrix, sourceFull, targetFull, brightness, contrast, saturation;
  HRESULT hr = ColorDetailsResult(sws_getColorspaceDetails(scaler.get(), &sourceMatrix, &sourceFull, &targetMatrix,
                                                           &targetFull, &brightness, &contrast, &saturation));
  if (FAILED(hr)) return hr;
  const int* matrix = sws_getCoefficients(Matrix(CodeOf(source.colorspace)));
  if (source.color_range != AVCOL_RANGE_UNSPECIFIED) sourceFull = source.color_range == AVCOL_RANGE_JPEG;
  hr = ColorDetailsResult(
      sws_setColorspaceDetails(scaler.get(), matrix, sourceFull, matrix, targetFull, brightness, contrast, saturation));
  if (FAILED(hr)) return hr;
  scaler_ = std::move(scaler);
  sourceWidth_ = source.width;
  sourceHeight_ = source.height;
  sourceFormat_ = source.format;
  colorspace_ = CodeOf(source.colorspace);
  range_ = source.color_range;
  targetWidth_ = width;
  targetHeight_ = height;
  targetFormat_ = format;
  return S_OK;
}

HRESULT FrameScaler::Scale(const AVFrame& source, int width, int height, AVPixelFormat format, uint8_t* const planes[],
                           const int linesizes[]) {
  const HRESULT hr = Prepare(source, width, height, format);
  if (FAILED(hr)) return hr;
  const int error = sws_scale(scaler_.get(), source.data, source.linesize, 0, source.height, planes, linesizes);
  return error < 0 ? HResultFromAVError(error) : S_OK;
}

}  // namespace platform
