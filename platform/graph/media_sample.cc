#include "platform/graph/media_sample.h"

#include <new>

namespace host {

MediaSample* MediaSample::Create(const BITMAPINFOHEADER& format, const Orientation& orientation) {
  MediaSample* sample = new (std::nothrow) MediaSample({format.biWidth, format.biHeight, 24}, orientation);
  if (sample != nullptr && sample->dib_ == nullptr) {
    sample->Release();
    return nullptr;
  }
  return sample;
}

MediaSample::MediaSample(const DibFormat& format, const Orientation& orientation)
    : size_(static_cast<LONG>(format.ImageSize())),
      dib_(new (std::nothrow) BYTE[format.ImageSize()]()),
      orientation_(orientation),
      converter_(format),
      bytes_(dib_.get()) {}

void MediaSample::Bind(const AVFrame* frame) {
  frame_ = frame;
  bytes_ = dib_.get();
  converted_ = false;
  asked_ = false;
}

void MediaSample::BindConverted(BYTE* dib, HRESULT conversion) {
  frame_ = nullptr;
  bytes_ = dib;
  conversion_ = conversion;
  converted_ = true;
  asked_ = false;
}

HRESULT MediaSample::GetPointer(BYTE** ppBuffer) {
  if (ppBuffer == nullptr) return E_POINTER;
  asked_ = true;
  *ppBuffer = bytes_;
  if (frame_ != nullptr && !converted_) {
    conversion_ = converter_.Convert(*frame_, orientation_, bytes_);
    converted_ = true;
  }
  return conversion_;
}

LONG MediaSample::GetActualDataLength() { return size_; }

}  // namespace host
