// The sample grabber of a fake media detector, with its IBaseFilter.
#pragma once

#include "media/editing_services.h"
#include "testing/fakes/fake_object.h"

namespace fake {

class FakeFilterGraph;

// Holds the callback it is given (with a reference) for its graph to call;
// its filter information names that graph.
class FakeSampleGrabber final : public FakeCom<FakeSampleGrabber, ISampleGrabber, IBaseFilter> {
 public:
  FakeSampleGrabber(Platform& platform, FakeFilterGraph* graph) : FakeCom(platform, "SampleGrabber"), graph_(graph) {}
  ~FakeSampleGrabber() override;

  ISampleGrabberCB* Callback() const { return callback_; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT SetOneShot(BOOL OneShot) override;
  // Logs the type (DescribeMediaType); the connected type has its size then.
  HRESULT SetMediaType(const AM_MEDIA_TYPE* pType) override;
  HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* pType) override;
  HRESULT SetBufferSamples(BOOL BufferThem) override;
  HRESULT SetCallback(ISampleGrabberCB* pCallback, LONG WhichMethodToCallback) override;
  HRESULT QueryFilterInfo(FILTER_INFO* pInfo) override;

 private:
  FakeFilterGraph* graph_;  // the detector's, which outlives the grabber's use
  ISampleGrabberCB* callback_ = nullptr;
};

}  // namespace fake
