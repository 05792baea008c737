// The graph of a fake media detector or render engine.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "media/filter_graph.h"
#include "testing/fakes/fake_object.h"

namespace fake {

class FakeSampleGrabber;

// After Run, a thread of its own delivers the platform's samples to the
// callback of the grabber it feeds: all of them, or in frame positions
// (when the platform offers them) those of the play range, sample i being
// frame i; a callback may keep a few (Platform::buffers). Its clock is the
// script: a timed wait answers E_ABORT at once while scripted positions
// are left (GetCurrentPosition then gives the next one), and the stream
// ends only after those; the wait after them, and a wait without a
// timeout, waits for the stream's end and gives the platform's waitResult,
// or for an event notified before the end (EC_USERABORT, EC_ERRORABORT,
// EC_COMPLETE), which it gives with S_OK. Media time converts to frames as
// the number of the last keyframe sample at or before the time (0 without
// one). Stop ends the delivery before its next sample and waits for it;
// the position is the platform's stoppedAt then. The console interrupts
// the run where the platform says (see Platform::interruptAfter).
// Otherwise it answers as the platform's graph does
// (graph_conformance_test).
class FakeFilterGraph final
    : public FakeCom<FakeFilterGraph, IGraphBuilder, IMediaControl, IMediaEvent, IMediaEventSink, IMediaSeeking> {
 public:
  explicit FakeFilterGraph(Platform& platform) : FakeCom(platform, "Graph") {}
  // Ends a delivery that still waits, and joins it.
  ~FakeFilterGraph() override;

  // The grabber must stay until the delivery is over (see Join).
  void Feed(FakeSampleGrabber* grabber) { grabber_ = grabber; }
  // Waits for the delivery to end.
  void Join();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT Run() override;
  HRESULT Stop() override;
  HRESULT WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
  // Not logged: it comes from the graph's thread as often as not.
  HRESULT Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;
  HRESULT IsFormatSupported(const GUID* pFormat) override;
  HRESULT SetTimeFormat(const GUID* pFormat) override;
  HRESULT GetDuration(LONGLONG* pDuration) override;
  HRESULT GetCurrentPosition(LONGLONG* pCurrent) override;
  HRESULT ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                            const GUID* pSourceFormat) override;
  HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;

 private:
  void Deliver();
  // The console's interruption, once the job waits for the graph; then the
  // delivery waits for Stop, as a graph stops at its next sample.
  void Interrupt();
  // Stopped, or going away: the delivery ends.
  bool Ended();
  bool Supports(const GUID& format) const;

  FakeSampleGrabber* grabber_ = nullptr;
  std::mutex lock_;
  std::condition_variable changed_;
  bool running_ = false;
  bool waited_ = false;  // the job has waited for the graph
  bool delivered_ = false;
  LONG notified_ = 0;
  bool stopped_ = false;
  bool gone_ = false;
  // The samples out with the callback, which may outlive the graph.
  std::shared_ptr<std::atomic<int>> lent_ = std::make_shared<std::atomic<int>>(0);
  std::jthread delivery_;  // joined, at the latest, when the graph goes
  size_t abortsGiven_ = 0;
  bool timeoutsOver_ = false;  // the scripted ones: the stream may end
  REFERENCE_TIME position_ = 0;
  bool frames_ = false;
  LONGLONG start_ = 0;
  LONGLONG stop_ = -1;  // -1: to the last sample
};

}  // namespace fake
