#include "platform/dib/dib_converter.h"

#include <cstring>

#include "platform/picture/picture_converter.h"

namespace platform {

DibConverter::DibConverter(const DibFormat& format)
    : format_(format), pixels_(format.bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24) {}

bool DibConverter::WritesStraight(const AVFrame& frame) const {
  // Only the unscaled 4:2:0 converter is known to write exactly the row;
  // the blocks of 16 pixels are whole rows of a DIB at such widths.
  return format_.bitCount == 24 && format_.width % 16 == 0 && frame.width == format_.width &&
         frame.height == format_.height && (frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P);
}

HRESULT DibConverter::ConvertUpright(const AVFrame& frame, BYTE* dib) {
  const ptrdiff_t stride = static_cast<ptrdiff_t>(format_.Stride());
  if (WritesStraight(frame)) {
    // The DIB seen from its last row, which is the picture's top row.
    uint8_t* const planes[4] = {dib + stride * (format_.height - 1), nullptr, nullptr, nullptr};
    const int linesizes[4] = {static_cast<int>(-stride), 0, 0, 0};
    return scaler_.Scale(frame, format_.width, format_.height, pixels_, planes, linesizes);
  }
  HRESULT hr = AllocatePicture(format_.width, format_.height, pixels_, &aligned_);
  if (SUCCEEDED(hr))
    hr = scaler_.Scale(frame, format_.width, format_.height, pixels_, aligned_->data, aligned_->linesize);
  if (FAILED(hr)) return hr;
  const size_t rowBytes = static_cast<size_t>(format_.width) * format_.bitCount / 8;
  for (LONG y = 0; y < format_.height; ++y) {
    BYTE* row = dib + stride * (format_.height - 1 - y);
    std::memcpy(row, aligned_->data[0] + static_cast<ptrdiff_t>(aligned_->linesize[0]) * y, rowBytes);
    std::memset(row + rowBytes, 0, static_cast<size_t>(stride) - rowBytes);
  }
  return S_OK;
}

HRESULT DibConverter::TurnConverted(const AVFrame& frame, const Orientation& orientation, const AVFrame** upright) {
  HRESULT hr = AllocatePicture(frame.width, frame.height, pixels_, &unturned_);
  if (SUCCEEDED(hr)) {
    hr = unturnedScaler_.Scale(frame, frame.width, frame.height, pixels_, unturned_->data, unturned_->linesize);
  }
  return SUCCEEDED(hr) ? orienter_.Orient(*unturned_, orientation, upright) : hr;
}

HRESULT DibConverter::Convert(const AVFrame& frame, const Orientation& orientation, BYTE* dib) {
  if (orientation.Upright()) return ConvertUpright(frame, dib);
  const AVFrame* upright = nullptr;
  const HRESULT hr = FrameOrienter::Turns(frame.format, orientation) ? orienter_.Orient(frame, orientation, &upright)
                                                                     : TurnConverted(frame, orientation, &upright);
  return SUCCEEDED(hr) ? ConvertUpright(*upright, dib) : hr;
}

}  // namespace platform
