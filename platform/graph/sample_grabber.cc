/*
 * Passes a stream's samples to the callback its caller has set, and keeps the format and frame
 * time the stream is to use. One lock guards the settings; Deliver copies what it needs and calls
 * back with the lock free. The format can change until StreamFormat is first called, which fixes
 * it for good.
 */
#include "platform/graph/sample_grabber.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "host/error_info.h"
#include "media/identifiers.h"
#include "platform/dib/dib_format.h"
#include "platform/dib/video_format.h"

namespace platform {
namespace {

// SetCallback refuses values other than these two, so Deliver can treat whatever isn't
// kCallSampleCB as the buffer call.
constexpr LONG kCallSampleCB = 0;
constexpr LONG kCallBufferCB = 1;
constexpr wchar_t kFilterName[] = L"Sample Grabber";

}  // namespace

SampleGrabber* SampleGrabber::Create(const VIDEOINFOHEADER& format, FilterGraph* graph) {
  return new SampleGrabber(format, graph);
}

void SampleGrabber::LeaveGraph() {
  std::lock_guard<std::mutex> hold(lock_);
  graph_ = nullptr;
}

// Reading the format and closing it to change share one lock, so no SetMediaType can slip in
// between and leave the stream with an outdated size.
VIDEOINFOHEADER SampleGrabber::StreamFormat() {
  std::lock_guard<std::mutex> hold(lock_);
  streaming_ = true;
  return format_;
}

REFERENCE_TIME SampleGrabber::FrameTimeWanted() {
  std::lock_guard<std::mutex> hold(lock_);
  return frameTimeWanted_;
}

bool SampleGrabber::Deliver(double sampleTime, IMediaSample* sample) {
  InterfaceHolder<ISampleGrabberCB> callback;
  LONG method;
  bool oneShot;
  {
    // The copies hold for this one call: the callback may itself call SetCallback or SetOneShot
    // without deadlocking on the lock, and what it sets counts from the next sample.
    std::lock_guard<std::mutex> hold(lock_);
    callback = callback_;
    method = method_;
    oneShot = oneShot_;
  }
  if (callback) {
    if (method == kCallSampleCB) {
      callback->SampleCB(sampleTime, sample);
    } else {
      BYTE* buffer = nullptr;
      sample->GetPointer(&buffer);
      callback->BufferCB(sampleTime, buffer, sample->GetActualDataLength());
    }
    // What the sample's calls left is the callback's, not the stream's.
    SetErrorInfo(0, nullptr);
  }
  return !oneShot;
}

HRESULT SampleGrabber::SetOneShot(BOOL OneShot) {
  std::lock_guard<std::mutex> hold(lock_);
  oneShot_ = OneShot != FALSE;
  return S_OK;
}

HRESULT SampleGrabber::SetMediaType(const AM_MEDIA_TYPE* pType) {
  if (pType == nullptr) return E_POINTER;
  DibFormat dib;
  if (FAILED(DibFromMediaType(*pType, &dib)) || dib.bitCount != 24) return VFW_E_TYPE_NOT_ACCEPTED;
  std::lock_guard<std::mutex> hold(lock_);
  if (streaming_) return VFW_E_WRONG_STATE;
  // The grabber's own AvgTimePerFrame stays in the format; the time asked for goes only to
  // frameTimeWanted_, a negative one as 0. Asking for 320x240 at 400000 changes the size and sets
  // 400000 as wanted.
  format_ = Rgb24Format(dib.width, dib.height, format_.AvgTimePerFrame);
  VIDEOINFOHEADER asked;
  // DibFromMediaType took only a VIDEOINFOHEADER's block, whole.
  std::memcpy(&asked, pType->pbFormat, sizeof asked);
  frameTimeWanted_ = std::max<REFERENCE_TIME>(asked.AvgTimePerFrame, 0);
  return S_OK;
}

HRESULT SampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* pType) {
  VIDEOINFOHEADER format;
  {
    std::lock_guard<std::mutex> hold(lock_);
    format = format_;
  }
  return MakeVideoType(MEDIASUBTYPE_RGB24, format, pType);
}

HRESULT SampleGrabber::SetBufferSamples(BOOL BufferThem) { return BufferThem ? E_NOTIMPL : S_OK; }

HRESULT SampleGrabber::SetCallback(ISampleGrabberCB* pCallback, LONG WhichMethodToCallback) {
  if (WhichMethodToCallback != kCallSampleCB && WhichMethodToCallback != kCallBufferCB) return E_INVALIDARG;
  // The callback set before is released outside the lock.
  InterfaceHolder<ISampleGrabberCB> callback(pCallback);
  // Declared after the holder, so it unlocks first: the swap leaves the old callback in the
  // holder, whose release may run the caller's code.
  std::lock_guard<std::mutex> hold(lock_);
  std::swap(callback_, callback);
  method_ = WhichMethodToCallback;
  return S_OK;
}

HRESULT SampleGrabber::QueryFilterInfo(FILTER_INFO* pInfo) {
  if (pInfo == nullptr) return E_POINTER;
  *pInfo = FILTER_INFO{};
  static_assert(sizeof(kFilterName) <= sizeof(pInfo->achName));
  std::copy(std::begin(kFilterName), std::end(kFilterName), pInfo->achName);
  // Held until the reference is taken, so LeaveGraph can't return while the graph is still being
  // used here.
  std::lock_guard<std::mutex> hold(lock_);
  // With a reference of its own, or null once the grabber has left the graph.
  pInfo->pGraph = InterfaceHolder<IFilterGraph>(graph_).Detach();
  return S_OK;
}

}  // namespace platform
