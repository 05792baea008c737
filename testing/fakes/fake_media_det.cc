/*
 * Answers questions about a media file from the platform's list of streams, without opening a
 * file. Entering bitmap-grab mode builds the working part: a graph, and the grabber whose callback
 * that graph feeds. The detector keeps a reference to both until it ends, and GetSampleGrabber
 * gives the job one of its own.
 */
#include "testing/fakes/fake_media_det.h"

#include <string>

#include "media/identifiers.h"
#include "testing/fakes/fake_filter_graph.h"
#include "testing/fakes/fake_media_type.h"
#include "testing/fakes/fake_platform.h"
#include "testing/fakes/fake_sample_grabber.h"

namespace fake {
namespace {

class FakeMediaDet final : public FakeCom<FakeMediaDet, IMediaDet> {
 public:
  explicit FakeMediaDet(Platform& platform) : FakeCom(platform, "MediaDet") {}

  ~FakeMediaDet() override {
    // The delivery thread uses the grabber through a plain pointer, so it has to end before the
    // grabber is released. Releasing the graph is not enough for that, since the job may still
    // hold it.
    if (graph_ != nullptr) {
      graph_->Join();
      graph_->Release();
    }
    if (grabber_ != nullptr) grabber_->Release();
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IMediaDet) return Answer(static_cast<IMediaDet*>(this), ppv);
    return NoInterface(ppv);
  }

  HRESULT get_OutputStreams(LONG* pVal) override {
    const HRESULT hr = Call("get_OutputStreams");
    if (FAILED(hr)) return hr;
    *pVal = static_cast<LONG>(platform_.streams.size());
    return S_OK;
  }

  HRESULT put_CurrentStream(LONG newVal) override {
    const HRESULT hr = Call("put_CurrentStream", std::to_string(newVal));
    if (FAILED(hr)) return hr;
    // Any number is accepted here: with the default single stream, 1 fails only later, in
    // get_StreamMediaType, with E_INVALIDARG.
    current_ = newVal;
    return S_OK;
  }

  HRESULT put_Filename(BSTR newVal) override { return Call("put_Filename", Narrow(newVal)); }

  HRESULT get_StreamMediaType(AM_MEDIA_TYPE* pVal) override {
    const HRESULT hr = Call("get_StreamMediaType", std::to_string(current_));
    if (FAILED(hr)) return hr;
    if (current_ < 0 || static_cast<size_t>(current_) >= platform_.streams.size()) return E_INVALIDARG;
    FillMediaType(platform_, platform_.streams[static_cast<size_t>(current_)], pVal);
    return S_OK;
  }

  HRESULT GetSampleGrabber(ISampleGrabber** ppVal) override {
    const HRESULT hr = Call("GetSampleGrabber");
    if (FAILED(hr) || GivesNothing("GetSampleGrabber")) return hr;
    // There is no grabber until EnterBitmapGrabMode has succeeded.
    if (grabber_ == nullptr) return E_UNEXPECTED;
    grabber_->AddRef();
    *ppVal = grabber_;
    return S_OK;
  }

  HRESULT EnterBitmapGrabMode(double SeekTime) override {
    const HRESULT hr = Call("EnterBitmapGrabMode", Number(SeekTime));
    // A second call is logged but keeps the first graph and grabber, which the job may already
    // hold. The time itself is only logged.
    if (FAILED(hr) || graph_ != nullptr) return hr;
    graph_ = new FakeFilterGraph(platform_);
    grabber_ = new FakeSampleGrabber(platform_, graph_);
    graph_->Feed(grabber_);
    return S_OK;
  }

 private:
  LONG current_ = 0;
  FakeFilterGraph* graph_ = nullptr;
  FakeSampleGrabber* grabber_ = nullptr;
};

}  // namespace

IMediaDet* NewMediaDet(Platform& platform) { return new FakeMediaDet(platform); }

}  // namespace fake
