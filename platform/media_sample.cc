/*
 * Serves a decoded frame as DIB bytes and converts it only when somebody asks for them. Bind names
 * the frame and marks the buffer stale; the first GetPointer afterwards converts into the one
 * buffer, so the frame must still be valid then. Later calls give the same bytes and result until
 * the next Bind.
 */
#include "platform/media_sample.h"

#include <new>

#include "media/identifiers.h"

namespace host {

MediaSample* MediaSample::Create(const BITMAPINFOHEADER& format, int converterThreads) {
  MediaSample* sample = new (std::nothrow) MediaSample(format, converterThreads);
  if (sample != nullptr && sample->dib_ == nullptr) {
    sample->Release();
    return nullptr;
  }
  return sample;
}

// The padding bytes of the rows start as zeros and stay so.
MediaSample::MediaSample(const BITMAPINFOHEADER& format, int converterThreads)
    : converter_(format.biWidth, format.biHeight, converterThreads),
      size_(static_cast<LONG>(format.biSizeImage)),
      dib_(new (std::nothrow) BYTE[format.biSizeImage]()) {}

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
    // A failed conversion counts as done too: its result is repeated, without a retry, until Bind.
    conversion_ = converter_.Convert(*frame_, dib_.get());
    converted_ = true;
  }
  return conversion_;
}

LONG MediaSample::GetActualDataLength() { return size_; }

}  // namespace host
