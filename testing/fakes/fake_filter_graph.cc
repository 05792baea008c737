/*
 * Plays a scripted stream: Run starts a thread that lends the samples to the grabber's callback,
 * while the job waits and stops the graph from its own thread. The two meet in a few flags set
 * under lock_, and changed_ wakes whoever waits for one. The grabber, the time format and the
 * positions have to be set before Run, since the delivery reads them without the lock. A scripted
 * failure comes back before the call changes any state, except that WaitForCompletion first notes
 * that the job has waited.
 */
#include "testing/fakes/fake_filter_graph.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "common/interruption.h"
#include "host/console.h"
#include "host/error_info.h"
#include "media/identifiers.h"
#include "media/media_types.h"
#include "testing/fakes/fake_platform.h"
#include "testing/fakes/fake_sample_grabber.h"

namespace fake {

FakeFilterGraph::~FakeFilterGraph() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    gone_ = true;
    changed_.notify_all();
  }
  Join();
}

// Does nothing before Run or after an earlier join. Call it without lock_, which the delivery
// needs to finish, and not from the delivery thread, which cannot join itself; so a callback must
// not call Stop.
void FakeFilterGraph::Join() {
  if (delivery_.joinable()) delivery_.join();
}

HRESULT FakeFilterGraph::QueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder)
    return Answer(static_cast<IGraphBuilder*>(this), ppv);
  if (riid == IID_IMediaControl) return Queried("IMediaControl", static_cast<IMediaControl*>(this), ppv);
  if (riid == IID_IMediaEvent) return Queried("IMediaEvent", static_cast<IMediaEvent*>(this), ppv);
  // The sink is asked for by the wait and the extraction alike: not logged.
  if (riid == IID_IMediaEventSink) return Answer(static_cast<IMediaEventSink*>(this), ppv);
  if (riid == IID_IMediaSeeking) return Queried("IMediaSeeking", static_cast<IMediaSeeking*>(this), ppv);
  return NoInterface(ppv);
}

HRESULT FakeFilterGraph::Run() {
  const HRESULT hr = Call("Run");
  if (FAILED(hr)) return hr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (running_) return S_FALSE;
    running_ = true;
    // Without scripted positions there are no timeouts to give, and the first wait goes straight
    // to the stream's end. running_ stays set after Stop, so a graph delivers once.
    timeoutsOver_ = platform_.positions.empty();
  }
  delivery_ = std::jthread([this] { Deliver(); });
  return S_OK;
}

bool FakeFilterGraph::Ended() {
  std::lock_guard<std::mutex> hold(lock_);
  return stopped_ || gone_;
}

void FakeFilterGraph::Deliver() {
  ISampleGrabberCB* callback = grabber_ == nullptr ? nullptr : grabber_->Callback();
  const auto count = static_cast<LONGLONG>(callback == nullptr ? 0 : platform_.samples.size());
  // In frames the stop is exclusive: of 10 samples, start 3 and stop 7 deliver 3 to 6. A start of
  // 12 becomes 10, so nothing is delivered and clamp's lower bound stays within its upper one.
  const LONGLONG first = frames_ ? std::min(start_, count) : 0;
  const LONGLONG stop = frames_ && stop_ >= 0 ? std::clamp(stop_, first, count) : count;
  size_t given = 0;
  for (LONGLONG i = first; i < stop; ++i) {
    if (given == platform_.interruptAfter) Interrupt();
    // As the platform's allocator: once every sample is out, the next
    // waits for one to come back.
    while (lent_->load() >= platform_.buffers && !Ended()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (Ended()) break;
    ++*lent_;
    const Sample& sample = platform_.samples[static_cast<size_t>(i)];
    // The sample shares the counter, not the graph, so a callback may release it after the graph
    // is gone.
    IMediaSample* delivered = FakeMediaSample::Lent(platform_.calls, sample, [lent = lent_] { --*lent; });
    callback->SampleCB(sample.time, delivered);
    delivered->Release();
    ++given;
  }
  if (given == platform_.interruptAfter) Interrupt();
  // The end is held back until the scripted timeouts are used up, or the job could see the stream
  // finish before it had read each position.
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return timeoutsOver_ || stopped_ || gone_; });
  delivered_ = true;
  changed_.notify_all();
}

void FakeFilterGraph::Interrupt() {
  // As a user would: once the job waits for the graph.
  {
    std::unique_lock<std::mutex> hold(lock_);
    // The limit keeps a test from hanging when the job never waits. The lock is free again before
    // the console event, so a handler that notifies this graph can take it.
    changed_.wait_for(hold, std::chrono::seconds(10), [this] { return waited_ || gone_; });
  }
  OnConsoleEvent(CTRL_C_EVENT);
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait_for(hold, std::chrono::seconds(10), [this] { return stopped_ || gone_; });
}

HRESULT FakeFilterGraph::Stop() {
  const HRESULT hr = Call("Stop");
  if (FAILED(hr)) return hr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    position_ = platform_.stoppedAt;
    changed_.notify_all();
  }
  Join();
  return S_OK;
}

// Keeps the first event only: EC_USERABORT followed by EC_COMPLETE leaves EC_USERABORT for the
// wait, though both calls return S_OK.
HRESULT FakeFilterGraph::Notify(LONG EventCode, LONG_PTR, LONG_PTR) {
  if (EventCode != EC_USERABORT && EventCode != EC_ERRORABORT && EventCode != EC_COMPLETE) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(lock_);
  // After the stream's end the waits have their event already.
  if (notified_ == 0 && !delivered_) notified_ = EventCode;
  changed_.notify_all();
  return S_OK;
}

HRESULT FakeFilterGraph::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
  const bool infinite = msTimeout < 0;
  const HRESULT hr = Call("WaitForCompletion", infinite ? "INFINITE" : std::to_string(msTimeout));
  std::unique_lock<std::mutex> hold(lock_);
  waited_ = true;
  changed_.notify_all();
  if (FAILED(hr)) return hr;
  if (pEvCode == nullptr) return E_POINTER;
  if (!running_) return VFW_E_WRONG_STATE;
  // With positions 10 and 20, the first two timed waits give them with E_ABORT, and the third
  // waits for the end. The flag turns true with the last position, which also keeps the index in
  // range.
  if (notified_ == 0 && !timeoutsOver_ && !infinite) {
    position_ = platform_.positions[abortsGiven_++];
    timeoutsOver_ = abortsGiven_ == platform_.positions.size();
    changed_.notify_all();
    *pEvCode = 0;
    return E_ABORT;
  }
  // A wait without a timeout lasts until the stream's end.
  timeoutsOver_ = true;
  changed_.notify_all();
  changed_.wait(hold, [this] { return delivered_ || notified_ != 0; });
  // A notified event outranks the scripted result, and stays for later waits.
  if (notified_ != 0) {
    *pEvCode = notified_;
    return S_OK;
  }
  hold.unlock();
  Join();
  *pEvCode = FAILED(platform_.waitResult) ? EC_ERRORABORT : EC_COMPLETE;
  if (FAILED(platform_.waitResult) && !platform_.waitReason.empty()) {
    return host::FailWithDescription(platform_.waitResult, platform_.waitReason);
  }
  return platform_.waitResult;
}

namespace {
// The callers log before they check for null, so a null format has to have a name too.
std::string FormatName(const GUID* pFormat) {
  if (pFormat == nullptr) return "NULL";
  if (*pFormat == TIME_FORMAT_FRAME) return "TIME_FORMAT_FRAME";
  if (*pFormat == TIME_FORMAT_MEDIA_TIME) return "TIME_FORMAT_MEDIA_TIME";
  return "other";
}
}  // namespace

HRESULT FakeFilterGraph::IsFormatSupported(const GUID* pFormat) {
  const HRESULT hr = Call("IsFormatSupported", FormatName(pFormat));
  if (FAILED(hr)) return hr;
  if (pFormat == nullptr) return E_POINTER;
  return Supports(*pFormat) ? S_OK : S_FALSE;
}

bool FakeFilterGraph::Supports(const GUID& format) const {
  return format == TIME_FORMAT_MEDIA_TIME || (format == TIME_FORMAT_FRAME && platform_.framePositions);
}

HRESULT FakeFilterGraph::SetTimeFormat(const GUID* pFormat) {
  const HRESULT hr = Call("SetTimeFormat", FormatName(pFormat));
  if (FAILED(hr)) return hr;
  if (pFormat == nullptr) return E_POINTER;
  if (!Supports(*pFormat)) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(lock_);
  if (running_) return VFW_E_NOT_STOPPED;
  frames_ = *pFormat == TIME_FORMAT_FRAME;
  return S_OK;
}

HRESULT FakeFilterGraph::GetDuration(LONGLONG* pDuration) {
  const HRESULT hr = Call("GetDuration");
  if (FAILED(hr)) return hr;
  *pDuration = platform_.duration;
  return S_OK;
}

HRESULT FakeFilterGraph::GetCurrentPosition(LONGLONG* pCurrent) {
  const HRESULT hr = Call("GetCurrentPosition");
  if (FAILED(hr)) return hr;
  *pCurrent = position_;
  return S_OK;
}

HRESULT FakeFilterGraph::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                           const GUID* pSourceFormat) {
  const HRESULT hr = Call("ConvertTimeFormat",
                          FormatName(pTargetFormat) + "," + std::to_string(Source) + "," + FormatName(pSourceFormat));
  if (FAILED(hr)) return hr;
  if (pTargetFormat == nullptr || *pTargetFormat != TIME_FORMAT_FRAME || pSourceFormat == nullptr ||
      *pSourceFormat != TIME_FORMAT_MEDIA_TIME || !platform_.framePositions) {
    return E_INVALIDARG;
  }
  *pTarget = 0;
  // The last match in list order wins, so the samples are expected in order of time. With
  // keyframes 0 and 2 at 0 and 0.08 s, a Source of 500000 gives 0 and 1000000 gives 2.
  for (size_t i = 0; i < platform_.samples.size(); ++i) {
    const Sample& sample = platform_.samples[i];
    if (sample.key && std::llround(sample.time * 1e7) <= Source) *pTarget = static_cast<LONGLONG>(i);
  }
  return S_OK;
}

HRESULT FakeFilterGraph::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) {
  const auto shown = [](const LONGLONG* position) { return position == nullptr ? "NULL" : std::to_string(*position); };
  const HRESULT hr = Call("SetPositions", shown(pCurrent) + "," + std::to_string(dwCurrentFlags) + "," + shown(pStop) +
                                              "," + std::to_string(dwStopFlags));
  if (FAILED(hr)) return hr;
  // A position is read only under exactly this flag, so null is fine with others; the values count
  // only in frame positions.
  if (dwCurrentFlags == AM_SEEKING_AbsolutePositioning) start_ = *pCurrent;
  if (dwStopFlags == AM_SEEKING_AbsolutePositioning) stop_ = *pStop;
  return S_OK;
}

}  // namespace fake
