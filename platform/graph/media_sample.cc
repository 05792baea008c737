#include "platform/graph/media_sample.h"

#include <new>

#include "media/identifiers.h"

namespace host {

MediaSample* MediaSample::Create(const BITMAPINFOHEADER& format) {
  MediaSample* sample = new (std::nothrow) MediaSample(format);
  if (sample != nullptr && !sample->converter_.Valid()) {
    sample->Release();
    return nullptr;
  }
  return sample;
}

MediaSample::MediaSample(const BITMAPINFOHEADER& format) : converter_(format.biWidth, format.biHeight) {}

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
  *ppBuffer = converter_.Dib();
  if (frame_ != nullptr && !converted_) {
    conversion_ = converter_.Convert(*frame_);
    converted_ = true;
  }
  return conversion_;
}

LONG MediaSample::GetActualDataLength() { return converter_.DibSize(); }

}  // namespace host
