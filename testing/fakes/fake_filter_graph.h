// The graph of a fake media detector or render engine.
#pragma once

#include <thread>

#include "media/filter_graph.h"
#include "testing/fakes/fake_object.h"

namespace fake {

class FakeSampleGrabber;

// After Run, a thread of its own delivers the platform's samples to the
// callback of the grabber it feeds: all of them, or in frame positions
// (when the platform offers them) those of the play range, sample i being
// frame i. Each 500 ms wait answers E_ABORT at
// once while scripted positions are left (GetCurrentPosition then gives
// the next one); the last wait, and a wait without a timeout, waits for
// the delivery to end and gives the platform's waitResult.
class FakeFilterGraph final
    : public FakeCom<FakeFilterGraph, IGraphBuilder, IMediaControl, IMediaEvent, IMediaSeeking> {
 public:
  explicit FakeFilterGraph(Platform& platform) : FakeCom(platform, "Graph") {}

  // The grabber must stay until the delivery is over (see Join).
  void Feed(FakeSampleGrabber* grabber) { grabber_ = grabber; }
  // Waits for the delivery to end.
  void Join();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT Run() override;
  HRESULT WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
  HRESULT IsFormatSupported(const GUID* pFormat) override;
  HRESULT SetTimeFormat(const GUID* pFormat) override;
  HRESULT GetDuration(LONGLONG* pDuration) override;
  HRESULT GetCurrentPosition(LONGLONG* pCurrent) override;
  HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;

 private:
  void Deliver();

  FakeSampleGrabber* grabber_ = nullptr;
  std::jthread delivery_;  // joined, at the latest, when the graph goes
  size_t abortsGiven_ = 0;
  REFERENCE_TIME position_ = 0;
  bool frames_ = false;
  LONGLONG start_ = 0;
  LONGLONG stop_ = -1;  // -1: to the last sample
};

}  // namespace fake
