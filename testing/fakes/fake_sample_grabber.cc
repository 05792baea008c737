/*
 * Logs what a job asks of the grabber, then applies it to state shared through the platform. The
 * size set by SetMediaType is what GetConnectedMediaType later reports, so their order matters. A
 * scripted failure returns before any state changes.
 */
#include "testing/fakes/fake_sample_grabber.h"

#include <string>

#include "media/identifiers.h"
#include "testing/fakes/fake_filter_graph.h"
#include "testing/fakes/fake_media_type.h"
#include "testing/fakes/fake_platform.h"

namespace fake {

FakeSampleGrabber::~FakeSampleGrabber() {
  if (callback_ != nullptr) callback_->Release();
}

HRESULT FakeSampleGrabber::QueryInterface(REFIID riid, void** ppv) {
  // Both interfaces derive from IUnknown, so one path is fixed: COM identity needs the same
  // pointer each time.
  if (riid == IID_IUnknown || riid == IID_ISampleGrabber) return Answer(static_cast<ISampleGrabber*>(this), ppv);
  if (riid == IID_IBaseFilter) return Queried("IBaseFilter", static_cast<IBaseFilter*>(this), ppv);
  return NoInterface(ppv);
}

HRESULT FakeSampleGrabber::SetOneShot(BOOL OneShot) { return Call("SetOneShot", std::to_string(OneShot)); }

HRESULT FakeSampleGrabber::SetMediaType(const AM_MEDIA_TYPE* pType) {
  const HRESULT hr = Call("SetMediaType", DescribeMediaType(pType));
  if (FAILED(hr)) return hr;
  const auto* format = reinterpret_cast<const VIDEOINFOHEADER*>(pType->pbFormat);
  // The bit count and frameTime stay: asking for 8x6x32 on a 24-bit platform connects as 8x6x24.
  platform_.width = format->bmiHeader.biWidth;
  platform_.height = format->bmiHeader.biHeight;
  platform_.frameTimeAsked = format->AvgTimePerFrame;
  return S_OK;
}

HRESULT FakeSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* pType) {
  const HRESULT hr = Call("GetConnectedMediaType");
  if (FAILED(hr)) return hr;
  FillMediaType(platform_, MEDIATYPE_Video, pType, platform_.connectedFormat);
  return S_OK;
}

HRESULT FakeSampleGrabber::SetBufferSamples(BOOL BufferThem) {
  return Call("SetBufferSamples", std::to_string(BufferThem));
}

HRESULT FakeSampleGrabber::SetCallback(ISampleGrabberCB* pCallback, LONG WhichMethodToCallback) {
  const HRESULT hr = Call("SetCallback", std::to_string(WhichMethodToCallback));
  if (FAILED(hr)) return hr;
  // AddRef comes first so that setting the same callback again cannot drop its last reference: 1,
  // 2, 1 and not 1, 0.
  if (pCallback != nullptr) pCallback->AddRef();
  if (callback_ != nullptr) callback_->Release();
  callback_ = pCallback;
  return S_OK;
}

HRESULT FakeSampleGrabber::QueryFilterInfo(FILTER_INFO* pInfo) {
  const HRESULT hr = Call("QueryFilterInfo");
  // "Give nothing" returns success with `pInfo` untouched.
  if (FAILED(hr) || GivesNothing("QueryFilterInfo")) return hr;
  // This reference is the caller's to release, through pGraph.
  graph_->AddRef();
  pInfo->pGraph = static_cast<IGraphBuilder*>(graph_);
  return S_OK;
}

}  // namespace fake
