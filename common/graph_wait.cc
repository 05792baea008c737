/*
 * Waits for a running graph and stops it if the wait ended on an abort. WaitForGraph registers the
 * graph's event sink for interruptions, lets WaitWithProgress do the waiting, and then looks at
 * the event code that came back. With seeking, the wait is a loop of short timed waits with
 * progress lines between them.
 */
#include "common/graph_wait.h"

#include <cstdio>

#include "common/failure.h"
#include "common/interruption.h"
#include "host/interface_holder.h"
#include "host/win32.h"

namespace {

constexpr LONG kProgressTimeoutMs = 500;

HRESULT WaitWithProgress(IMediaEvent* pEvent, IMediaSeeking* pSeeking, REFERENCE_TIME rtStart, REFERENCE_TIME rtStop,
                         const GraphWaitTexts& texts, LONG& EventCode) {
  // The waits below call ReportFailure directly, so a reason left by earlier work must be cleared
  // here or it would print under a failed wait.
  ForgetErrorInfo();
  if (pSeeking == nullptr) {
    const HRESULT hr = pEvent->WaitForCompletion(static_cast<LONG>(INFINITE), &EventCode);
    return FAILED(hr) ? ReportFailure(texts.infiniteWait, hr) : S_OK;
  }
  const REFERENCE_TIME rtTotal = rtStop - rtStart;
  // Starting at rtStart makes the progress 0% if the first position query fails and is ignored.
  REFERENCE_TIME rtNow = rtStart;
  for (;;) {
    const HRESULT hr = pEvent->WaitForCompletion(kProgressTimeoutMs, &EventCode);
    // E_ABORT means that the timeout passed with the graph still running. It is a failure code
    // itself, so it has to be singled out before FAILED is asked.
    if (hr != E_ABORT) return FAILED(hr) ? ReportFailure(texts.timedWait, hr) : S_OK;
    REFERENCE_TIME position = rtNow;
    const HRESULT queried = pSeeking->GetCurrentPosition(&position);
    if (SUCCEEDED(queried)) {
      rtNow = position;
    } else if (texts.positionQuery != nullptr) {
      return ReportFailure(texts.positionQuery, queried);
    }
    // The check also keeps a zero total from reaching the division in ProgressPercent.
    if (rtTotal > 0) std::printf("%d%% finished\n", ProgressPercent(rtNow - rtStart, rtTotal));
  }
}

}  // namespace

HRESULT WaitForGraph(IMediaControl* pControl, IMediaEvent* pEvent, IMediaSeeking* pSeeking, REFERENCE_TIME rtStart,
                     REFERENCE_TIME rtStop, const GraphWaitTexts& texts) {
  // A graph that takes no events hears of no interruption: its wait goes on.
  InterfaceHolder<IMediaEventSink> pSink;
  QueryTo(pEvent, &pSink);
  LONG EventCode = 0;
  HRESULT hr;
  {
    // The inner scope ends the registration as soon as the wait returns, before Stop is called.
    InterruptibleGraph interruptible(pSink.get());
    hr = WaitWithProgress(pEvent, pSeeking, rtStart, rtStop, texts, EventCode);
  }
  if (FAILED(hr)) return hr;
  // Nobody stops the graph on an abort but the application.
  if (EventCode == EC_USERABORT || EventCode == EC_ERRORABORT) RETURN_IF_FAILED_TEXT(texts.stop, pControl->Stop());
  return S_OK;
}

int ProgressPercent(REFERENCE_TIME rtNow, REFERENCE_TIME rtTotal) {
  // Unsigned multiplication wraps where the signed one would be undefined.
  const auto product = static_cast<int64_t>(static_cast<uint64_t>(rtNow) * 100u);
  // 16666666 of 33333333 gives 1666666600 / 33333333, which truncates to 49.
  return static_cast<int32_t>(static_cast<uint32_t>(product / rtTotal));
}
