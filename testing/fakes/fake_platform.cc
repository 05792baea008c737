/*
 * Swaps the fakes into the class registry for the life of a Platform and puts the former factories
 * back at its end. Creating one of these classes then lands in a Factory closure, which consults
 * the call script before it makes a fake. The COM level opened here is the test's own; fakes use
 * ComDepth to tell it from the job's.
 */
#include "testing/fakes/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/interruption.h"
#include "testing/fakes/fake_capture_graph_builder.h"
#include "testing/fakes/fake_media_det.h"
#include "testing/fakes/fake_render_engine.h"
#include "testing/fakes/fake_timeline.h"

namespace fake {
namespace {

// A class whose creation is logged and can be scripted like any call.
template <class Interface>
host::ClassFactory Factory(Platform& platform, const char* name, const IID& iid, Interface* (*make)(Platform&)) {
  // Holds references to the Platform and to `iid`, so it must be out of the registry before the
  // Platform is gone.
  return [&platform, name, &iid, make](REFIID riid, void** ppv) -> HRESULT {
    const std::string call = std::string("CoCreateInstance(") + name + ")";
    const HRESULT hr = platform.calls.Record(call);
    if (FAILED(hr) || platform.calls.GivesNothing(call)) return hr;
    // Checked before `make`, so that a refused request creates no fake that nobody would release.
    if (riid != iid) return E_NOINTERFACE;
    *ppv = make(platform);
    return S_OK;
  };
}

}  // namespace

int ComDepth() {
  // With two levels open, the first trial makes 3 and drops to 1, the second makes 2 and drops to
  // 0, and the third gets S_OK. That one is closed and two are reopened. In between, COM is fully
  // closed on this thread.
  int depth = 0;
  // CoInitialize answers S_OK only where no level was open.
  while (CoInitialize(nullptr) != S_OK) {
    CoUninitialize();
    CoUninitialize();
    ++depth;
  }
  CoUninitialize();
  for (int level = 0; level < depth; ++level) CoInitialize(nullptr);
  return depth;
}

Platform::Platform() {
  // The fakes tell the job's own COM level from the test's by the depth.
  if (ComDepth() != 0) ADD_FAILURE() << "one fake::Platform at a time, with COM not yet initialised";
  CoInitialize(nullptr);
  previousMediaDet_ = host::RegisterClass(CLSID_MediaDet, Factory(*this, "MediaDet", IID_IMediaDet, NewMediaDet));
  previousTimeline_ = host::RegisterClass(CLSID_AMTimeline, Factory(*this, "AMTimeline", IID_IAMTimeline, NewTimeline));
  previousRenderEngine_ =
      host::RegisterClass(CLSID_RenderEngine, Factory(*this, "RenderEngine", IID_IRenderEngine, NewRenderEngine));
  previousBuilder_ =
      host::RegisterClass(CLSID_CaptureGraphBuilder2,
                          Factory(*this, "CaptureGraphBuilder2", IID_ICaptureGraphBuilder2, NewCaptureGraphBuilder));
}

std::vector<std::string> Platform::JobCalls() const {
  std::vector<std::string> made;
  for (const std::string& call : calls.Calls()) {
    // Position 0 makes rfind a test of the start: entries of "~Graph" and "Sample.GetPointer" go,
    // "Graph.Run" stays.
    if (call[0] != '~' && call.rfind("Sample.", 0) != 0) made.push_back(call);
  }
  return made;
}

Platform::~Platform() {
  host::RegisterClass(CLSID_MediaDet, std::move(previousMediaDet_));
  host::RegisterClass(CLSID_AMTimeline, std::move(previousTimeline_));
  host::RegisterClass(CLSID_RenderEngine, std::move(previousRenderEngine_));
  host::RegisterClass(CLSID_CaptureGraphBuilder2, std::move(previousBuilder_));
  for (int level = ComDepth(); level > 0; --level) CoUninitialize();
  ForgetInterruption();
}

}  // namespace fake
