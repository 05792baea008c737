#include "platform/graph/filter_graph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "host/error_info.h"
#include "host/interface_holder.h"
#include "media/media_types.h"
#include "testing/error_reason.h"

namespace {

using platform::FilterGraph;

// A stream that ends at once with `result`, leaving `reason` (if any) on
// the graph's thread.
class EndingStream final : public platform::GraphStream {
 public:
  EndingStream(HRESULT result, std::string reason) : result_(result), reason_(std::move(reason)) {}
  REFERENCE_TIME Duration() override { return 10000000; }
  HRESULT Stream(platform::GraphRun&) override {
    return reason_.empty() ? result_ : host::FailWithDescription(result_, reason_);
  }

 private:
  const HRESULT result_;
  const std::string reason_;
};

// A stream that cannot have the memory it needs: an allocation fails, or a
// thread can't start.
class OutOfMemoryStream final : public platform::GraphStream {
 public:
  explicit OutOfMemoryStream(bool thread) : thread_(thread) {}
  REFERENCE_TIME Duration() override { return 0; }
  HRESULT Stream(platform::GraphRun&) override {
    if (thread_) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    throw std::bad_alloc();
  }

 private:
  const bool thread_;
};

// A stream that returns once `go` is ready; `threadEnded` is ready once
// the thread that ran it is over.
class WaitingStream final : public platform::GraphStream {
 public:
  WaitingStream(std::shared_future<void> go, std::promise<void>* threadEnded)
      : go_(std::move(go)), threadEnded_(threadEnded) {}
  REFERENCE_TIME Duration() override { return 0; }
  HRESULT Stream(platform::GraphRun&) override {
    threadEnded_->set_value_at_thread_exit();
    go_.wait();
    return S_OK;
  }

 private:
  const std::shared_future<void> go_;
  std::promise<void>* const threadEnded_;
};

// Runs a graph over `stream` and waits for it twice, as two waiters would.
void RunAndWait(HRESULT result, const std::string& reason, HRESULT* waited, std::string* reasons) {
  InterfaceHolder<FilterGraph> graph;
  graph.Attach(FilterGraph::Create());
  ASSERT_EQ(graph->SetStream(std::make_shared<EndingStream>(result, reason)), S_OK);
  ASSERT_EQ(graph->Run(), S_OK);
  LONG code = 0;
  *waited = graph->WaitForCompletion(static_cast<LONG>(0xFFFFFFFFu), &code);
  *reasons = kadro_test::TakeReason();
  EXPECT_EQ(graph->WaitForCompletion(0, &code), *waited);
  *reasons += " / " + kadro_test::TakeReason();
}

TEST(FilterGraphTest, TheReasonOfAFailedStreamReachesEveryWaiterOfTheFailure) {
  const struct {
    HRESULT result;
    std::string reason;
    std::string reasons;
  } cases[] = {
      {VFW_E_INVALID_FILE_FORMAT, "clip.mp4: the file ends before its index does (149 of 300 frames)",
       "clip.mp4: the file ends before its index does (149 of 300 frames) / "
       "clip.mp4: the file ends before its index does (149 of 300 frames)"},
      {E_OUTOFMEMORY, "", "none / none"},
      {S_OK, "", "none / none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    HRESULT waited = E_UNEXPECTED;
    std::string reasons;
    RunAndWait(c.result, c.reason, &waited, &reasons);
    EXPECT_EQ(waited, c.result);
    EXPECT_EQ(reasons, c.reasons);
  }
}

TEST(FilterGraphTest, AStreamOutOfMemoryFailsTheGraphWithEOutOfMemory) {
  for (const bool thread : {false, true}) {
    InterfaceHolder<FilterGraph> graph;
    graph.Attach(FilterGraph::Create());
    ASSERT_EQ(graph->SetStream(std::make_shared<OutOfMemoryStream>(thread)), S_OK);
    ASSERT_EQ(graph->Run(), S_OK);
    LONG code = 0;
    EXPECT_EQ(graph->WaitForCompletion(static_cast<LONG>(0xFFFFFFFFu), &code), E_OUTOFMEMORY) << thread;
    EXPECT_EQ(code, EC_ERRORABORT);
  }
}

TEST(FilterGraphTest, AGraphWhoseLastReferenceGoesOnItsOwnThreadEndsThere) {
  std::promise<void> go;
  std::promise<void> threadEnded;
  std::future<void> ended = threadEnded.get_future();
  {
    InterfaceHolder<FilterGraph> graph;
    graph.Attach(FilterGraph::Create());
    ASSERT_EQ(graph->SetStream(std::make_shared<WaitingStream>(go.get_future().share(), &threadEnded)), S_OK);
    ASSERT_EQ(graph->Run(), S_OK);
  }
  // Only the running thread holds the graph now: it lets it go at its end,
  // where waiting for itself would never end or abort the run.
  go.set_value();
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// A stream that runs until it is asked to stop, and keeps what it saw.
class StoppableStream final : public platform::GraphStream {
 public:
  REFERENCE_TIME Duration() override { return 10000000; }
  HRESULT Stream(platform::GraphRun& run) override {
    while (!run.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    keptOutput = run.KeepsOutput();
    return S_FALSE;
  }
  std::atomic<bool> keptOutput{false};
};

// An abort or completion notified while the stream runs ends the wait at
// once (the first event counts); Stop ends the stream, keeping its outputs,
// and a shutdown drops them.
TEST(FilterGraphTest, ANotifiedAbortEndsTheWaitAndStopEndsTheStreamKeepingItsOutput) {
  for (const LONG event : {EC_USERABORT, EC_ERRORABORT, EC_COMPLETE}) {
    auto stream = std::make_shared<StoppableStream>();
    InterfaceHolder<FilterGraph> graph;
    graph.Attach(FilterGraph::Create());
    ASSERT_EQ(graph->SetStream(stream), S_OK);
    ASSERT_EQ(graph->Run(), S_OK);
    LONG code = 0;
    EXPECT_EQ(graph->WaitForCompletion(0, &code), E_ABORT);
    EXPECT_EQ(graph->Notify(event, E_FAIL, 0), S_OK);
    EXPECT_EQ(graph->Notify(0x0B, 0, 0), E_INVALIDARG) << "EC_QUALITY_CHANGE";
    EXPECT_EQ(graph->Notify(event == EC_COMPLETE ? EC_USERABORT : EC_COMPLETE, 0, 0), S_OK);
    EXPECT_EQ(graph->WaitForCompletion(static_cast<LONG>(0xFFFFFFFFu), &code), S_OK);
    EXPECT_EQ(code, event);
    EXPECT_EQ(graph->Stop(), S_OK);
    EXPECT_TRUE(stream->keptOutput);
    EXPECT_EQ(graph->Stop(), S_OK);
  }
  auto stream = std::make_shared<StoppableStream>();
  InterfaceHolder<FilterGraph> graph;
  graph.Attach(FilterGraph::Create());
  ASSERT_EQ(graph->SetStream(stream), S_OK);
  EXPECT_EQ(graph->Stop(), S_OK);
  ASSERT_EQ(graph->Run(), S_OK);
  graph->Shutdown();
  EXPECT_EQ(graph->Stop(), S_OK);
  EXPECT_FALSE(stream->keptOutput);
}

}  // namespace
