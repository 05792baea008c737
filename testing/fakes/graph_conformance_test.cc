// The fake graph answers as the platform's does: the same cases run on the
// graph of each one's media detector in bitmap-grab mode, reached as the
// extraction reaches it. Only the fake's clock differs: it times out where
// its script says, where the platform's waits out the time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <type_traits>

#include "host/com_library.h"
#include "host/com_object.h"
#include "host/interface_holder.h"
#include "host/win32.h"
#include "media/identifiers.h"
#include "media/media_types.h"
#include "platform/detector/media_detector.h"
#include "testing/fakes/fake_platform.h"
#include "testing/media_files.h"

namespace {

// The platform's detector, over a clip of three frames.
class PlatformGraph {
 public:
  PlatformGraph() {
    CoInitialize(nullptr);
    previous_ = host::RegisterClass(CLSID_MediaDet, host::FactoryOf<platform::MediaDetector>());
  }
  ~PlatformGraph() {
    host::RegisterClass(CLSID_MediaDet, previous_);
    CoUninitialize();
  }
  PlatformGraph(const PlatformGraph&) = delete;
  PlatformGraph& operator=(const PlatformGraph&) = delete;

  static std::string File() {
    static const std::string path =
        fake::MakeMedia("three.mp4", "-f lavfi -i testsrc2=size=64x48:rate=30 -frames:v 3 -c:v libx264");
    return path;
  }
  // The next timed wait comes while the test holds the stream: it times out.
  void TimeOutOnce() {}

 private:
  host::ClassFactory previous_;
};

// The fake's, with three samples.
class FakeGraph {
 public:
  FakeGraph() { platform_.samples = {fake::Frame(0.0), fake::Frame(1 / 30.0), fake::Frame(2 / 30.0)}; }

  static std::string File() { return "three.mp4"; }
  // Its clock is its script.
  void TimeOutOnce() { platform_.positions.assign(1, 0); }

 private:
  fake::Platform platform_;
};

// Counts the samples; holds the stream in the first one until opened, and
// keeps that sample until the second comes, if told to.
class Callback final : public ISampleGrabberCB {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double, IMediaSample* pSample) override {
    const int count = ++samples;
    if (count == 1 && hold) {
      entered.set_value();
      opened.get_future().wait();
    }
    if (count == 1 && keep) {
      pSample->AddRef();
      kept = pSample;
    }
    if (count == 2 && keep) {
      secondWhileKept.set_value();
      GiveBack();
    }
    return S_OK;
  }
  HRESULT BufferCB(double, BYTE*, LONG) override { return S_OK; }

  void GiveBack() {
    if (IMediaSample* sample = kept.exchange(nullptr)) sample->Release();
  }

  bool hold = false;
  bool keep = false;
  std::atomic<int> samples{0};
  std::promise<void> entered;
  std::promise<void> opened;
  std::atomic<IMediaSample*> kept{nullptr};
  std::promise<void> secondWhileKept;
};

template <class Graph>
class GraphConformanceTest : public testing::Test {
 protected:
  // Grab mode, samples to `callback_`, the graph found through the
  // grabber's filter.
  void Build() {
    ASSERT_EQ(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, det_.put_void()), S_OK);
    const std::string path = Graph::File();
    ASSERT_FALSE(path.empty());
    std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(det_->put_Filename(wide.data()), S_OK);
    ASSERT_EQ(det_->EnterBitmapGrabMode(0.0), S_OK);
    InterfaceHolder<ISampleGrabber> grabber;
    ASSERT_EQ(det_->GetSampleGrabber(grabber.put()), S_OK);
    ASSERT_EQ(grabber->SetCallback(&callback_, 0), S_OK);
    InterfaceHolder<IBaseFilter> filter;
    ASSERT_EQ(grabber.QueryTo(&filter), S_OK);
    FILTER_INFO info{};
    ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
    ASSERT_NE(info.pGraph, nullptr);
    InterfaceHolder<IFilterGraph> graph;
    graph.Attach(info.pGraph);
    ASSERT_EQ(graph.QueryTo(&control_), S_OK);
    ASSERT_EQ(graph.QueryTo(&event_), S_OK);
    ASSERT_EQ(graph.QueryTo(&seeking_), S_OK);
    ASSERT_EQ(graph.QueryTo(&sink_), S_OK);
  }

  // Runs the graph with its stream held in its first sample.
  void RunHeld() {
    callback_.hold = true;
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_EQ(callback_.entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }

  HRESULT Wait(LONG msTimeout, LONG* code) {
    *code = -1;
    return event_->WaitForCompletion(msTimeout, code);
  }

  static constexpr LONG kInfinite = static_cast<LONG>(INFINITE);

  Graph graph_;  // first made, last gone
  Callback callback_;
  InterfaceHolder<IMediaDet> det_;
  InterfaceHolder<IMediaControl> control_;
  InterfaceHolder<IMediaEvent> event_;
  InterfaceHolder<IMediaSeeking> seeking_;
  InterfaceHolder<IMediaEventSink> sink_;
};

class GraphName {
 public:
  template <class Graph>
  static std::string GetName(int) {
    return std::is_same_v<Graph, PlatformGraph> ? "Platform" : "Fake";
  }
};

using Graphs = testing::Types<PlatformGraph, FakeGraph>;
TYPED_TEST_SUITE(GraphConformanceTest, Graphs, GraphName);

TYPED_TEST(GraphConformanceTest, AWaitBeforeRunIsInTheWrongState) {
  ASSERT_NO_FATAL_FAILURE(this->Build());
  LONG code;
  EXPECT_EQ(this->Wait(0, &code), VFW_E_WRONG_STATE);
  EXPECT_EQ(this->Wait(this->kInfinite, &code), VFW_E_WRONG_STATE);
  EXPECT_EQ(this->event_->WaitForCompletion(0, nullptr), E_POINTER);
}

// A timed wait on a stream still running gives E_ABORT and no event; once
// the stream is over, every wait gives its end at once.
TYPED_TEST(GraphConformanceTest, ATimedWaitTimesOutWhileTheStreamRuns) {
  ASSERT_NO_FATAL_FAILURE(this->Build());
  this->graph_.TimeOutOnce();
  ASSERT_NO_FATAL_FAILURE(this->RunHeld());
  LONG code;
  EXPECT_EQ(this->Wait(10, &code), E_ABORT);
  EXPECT_EQ(code, 0);
  LONGLONG position = -1;
  EXPECT_EQ(this->seeking_->GetCurrentPosition(&position), S_OK);
  this->callback_.opened.set_value();
  EXPECT_EQ(this->Wait(this->kInfinite, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(this->Wait(10, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(this->callback_.samples, 3);
}

// Only the two aborts and the end an application may call early (a range
// of times that is over); one notified while the stream runs ends the
// waits, which give it until the graph is stopped.
TYPED_TEST(GraphConformanceTest, AnAbortNotifiedWhileTheStreamRunsEndsTheWaits) {
  ASSERT_NO_FATAL_FAILURE(this->Build());
  ASSERT_NO_FATAL_FAILURE(this->RunHeld());
  const LONG kOtherEvent = EC_ERRORABORT + 1;
  EXPECT_EQ(this->sink_->Notify(kOtherEvent, 0, 0), E_INVALIDARG);
  EXPECT_EQ(this->sink_->Notify(EC_USERABORT, 0, 0), S_OK);
  LONG code;
  EXPECT_EQ(this->Wait(this->kInfinite, &code), S_OK);
  EXPECT_EQ(code, EC_USERABORT);
  EXPECT_EQ(this->sink_->Notify(EC_ERRORABORT, 0, 0), S_OK);
  EXPECT_EQ(this->Wait(0, &code), S_OK);
  EXPECT_EQ(code, EC_USERABORT) << "the first one notified stays";
  this->callback_.opened.set_value();
  EXPECT_EQ(this->control_->Stop(), S_OK);
}

TYPED_TEST(GraphConformanceTest, AnAbortNotifiedAfterTheEndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(this->Build());
  ASSERT_EQ(this->control_->Run(), S_OK);
  LONG code;
  EXPECT_EQ(this->Wait(this->kInfinite, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(this->sink_->Notify(EC_USERABORT, 0, 0), S_OK);
  EXPECT_EQ(this->Wait(0, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
}

// Media time and frames, nothing else; a format is set only while stopped.
TYPED_TEST(GraphConformanceTest, PositionsAreInMediaTimeOrFrames) {
  ASSERT_NO_FATAL_FAILURE(this->Build());
  const GUID other = {0x6b61646f, 0x7465, 0x7374, {0x66, 0x6f, 0x72, 0x6d, 0x61, 0x74, 0x00, 0x01}};
  EXPECT_EQ(this->seeking_->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME), S_OK);
  EXPECT_EQ(this->seeking_->IsFormatSupported(&TIME_FORMAT_FRAME), S_OK);
  EXPECT_EQ(this->seeking_->IsFormatSupported(&other), S_FALSE);
  EXPECT_EQ(this->seeking_->IsFormatSupported(nullptr), E_POINTER);
  EXPECT_EQ(this->seeking_->SetTimeFormat(&other), E_INVALIDARG);
  EXPECT_EQ(this->seeking_->SetTimeFormat(nullptr), E_POINTER);
  EXPECT_EQ(this->seeking_->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_NO_FATAL_FAILURE(this->RunHeld());
  EXPECT_EQ(this->seeking_->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), VFW_E_NOT_STOPPED);
  this->callback_.opened.set_value();
  LONG code;
  EXPECT_EQ(this->Wait(this->kInfinite, &code), S_OK);
}

// A callback that keeps a sample (to write it elsewhere) gets the next one
// meanwhile: the stream lends more than one.
TYPED_TEST(GraphConformanceTest, TheNextSampleComesWhileTheCallbackKeepsOne) {
  ASSERT_NO_FATAL_FAILURE(this->Build());
  this->callback_.keep = true;
  ASSERT_EQ(this->control_->Run(), S_OK);
  const bool came =
      this->callback_.secondWhileKept.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(came) << "the stream waits for the sample kept";
  this->callback_.GiveBack();
  LONG code;
  EXPECT_EQ(this->Wait(this->kInfinite, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(this->callback_.samples, 3);
}

}  // namespace
