// The filter graph of this host: one streaming thread that runs a
// GraphStream from Run until the stream ends, fails, or the graph is shut
// down. Control, event and seeking interfaces are answered by the graph.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "media/filter_graph.h"
#include "platform/host/com_object.h"
#include "platform/host/error_info.h"
#include "platform/host/interface_holder.h"

namespace host {

// What the streaming thread sees of its graph.
class GraphRun {
 public:
  virtual ~GraphRun() = default;
  // True once the graph is being shut down: the stream returns soon after.
  virtual bool StopRequested() const = 0;
  // The time of the latest delivered sample, for GetCurrentPosition.
  virtual void ReportPosition(REFERENCE_TIME position) = 0;
  // The play range set with SetPositions (0 and the duration by default).
  virtual REFERENCE_TIME RangeStart() const = 0;
  virtual REFERENCE_TIME RangeStop() const = 0;
};

// The work of a running graph. Stream runs on the graph's own thread and
// returns S_OK when the stream has ended, S_FALSE when the viewer ended it
// early, or the failure that stopped it, with its reason left as the
// thread's error information where there is one. It must not hold a reference to
// the graph (the graph joins its thread when it goes away).
class GraphStream {
 public:
  virtual ~GraphStream() = default;
  // The stream's length in 100 ns units.
  virtual REFERENCE_TIME Duration() = 0;
  virtual HRESULT Stream(GraphRun& run) = 0;
};

class FilterGraph final
    : public ComObject<FilterGraph, IGraphBuilder, IMediaControl, IMediaEvent, IMediaSeeking>,
      private GraphRun {
 public:
  // A new graph with one reference.
  static FilterGraph* Create();

  // Gives the graph its work; refused once it runs.
  HRESULT SetStream(std::shared_ptr<GraphStream> stream);
  std::shared_ptr<GraphStream> Stream() const;
  // Asks the streaming thread to stop and waits for it. The owner of the
  // graph calls it on teardown; Run fails afterwards.
  void Shutdown();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IMediaControl
  HRESULT Run() override;
  // IMediaEvent
  HRESULT WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
  // IMediaSeeking
  HRESULT GetDuration(LONGLONG* pDuration) override;
  HRESULT GetCurrentPosition(LONGLONG* pCurrent) override;
  HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;

 private:
  friend ComObject;
  FilterGraph() = default;
  ~FilterGraph() override;

  bool StopRequested() const override { return stop_.load(); }
  void ReportPosition(REFERENCE_TIME position) override { position_.store(position); }
  REFERENCE_TIME RangeStart() const override;
  REFERENCE_TIME RangeStop() const override;

  mutable std::mutex lock_;
  std::condition_variable ended_;
  std::shared_ptr<GraphStream> stream_;
  std::thread thread_;
  bool running_ = false;
  bool finished_ = false;
  bool shutDown_ = false;
  HRESULT result_ = S_OK;
  // What the failed stream left as its reason, for WaitForCompletion.
  InterfaceHolder<IErrorInfo> reason_;
  LONG eventCode_ = 0;
  bool rangeSet_ = false;
  REFERENCE_TIME rangeStart_ = 0;
  REFERENCE_TIME rangeStop_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<REFERENCE_TIME> position_{0};
};

}  // namespace host
