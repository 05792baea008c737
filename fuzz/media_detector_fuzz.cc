// The media detector over an in-memory file: whatever libavformat and
// libavcodec make of the bytes (no streams, sizes of 0 or huge ones, no
// timestamps, damaged data), the detector opens it or refuses it, lists
// its streams, and a grab of its first video stream delivers samples of
// the connected format until the graph ends, all without a crash, a leak or
// a hang.
#include <cstdlib>
#include <string>

#include "common/media_type.h"
#include "fuzz/support/memory_file.h"
#include "host/com_library.h"
#include "host/interface_holder.h"
#include "media/dshow.h"
#include "platform/detector/media_detector.h"

namespace {

// Asks every sample for its bytes, as the frame writer does.
class Sink final : public ISampleGrabberCB {
 public:
  explicit Sink(LONG size) : size_(size) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double, IMediaSample* pSample) override {
    BYTE* bytes = nullptr;
    const HRESULT hr = pSample->GetPointer(&bytes);
    if (pSample->GetActualDataLength() != size_ || (SUCCEEDED(hr) && bytes == nullptr)) std::abort();
    if (SUCCEEDED(hr) && size_ > 0) sum_ += bytes[0] + bytes[size_ - 1];
    return S_OK;
  }
  HRESULT BufferCB(double, BYTE*, LONG) override { return S_OK; }

 private:
  const LONG size_;
  unsigned sum_ = 0;
};

// The first video stream, grabbed to its end.
void Grab(IMediaDet* det, LONG streams) {
  for (LONG i = 0; i < streams; ++i) {
    AM_MEDIA_TYPE type{};
    if (FAILED(det->put_CurrentStream(i)) || FAILED(det->get_StreamMediaType(&type))) std::abort();
    const bool video = type.majortype == MEDIATYPE_Video;
    FreeMediaType(type);
    if (!video) continue;
    if (FAILED(det->EnterBitmapGrabMode(0.0))) return;
    InterfaceHolder<ISampleGrabber> grabber;
    if (FAILED(det->GetSampleGrabber(grabber.put()))) std::abort();
    AM_MEDIA_TYPE connected{};
    if (FAILED(grabber->GetConnectedMediaType(&connected)) || connected.cbFormat < sizeof(VIDEOINFOHEADER))
      std::abort();
    const LONG size = static_cast<LONG>(reinterpret_cast<VIDEOINFOHEADER*>(connected.pbFormat)->bmiHeader.biSizeImage);
    FreeMediaType(connected);
    // Scaling a picture takes time in proportion to its pixels, whatever the
    // bytes say: frames larger than 4096 x 4096 (a 13271 x 14119 VP9 frame
    // takes 20 s under the sanitizers) would spend the run, and the limit
    // that tells a hang, on arithmetic the fuzzer can't steer.
    if (size > 4096 * 4096 * 3) return;
    Sink sink(size);
    grabber->SetCallback(&sink, 0);
    InterfaceHolder<IBaseFilter> filter;
    FILTER_INFO info{};
    if (FAILED(grabber.QueryTo(&filter)) || FAILED(filter->QueryFilterInfo(&info)) || info.pGraph == nullptr) {
      std::abort();
    }
    InterfaceHolder<IFilterGraph> graph;
    graph.Attach(info.pGraph);
    InterfaceHolder<IMediaControl> control;
    InterfaceHolder<IMediaEvent> event;
    graph.QueryTo(&control);
    graph.QueryTo(&event);
    if (!control || !event || FAILED(control->Run())) std::abort();
    LONG code = 0;
    // A graph still running after this long is a hang.
    if (event->WaitForCompletion(20000, &code) == E_ABORT) std::abort();
    grabber->SetCallback(nullptr, 0);
    return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = CoInitialize(nullptr) == S_OK;
  if (!initialised) std::abort();
  const kadro_fuzz::MemoryFile file(data, size);
  if (file.Path().empty()) return 0;
  InterfaceHolder<IMediaDet> det;
  det.Attach(platform::MediaDetector::Create());
  std::wstring name(file.Path().begin(), file.Path().end());
  if (FAILED(det->put_Filename(name.data()))) return 0;
  LONG streams = 0;
  if (FAILED(det->get_OutputStreams(&streams)) || streams < 0) std::abort();
  Grab(det.get(), streams);
  return 0;
}
