/*
 * Answers the IMediaDet calls from one opened file: put_Filename opens it, put_CurrentStream picks
 * a stream, and EnterBitmapGrabMode joins that stream to a new graph and grabber, which
 * GetSampleGrabber hands out. A non-null grabber_ is what marks grab mode, so a failed build and a
 * change of file both go through DropGraph to leave it.
 */
#include "platform/detector/media_detector.h"

#include <cmath>
#include <string>

#include "host/text.h"
#include "platform/detector/av_media.h"
#include "platform/detector/bitmap_media.h"

namespace platform {

void MediaDetector::DropGraph() {
  // The graph stops first, so that no sample is under way when the grabber leaves it.
  if (graph_) graph_->Shutdown();
  if (grabber_) grabber_->LeaveGraph();
  grabber_.reset();
  graph_.reset();
  grabbed_ = -1;
}

void MediaDetector::Close() {
  DropGraph();
  media_.reset();
  current_ = 0;
}

HRESULT MediaDetector::put_Filename(BSTR newVal) {
  if (newVal == nullptr) return E_POINTER;
  std::string path;
  if (!host::WideToPath(newVal, &path)) return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
  // A name that can't be converted keeps the old file; from here on it is gone, even if the new
  // one fails to open.
  Close();
  return BitmapMedia::Recognizes(path) ? BitmapMedia::Open(path, &media_) : AvMedia::Open(path, &media_);
}

HRESULT MediaDetector::get_OutputStreams(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  if (media_ == nullptr) return E_UNEXPECTED;
  *pVal = media_->StreamCount();
  return S_OK;
}

HRESULT MediaDetector::put_CurrentStream(LONG newVal) {
  if (media_ == nullptr) return E_UNEXPECTED;
  if (newVal < 0 || newVal >= media_->StreamCount()) return E_INVALIDARG;
  current_ = newVal;
  return S_OK;
}

HRESULT MediaDetector::get_StreamMediaType(AM_MEDIA_TYPE* pVal) {
  if (pVal == nullptr) return E_POINTER;
  if (media_ == nullptr) return E_UNEXPECTED;
  return media_->StreamMediaType(current_, pVal);
}

HRESULT MediaDetector::EnterBitmapGrabMode(double SeekTime) {
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(SeekTime >= 0.0) || std::isinf(SeekTime)) return E_INVALIDARG;
  if (media_ == nullptr) return E_UNEXPECTED;
  // Entering again for the same stream doesn't seek: the new SeekTime is ignored.
  if (grabber_) return grabbed_ == current_ ? S_OK : VFW_E_WRONG_STATE;
  VIDEOINFOHEADER format;
  HRESULT hr = media_->BitmapFormat(current_, &format);
  if (FAILED(hr)) return hr;
  graph_.Attach(FilterGraph::Create());
  grabber_.Attach(SampleGrabber::Create(format, graph_.get()));
  std::shared_ptr<GraphStream> stream;
  hr = media_->MakeBitmapGrabStream(current_, grabber_.get(), seeking_, &stream);
  if (SUCCEEDED(hr)) hr = graph_->SetStream(std::move(stream));
  if (SUCCEEDED(hr) && SeekTime > 0.0) {
    // Seconds to units of 100 ns: 1.5 becomes 15000000.
    LONGLONG start = std::llround(SeekTime * 1e7);
    hr = graph_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  }
  if (FAILED(hr)) {
    // Clears the half-built graph, so that a later call can try again.
    DropGraph();
    return hr;
  }
  grabbed_ = current_;
  return S_OK;
}

HRESULT MediaDetector::GetSampleGrabber(ISampleGrabber** ppVal) {
  if (ppVal == nullptr) return E_POINTER;
  *ppVal = nullptr;
  if (!grabber_) return VFW_E_WRONG_STATE;
  return grabber_.CopyTo(ppVal);
}

}  // namespace platform
