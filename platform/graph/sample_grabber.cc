#include "platform/graph/sample_grabber.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "media/identifiers.h"
#include "platform/dib/video_format.h"

namespace host {
namespace {

constexpr LONG kCallSampleCB = 0;
constexpr LONG kCallBufferCB = 1;
constexpr wchar_t kFilterName[] = L"Sample Grabber";

}  // namespace

SampleGrabber* SampleGrabber::Create(const VIDEOINFOHEADER& format, FilterGraph* graph) {
  return new (std::nothrow) SampleGrabber(format, graph);
}

SampleGrabber::~SampleGrabber() {
  if (callback_ != nullptr) callback_->Release();
}

void SampleGrabber::LeaveGraph() {
  std::lock_guard<std::mutex> hold(lock_);
  graph_ = nullptr;
}

bool SampleGrabber::Deliver(double sampleTime, IMediaSample* sample) {
  ISampleGrabberCB* callback;
  LONG method;
  bool oneShot;
  {
    std::lock_guard<std::mutex> hold(lock_);
    callback = callback_;
    method = method_;
    oneShot = oneShot_;
    if (callback != nullptr) callback->AddRef();
  }
  if (callback != nullptr) {
    if (method == kCallSampleCB) {
      callback->SampleCB(sampleTime, sample);
    } else {
      BYTE* buffer = nullptr;
      sample->GetPointer(&buffer);
      callback->BufferCB(sampleTime, buffer, sample->GetActualDataLength());
    }
    callback->Release();
  }
  return !oneShot;
}

HRESULT SampleGrabber::SetOneShot(BOOL OneShot) {
  std::lock_guard<std::mutex> hold(lock_);
  oneShot_ = OneShot != FALSE;
  return S_OK;
}

HRESULT SampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* pType) {
  return MakeVideoType(MEDIASUBTYPE_RGB24, format_, pType);
}

HRESULT SampleGrabber::SetBufferSamples(BOOL BufferThem) { return BufferThem ? E_NOTIMPL : S_OK; }

HRESULT SampleGrabber::SetCallback(ISampleGrabberCB* pCallback, LONG WhichMethodToCallback) {
  if (WhichMethodToCallback != kCallSampleCB && WhichMethodToCallback != kCallBufferCB) return E_INVALIDARG;
  if (pCallback != nullptr) pCallback->AddRef();
  ISampleGrabberCB* old;
  {
    std::lock_guard<std::mutex> hold(lock_);
    old = callback_;
    callback_ = pCallback;
    method_ = WhichMethodToCallback;
  }
  if (old != nullptr) old->Release();
  return S_OK;
}

HRESULT SampleGrabber::QueryFilterInfo(FILTER_INFO* pInfo) {
  if (pInfo == nullptr) return E_POINTER;
  *pInfo = FILTER_INFO{};
  static_assert(sizeof(kFilterName) <= sizeof(pInfo->achName));
  std::copy(std::begin(kFilterName), std::end(kFilterName), pInfo->achName);
  std::lock_guard<std::mutex> hold(lock_);
  if (graph_ != nullptr) {
    graph_->AddRef();
    pInfo->pGraph = static_cast<IGraphBuilder*>(graph_);
  }
  return S_OK;
}

}  // namespace host
