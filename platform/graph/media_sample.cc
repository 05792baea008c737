#include "platform/graph/media_sample.h"

#include <new>

#include "media/identifiers.h"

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
      converter_(format) {}

void MediaSample::Bind(const AVFrame* frame) {
  frame_ = frame;
  converted_ = false;
}

HRESULT MediaSample::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IMediaSample) return Answer(static_cast<IMediaSample*>(this), ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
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
