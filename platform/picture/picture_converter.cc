#include "platform/picture/picture_converter.h"

#include <algorithm>
#include <array>

#include "platform/ffmpeg/av_error.h"

namespace platform {
namespace {

// Limited-range 8-bit samples to full range, as libswscale turns them at
// the same size (bicubic, no accurate rounding): each sample widened to 15
// bits, stretched by its fixed-point formula for luma or chroma, and
// rounded back. The same bytes for the same samples, in one pass through a
// table of the 256 results instead of the scaler's passes over every row
// (or the formula in 32-bit lanes, which took three times as long).
template <int kMax, int kScale, int kOffset, int kShift>
void StretchPlane(const AVFrame& source, int plane, int width, int height, AVFrame* target) {
  static const std::array<uint8_t, 256> kStretched = [] {
    std::array<uint8_t, 256> table;
    for (int value = 0; value < 256; ++value) {
      const int stretched = ((std::min(value << 7, kMax) * kScale - kOffset) >> kShift) + 64;
      table[value] = static_cast<uint8_t>(std::clamp(stretched >> 7, 0, 255));
    }
    return table;
  }();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source.data[plane] + static_cast<ptrdiff_t>(source.linesize[plane]) * y;
    uint8_t* out = target->data[plane] + static_cast<ptrdiff_t>(target->linesize[plane]) * y;
    for (int x = 0; x < width; ++x) out[x] = kStretched[in[x]];
  }
}

// Whether `frame` to `format` at its own size is only the range stretch.
bool OnlyStretchesRange(const AVFrame& frame, AVPixelFormat format) {
  return frame.format == AV_PIX_FMT_YUV420P && format == AV_PIX_FMT_YUVJ420P &&
         (frame.color_range == AVCOL_RANGE_MPEG || frame.color_range == AVCOL_RANGE_UNSPECIFIED);
}

}  // namespace

HRESULT AllocatePicture(int width, int height, AVPixelFormat format, FramePtr* frame) {
  if (*frame != nullptr && (*frame)->width == width && (*frame)->height == height && (*frame)->format == format)
    return S_OK;
  FramePtr made(av_frame_alloc());
  if (made == nullptr) return E_OUTOFMEMORY;
  made->format = format;
  made->width = width;
  made->height = height;
  const int error = av_frame_get_buffer(made.get(), 0);
  if (error < 0) return HResultFromAVError(error);
  *frame = std::move(made);
  return S_OK;
}

HRESULT PictureConverter::Convert(const AVFrame& frame, const Orientation& orientation, int width, int height,
                                  AVPixelFormat format, const AVFrame** picture) {
  const AVFrame* upright = &frame;
  HRESULT hr = S_OK;
  if (!orientation.Upright()) {
    if (FrameOrienter::Turns(frame.format, orientation)) {
      hr = orienter_.Orient(frame, orientation, &upright);
    } else {
      hr = AllocatePicture(frame.width, frame.height, format, &unturned_);
      if (SUCCEEDED(hr))
        hr = unturnedScaler_.Scale(frame, frame.width, frame.height, format, unturned_->data, unturned_->linesize);
      if (SUCCEEDED(hr)) hr = orienter_.Orient(*unturned_, orientation, &upright);
    }
    if (FAILED(hr)) return hr;
  }
  if (upright->format == format && upright->width == width && upright->height == height) {
    *picture = upright;
    return S_OK;
  }
  hr = AllocatePicture(width, height, format, &converted_);
  // A picture converted before may still be held by reference.
  if (SUCCEEDED(hr)) hr = HResultFromAVError(av_frame_make_writable(converted_.get()));
  if (FAILED(hr)) return hr;
  if (upright->width == width && upright->height == height && OnlyStretchesRange(*upright, format)) {
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    StretchPlane<30189, 19077, 39057361, 14>(*upright, 0, width, height, converted_.get());
    StretchPlane<30775, 4663, 9289992, 12>(*upright, 1, chromaWidth, chromaHeight, converted_.get());
    StretchPlane<30775, 4663, 9289992, 12>(*upright, 2, chromaWidth, chromaHeight, converted_.get());
  } else {
    hr = scaler_.Scale(*upright, width, height, format, converted_->data, converted_->linesize);
    if (FAILED(hr)) return hr;
  }
  *picture = converted_.get();
  return S_OK;
}

}  // namespace platform
