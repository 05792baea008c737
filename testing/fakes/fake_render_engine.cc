/*
 * Fakes a render engine for tests. Its engine methods pass their names to Call, and a failure from
 * there goes back to the caller before state or output changes. The filter graph is kept and
 * shared between requests, while a group's pin is made afresh for each successful request.
 */
#include "testing/fakes/fake_render_engine.h"

#include <string>

#include "host/interface_holder.h"
#include "media/identifiers.h"
#include "testing/fakes/fake_filter_graph.h"
#include "testing/fakes/fake_platform.h"

namespace fake {
namespace {

class FakePin final : public FakeCom<FakePin, IPin> {
 public:
  explicit FakePin(Platform& platform) : FakeCom(platform, "Pin") {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IPin) return Answer(static_cast<IPin*>(this), ppv);
    return NoInterface(ppv);
  }
};

class FakeRenderEngine final : public FakeCom<FakeRenderEngine, IRenderEngine> {
 public:
  explicit FakeRenderEngine(Platform& platform) : FakeCom(platform, "RenderEngine") {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IRenderEngine) return Answer(static_cast<IRenderEngine*>(this), ppv);
    return NoInterface(ppv);
  }

  HRESULT SetTimelineObject(IAMTimeline* pTimeline) override {
    const HRESULT hr = Call("SetTimelineObject");
    if (FAILED(hr)) return hr;
    timeline_ = InterfaceHolder<IAMTimeline>(pTimeline);
    return S_OK;
  }

  HRESULT GetFilterGraph(IGraphBuilder** ppFG) override {
    const HRESULT hr = Call("GetFilterGraph");
    // When GivesNothing holds, the caller gets Call's result while *ppFG stays unwritten.
    if (FAILED(hr) || GivesNothing("GetFilterGraph")) return hr;
    if (!graph_) graph_.Attach(new FakeFilterGraph(platform_));
    // This reference is the caller's to release; the engine's own stays in graph_, so later
    // requests return the same graph.
    graph_->AddRef();
    *ppFG = graph_.get();
    return S_OK;
  }

  HRESULT GetGroupOutputPin(LONG Group, IPin** ppRenderPin) override {
    const HRESULT hr = Call("GetGroupOutputPin", std::to_string(Group));
    // Stricter than FAILED: a success code such as S_FALSE also ends here, without a pin.
    if (hr != S_OK) return hr;
    if (platform_.groupPinResult == S_OK) *ppRenderPin = new FakePin(platform_);
    return platform_.groupPinResult;
  }

  HRESULT ScrapIt() override { return Call("ScrapIt"); }
  HRESULT RenderOutputPins() override { return Call("RenderOutputPins"); }
  HRESULT ConnectFrontEnd() override { return Call("ConnectFrontEnd"); }

 private:
  InterfaceHolder<IAMTimeline> timeline_;
  InterfaceHolder<FakeFilterGraph> graph_;
};

}  // namespace

IRenderEngine* NewRenderEngine(Platform& platform) { return new FakeRenderEngine(platform); }

// A null pointer gives false, as does any object of another class, even one that implements IPin.
bool IsGroupPin(IUnknown* unknown) { return dynamic_cast<FakePin*>(unknown) != nullptr; }

}  // namespace fake
