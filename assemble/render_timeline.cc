/*
 * Turns a finished timeline into a filter graph, runs it and takes everything down again.
 * RenderTimeline gives the timeline to the render engine, after which either ConnectToFile wires
 * the group pins to a multiplexer or the engine renders them to the screen. Both ways fill the
 * same graph holder, from which the control, event and seeking interfaces are queried for the
 * wait. A failed step returns at once and leaves the releasing to the holders' destructors, while
 * a run that ends empties them in a fixed order before it closes COM.
 */
#include "assemble/render_timeline.h"

#include <cmath>
#include <cstdio>

#include "common/conversion.h"
#include "common/failure.h"
#include "common/graph_wait.h"
#include "common/interruption.h"
#include "common/output_container.h"
#include "common/require_interface.h"
#include "host/win32.h"
#include "media/dshow.h"

namespace {

// Shared by the file path and the preview, so that both report this failure in the same words.
const char kGetFilterGraphText[] = "FAILED in pRenderEngine->GetFilterGraph(&pGraph)";

// Filled by position, so the order must match the fields of GraphWaitTexts. The 500 in the text
// sets no timeout.
const GraphWaitTexts kAssemblyWait = {
    "FAILED in pEvent->WaitForCompletion(500, &EventCode)",
    "FAILED in pEvent->WaitForCompletion(INFINITE, &EventCode)",
    "FAILED in pSeeking->GetCurrentPosition(&rtNow)",
    "FAILED in pControl->Stop()",
};

// Builds the file path into the engine's graph: the builder first, then the
// graph, the multiplexer for outAvi (the AVI's, or the one its extension
// names), and each group's pin rendered into it.
HRESULT ConnectToFile(IRenderEngine* pRenderEngine, IAMTimeline* pTL, LPCSTR outAvi,
                      InterfaceHolder<ICaptureGraphBuilder2>& pBuilder, InterfaceHolder<IGraphBuilder>& pGraph,
                      InterfaceHolder<IBaseFilter>& pMux) {
  // RequireInterface also catches a call that reports success but leaves the holder empty; the
  // code given last is then returned.
  RETURN_IF_FAILED_TEXT(
      "FAILED in CoCreateInstance(CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC, IID_ICaptureGraphBuilder2, (void "
      "**)&pBuilder)",
      RequireInterface(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC, IID_ICaptureGraphBuilder2,
                                        pBuilder.put_void()),
                       pBuilder, E_NOINTERFACE));
  RETURN_IF_FAILED_TEXT(kGetFilterGraphText,
                        RequireInterface(pRenderEngine->GetFilterGraph(pGraph.put()), pGraph, E_POINTER));
  // Has to come before SetOutputFileName, so that the multiplexer is added to the graph that holds
  // the group pins.
  RETURN_IF_FAILED_TEXT("FAILED in pBuilder->SetFiltergraph(pGraph)", pBuilder->SetFiltergraph(pGraph.get()));
  const BstrHolder aviName(T2BSTR(outAvi));
  // A name that asks for no container is written as an AVI, as it always was.
  const OutputContainer* container = OutputContainerOf(outAvi);
  // The result is used unchecked below, so the container table must keep its entry for .avi.
  if (container == nullptr) container = OutputContainerOf(".avi");
  RETURN_IF_FAILED_TEXT(
      container->setOutputText,
      RequireInterface(pBuilder->SetOutputFileName(container->type, aviName.get(), pMux.put(), nullptr), pMux,
                       E_POINTER));
  LONG NumGroups = 0;
  RETURN_IF_FAILED_TEXT("FAILED in pTL->GetGroupCount(&NumGroups)", pTL->GetGroupCount(&NumGroups));
  for (LONG i = 0; i < NumGroups; ++i) {
    // Declared inside the loop, so each pin is released before the next group is asked for its
    // own.
    InterfaceHolder<IPin> pPin;
    // Only S_OK comes with a pin; any other answer skips the group.
    if (pRenderEngine->GetGroupOutputPin(i, pPin.put()) != S_OK || !pPin) continue;
    RETURN_IF_FAILED_TEXT("FAILED in pBuilder->RenderStream(NULL, NULL, pPin, NULL, pMux)",
                          pBuilder->RenderStream(nullptr, nullptr, pPin.get(), nullptr, pMux.get()));
  }
  return S_OK;
}

// What an interrupted run kept: the frames that the graph had delivered
// when it stopped, as its position says (where they end).
HRESULT ReportInterruption(IMediaSeeking* pSeeking, LPCSTR outAvi, double dFrameRate) {
  if (outAvi == nullptr) {
    std::printf("Interrupted: the preview ended.\r\n");
    return S_OK;
  }
  REFERENCE_TIME rtNow = 0;
  if (pSeeking != nullptr) {
    RETURN_IF_FAILED_TEXT("FAILED in pSeeking->GetCurrentPosition(&rtNow)", pSeeking->GetCurrentPosition(&rtNow));
  }
  // Rounded because a frame's end may have been cut to whole units: 333333 at 30 frames per second
  // gives 0.999999, which must count as 1.
  const long long frames = std::llround(static_cast<double>(rtNow) * dFrameRate / 10000000.0);
  if (frames <= 0) {
    std::printf("Interrupted: %s not written.\r\n", outAvi);
  } else {
    std::printf("Interrupted: %s kept with %lld %s.\r\n", outAvi, frames, frames == 1 ? "frame" : "frames");
  }
  return S_OK;
}

}  // namespace

HRESULT RenderTimeline(InterfaceHolder<IAMTimeline>& pTL, LPCSTR outAvi, double dFrameRate) {
  // On an early return the holders are released in reverse order, the graph's interfaces first and
  // the engine last.
  InterfaceHolder<IRenderEngine> pRenderEngine;
  InterfaceHolder<ICaptureGraphBuilder2> pBuilder;
  InterfaceHolder<IGraphBuilder> pGraph;
  InterfaceHolder<IBaseFilter> pMux;
  InterfaceHolder<IMediaControl> pControl;
  InterfaceHolder<IMediaEvent> pEvent;
  InterfaceHolder<IMediaSeeking> pSeeking;

  RETURN_IF_FAILED_TEXT(
      "FAILED in CoCreateInstance(CLSID_RenderEngine, NULL, CLSCTX_INPROC_SERVER, IID_IRenderEngine, (void "
      "**)&pRenderEngine)",
      RequireInterface(CoCreateInstance(CLSID_RenderEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IRenderEngine,
                                        pRenderEngine.put_void()),
                       pRenderEngine, E_NOINTERFACE));
  RETURN_IF_FAILED_TEXT("FAILED in pRenderEngine->SetTimelineObject(pTL)", pRenderEngine->SetTimelineObject(pTL.get()));
  // The group output pins used below exist only once the front end is connected.
  RETURN_IF_FAILED_TEXT("FAILED in pRenderEngine->ConnectFrontEnd()", pRenderEngine->ConnectFrontEnd());
  if (outAvi != nullptr) {
    RETURN_IF_FAILED_REPORTED(ConnectToFile(pRenderEngine.get(), pTL.get(), outAvi, pBuilder, pGraph, pMux));
  } else {
    RETURN_IF_FAILED_TEXT("FAILED in pRenderEngine->RenderOutputPins( )", pRenderEngine->RenderOutputPins());
    RETURN_IF_FAILED_TEXT(kGetFilterGraphText,
                          RequireInterface(pRenderEngine->GetFilterGraph(pGraph.put()), pGraph, E_POINTER));
  }

  RETURN_IF_FAILED_TEXT(
      "FAILED in pGraph->QueryInterface(IID_IMediaControl, (void **)&pControl)",
      RequireInterface(pGraph->QueryInterface(IID_IMediaControl, pControl.put_void()), pControl, E_NOINTERFACE));
  RETURN_IF_FAILED_TEXT(
      "FAILED in pGraph->QueryInterface(IID_IMediaEvent, (void **)&pEvent)",
      RequireInterface(pGraph->QueryInterface(IID_IMediaEvent, pEvent.put_void()), pEvent, E_NOINTERFACE));
  RETURN_IF_FAILED_TEXT("FAILED in pControl->Run()", pControl->Run());
  // Without seeking the wait goes on without progress.
  pGraph.QueryTo(&pSeeking);
  // Stays 0 without seeking, which the wait takes as having no progress to print.
  REFERENCE_TIME rtTotal = 0;
  if (pSeeking) RETURN_IF_FAILED_TEXT("FAILED in pSeeking->GetDuration(&rtTotal)", pSeeking->GetDuration(&rtTotal));
  RETURN_IF_FAILED_REPORTED(WaitForGraph(pControl.get(), pEvent.get(), pSeeking.get(), 0, rtTotal, kAssemblyWait));
  // WaitForGraph succeeds for an interrupted run too, so the flag is what tells the two endings
  // apart.
  const bool interrupted = Interrupted();
  if (interrupted) RETURN_IF_FAILED_REPORTED(ReportInterruption(pSeeking.get(), outAvi, dFrameRate));

  // The graph's users go first. ScrapIt and ClearAllGroups need the engine and the timeline still
  // held, so those two are released after them.
  pEvent.reset();
  pControl.reset();
  pGraph.reset();
  pMux.reset();
  pBuilder.reset();
  pRenderEngine->ScrapIt();
  pTL->ClearAllGroups();
  pRenderEngine.reset();
  pTL.reset();
  // Must follow the release of the timeline, which has to end while this COM level is open.
  CoUninitialize();
  return interrupted ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : S_OK;
}
