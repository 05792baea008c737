#include "platform/graph/media_sample.h"

namespace host {

MediaSample* MediaSample::Create(const BITMAPINFOHEADER& format, const Orientation& orientation) {
  return new MediaSample({format.biWidth, format.biHeight, 24}, orientation);
}

MediaSample::MediaSample(const DibFormat& format, const Orientation& orientation)
    : size_(static_cast<LONG>(format.ImageSize())),
      dib_(new BYTE[format.ImageSize()]()),
      orientation_(orientation),
      converter_(format) {}

void MediaSample::Bind(const AVFrame* frame) {
  frame_ = frame;
  converted_ = false;
}

HRESULT MediaSample::GetPointer(BYTE** ppBuffer) {
  if (ppBuffer == nullptr) return E_POINTER;
  *ppBuffer = dib_.get();
  if (frame_ != nullptr && !converted_) {
    conversion_ = converter_.Convert(*frame_, orientation_, dib_.get());
    converted_ = true;
  }
  return conversion_;
}

LONG MediaSample::GetActualDataLength() { return size_; }

}  // namespace host
