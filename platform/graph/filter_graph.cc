/*
 * Runs one stream, once, on a thread of its own while other threads control, seek and wait. The
 * stream, time format and positions are set first; Run then starts the thread, which at its end
 * stores result, event and reason under lock_ and wakes Stop and WaitForCompletion. running_ means
 * started and stays true after the end, while finished_ marks the end itself. lock_ is not
 * recursive, so the stream's methods are called through a copied shared_ptr with the lock
 * released.
 */
#include "platform/graph/filter_graph.h"

#include <chrono>
#include <new>
#include <system_error>

#include "host/error_info.h"
#include "media/identifiers.h"
#include "media/media_types.h"

namespace platform {
namespace {

// A thread that could not start is short of memory, as an allocation that
// failed is.
HRESULT ThreadFailure(const std::system_error& error) {
  const std::error_code code = error.code();
  // Comparing with std::errc goes by the portable condition, so a system error code that maps to
  // it matches too.
  return code == std::errc::resource_unavailable_try_again || code == std::errc::not_enough_memory ? E_OUTOFMEMORY
                                                                                                   : E_UNEXPECTED;
}

// The stream's result; an exception must not leave the graph's thread, and
// the timeline's frames alone can take a gigabyte.
HRESULT RunStream(GraphStream& stream, GraphRun& run) {
  try {
    return stream.Stream(run);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::system_error& error) {
    return ThreadFailure(error);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace

FilterGraph* FilterGraph::Create() { return new FilterGraph(); }

FilterGraph::~FilterGraph() { Shutdown(); }

HRESULT FilterGraph::SetStream(std::shared_ptr<GraphStream> stream) {
  std::lock_guard<std::mutex> hold(lock_);
  // running_ is not cleared when the stream ends, so a graph that has played refuses a new stream
  // as well.
  if (running_ || shutDown_) return VFW_E_NOT_STOPPED;
  stream_ = std::move(stream);
  return S_OK;
}

std::shared_ptr<GraphStream> FilterGraph::Stream() const {
  std::lock_guard<std::mutex> hold(lock_);
  return stream_;
}

void FilterGraph::Shutdown() {
  // Declared outside the locked block so that its destructor joins after lock_ is released. The
  // ending thread takes lock_ to store its result, and a join under the lock would wait forever.
  std::jthread streaming;
  {
    std::lock_guard<std::mutex> hold(lock_);
    shutDown_ = true;
    // keepOutput_ is left alone: false unless a Stop came first, so the outputs are dropped.
    stop_.store(true);
    // A second call, such as the destructor's after an explicit Shutdown, finds an empty thread
    // and has nothing to join.
    streaming = std::move(thread_);
  }
  // The last reference can go on the streaming thread itself (the end of
  // its run, or a callback that releases the graph's owner): a thread
  // cannot wait for itself, and this one ends soon after.
  if (streaming.get_id() == std::this_thread::get_id()) streaming.detach();
}

HRESULT FilterGraph::Run() {
  std::lock_guard<std::mutex> hold(lock_);
  if (shutDown_) return VFW_E_WRONG_STATE;
  if (stream_ == nullptr) return VFW_E_NOT_CONNECTED;
  if (running_) return S_FALSE;
  // Set under lock_, which the new thread needs to store its end, so even a stream that returns at
  // once finishes after thread_ is assigned. A failed start undoes it, and Run can be tried again.
  running_ = true;
  try {
    StartThread();
  } catch (const std::system_error& error) {
    running_ = false;
    return ThreadFailure(error);
  }
  return S_OK;
}

void FilterGraph::StartThread() {
  // The thread's reference goes when its run is over, on the thread.
  thread_ = std::jthread([this, self = InterfaceHolder<FilterGraph>(this), stream = stream_] {
    const HRESULT hr = RunStream(*stream, *this);
    // The reason of a failure goes with it to the threads that wait.
    InterfaceHolder<IErrorInfo> reason;
    // GetErrorInfo takes the calling thread's error object and clears it, so it has to run here,
    // on the thread that ran the stream.
    if (FAILED(hr)) GetErrorInfo(0, reason.put());
    std::lock_guard<std::mutex> done(lock_);
    finished_ = true;
    // An early end is no failure: S_FALSE is stored as S_OK and only the event tells,
    // EC_USERABORT. E_OUTOFMEMORY is kept and gives EC_ERRORABORT.
    result_ = FAILED(hr) ? hr : S_OK;
    reason_ = std::move(reason);
    eventCode_ = FAILED(hr) ? EC_ERRORABORT : hr == S_FALSE ? EC_USERABORT : EC_COMPLETE;
    ended_.notify_all();
  });
}

HRESULT FilterGraph::Stop() {
  std::unique_lock<std::mutex> hold(lock_);
  if (!running_) return S_OK;
  // A graph being shut down drops its outputs whatever comes after.
  if (!stop_.load()) {
    // Stored before stop_: a stream that sees the stop request and then asks KeepsOutput must find
    // true, or it would drop its outputs.
    keepOutput_.store(true);
    stop_.store(true);
  }
  // Waits for the stream's real end; a notified event does not count here.
  ended_.wait(hold, [this] { return finished_; });
  // Error information belongs to a thread, so the stored reason is set on each thread that waited.
  // A null reason clears an older error there.
  if (FAILED(result_)) SetErrorInfo(0, reason_.get());
  return result_;
}

HRESULT FilterGraph::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
  if (pEvCode == nullptr) return E_POINTER;
  std::unique_lock<std::mutex> hold(lock_);
  if (!running_) return VFW_E_WRONG_STATE;
  const auto isOver = [this] { return finished_ || notified_ != 0; };
  // A negative timeout waits without limit. 0 only polls: while the stream runs and nothing was
  // notified, it gives E_ABORT and event code 0.
  if (msTimeout < 0) {  // INFINITE
    ended_.wait(hold, isOver);
  } else if (!ended_.wait_for(hold, std::chrono::milliseconds(msTimeout), isOver)) {
    *pEvCode = 0;
    return E_ABORT;
  }
  // A notified event goes before the stream's own and gives S_OK even if the stream has failed
  // since; Stop still returns that failure.
  if (notified_ != 0) {
    *pEvCode = notified_;
    return S_OK;
  }
  *pEvCode = eventCode_;
  if (FAILED(result_)) SetErrorInfo(0, reason_.get());
  return result_;
}

HRESULT FilterGraph::Notify(LONG EventCode, LONG_PTR, LONG_PTR) {
  if (EventCode != EC_USERABORT && EventCode != EC_ERRORABORT && EventCode != EC_COMPLETE) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(lock_);
  // After the stream's own end the waits have their event already.
  if (notified_ == 0 && !finished_) notified_ = EventCode;
  ended_.notify_all();
  return S_OK;
}

HRESULT FilterGraph::IsFormatSupported(const GUID* pFormat) {
  if (pFormat == nullptr) return E_POINTER;
  if (*pFormat == TIME_FORMAT_MEDIA_TIME) return S_OK;
  return *pFormat == TIME_FORMAT_FRAME && InFrames(*pFormat) ? S_OK : S_FALSE;
}

bool FilterGraph::InFrames(const GUID& format) const {
  if (format != TIME_FORMAT_FRAME) return false;
  const std::shared_ptr<GraphStream> stream = Stream();
  return stream != nullptr && stream->CountsFrames();
}

HRESULT FilterGraph::SetTimeFormat(const GUID* pFormat) {
  if (pFormat == nullptr) return E_POINTER;
  // InFrames takes lock_ through Stream, so it has to come before this method's own lock.
  const bool frames = InFrames(*pFormat);
  if (!frames && *pFormat != TIME_FORMAT_MEDIA_TIME) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(lock_);
  if (running_) return VFW_E_NOT_STOPPED;
  // Positions set in another format mean nothing in this one.
  if (frames != range_.frames) {
    // The other members fall back to start 0 and no stop. Setting the format already in use keeps
    // the range.
    range_ = PlayRange{frames};
    position_.store(0);
  }
  return S_OK;
}

HRESULT FilterGraph::GetDuration(LONGLONG* pDuration) {
  if (pDuration == nullptr) return E_POINTER;
  const std::shared_ptr<GraphStream> stream = Stream();
  if (stream == nullptr) return VFW_E_NOT_CONNECTED;
  *pDuration = Range().frames ? stream->FrameCount() : stream->Duration();
  return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(LONGLONG* pCurrent) {
  if (pCurrent == nullptr) return E_POINTER;
  *pCurrent = position_.load();
  return S_OK;
}

HRESULT FilterGraph::SetValue(const GUID* Api, VARIANT* Value) {
  if (Api == nullptr || Value == nullptr) return E_POINTER;
  // vt is tested before boolVal because a VARIANT's values share one union.
  if (*Api != CODECAPI_AVDecVideoThumbnailGenerationMode || Value->vt != VT_BOOL ||
      (Value->boolVal != VARIANT_TRUE && Value->boolVal != VARIANT_FALSE)) {
    return E_INVALIDARG;
  }
  const std::shared_ptr<GraphStream> stream = Stream();
  if (stream == nullptr) return VFW_E_NOT_CONNECTED;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (running_) return VFW_E_NOT_STOPPED;
  }
  return stream->DecodeKeyframesOnly(Value->boolVal == VARIANT_TRUE);
}

HRESULT FilterGraph::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                       const GUID* pSourceFormat) {
  if (pTarget == nullptr) return E_POINTER;
  // A null format pointer stands for the graph's current format.
  const GUID current = Range().frames ? TIME_FORMAT_FRAME : TIME_FORMAT_MEDIA_TIME;
  const GUID& target = pTargetFormat != nullptr ? *pTargetFormat : current;
  const GUID& source = pSourceFormat != nullptr ? *pSourceFormat : current;
  if (target == source && (target == TIME_FORMAT_MEDIA_TIME || InFrames(target))) {
    *pTarget = Source;
    return S_OK;
  }
  // The one real conversion is from media time to a frame number; frames to time is refused.
  if (source != TIME_FORMAT_MEDIA_TIME || !InFrames(target)) return E_INVALIDARG;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (running_) return VFW_E_NOT_STOPPED;
  }
  return Stream()->FrameAtOrBefore(Source, pTarget);
}

HRESULT FilterGraph::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) {
  const bool setsStart = (dwCurrentFlags & AM_SEEKING_AbsolutePositioning) != 0;
  const bool setsStop = (dwStopFlags & AM_SEEKING_AbsolutePositioning) != 0;
  if ((setsStart && pCurrent == nullptr) || (setsStop && pStop == nullptr)) return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (running_) return VFW_E_NOT_STOPPED;
  const LONGLONG start = setsStart ? *pCurrent : range_.start;
  const LONGLONG stop = setsStop ? *pStop : range_.stop;
  // The stop set earlier counts too: with a stop of 100, a new start of 150 alone is refused and
  // the range stays as it was. A stop equal to the start is accepted.
  if (start < 0 || ((setsStop || range_.stopSet) && stop < start)) return E_INVALIDARG;
  range_.start = start;
  range_.stop = stop;
  range_.stopSet = range_.stopSet || setsStop;
  position_.store(range_.frames ? start : 0);
  return S_OK;
}

PlayRange FilterGraph::Range() const {
  PlayRange range;
  std::shared_ptr<GraphStream> stream;
  {
    std::lock_guard<std::mutex> hold(lock_);
    range = range_;
    stream = stream_;
  }
  // stopSet stays false when the duration is filled in. A frame range without a stop keeps stop at
  // 0, so readers must look at stopSet before using it.
  if (!range.stopSet && !range.frames && stream != nullptr) range.stop = stream->Duration();
  return range;
}

}  // namespace platform
