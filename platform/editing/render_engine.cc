#include "platform/editing/render_engine.h"

#include <memory>

#include "platform/editing/group_output_pin.h"
#include "platform/editing/timeline.h"
#include "platform/editing/timeline_stream.h"
#include "platform/graph/filter_graph.h"

namespace host {

RenderEngine::~RenderEngine() {
  ScrapIt();
  if (timeline_ != nullptr) timeline_->Release();
}

HRESULT RenderEngine::SetTimelineObject(IAMTimeline* pTimeline) {
  if (pTimeline == nullptr) return E_POINTER;
  Timeline* timeline = Timeline::From(pTimeline);
  if (timeline == nullptr) return E_INVALIDARG;
  ScrapIt();
  timeline->AddRef();
  if (timeline_ != nullptr) timeline_->Release();
  timeline_ = timeline;
  return S_OK;
}

HRESULT RenderEngine::ConnectFrontEnd() {
  if (timeline_ == nullptr) return VFW_E_WRONG_STATE;
  ScrapIt();
  std::vector<TimelineStream::Group> groups;
  std::vector<GroupOutputPin*> pins;
  for (const GroupModel& model : timeline_->Groups()) {
    GroupPlan plan;
    const HRESULT hr = PlanGroup(model, &plan);
    if (FAILED(hr)) {
      for (GroupOutputPin* pin : pins) pin->Release();
      return hr;
    }
    auto output = std::make_shared<GroupOutput>(plan.format, plan.fps);
    pins.push_back(GroupOutputPin::Create(output));
    groups.push_back({std::move(plan), std::move(output)});
  }
  graph_ = FilterGraph::Create();
  graph_->SetStream(std::make_shared<TimelineStream>(std::move(groups)));
  pins_ = std::move(pins);
  return S_OK;
}

HRESULT RenderEngine::GetFilterGraph(IGraphBuilder** ppFG) {
  if (ppFG == nullptr) return E_POINTER;
  *ppFG = nullptr;
  if (graph_ == nullptr) return VFW_E_WRONG_STATE;
  return graph_->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(ppFG));
}

HRESULT RenderEngine::GetGroupOutputPin(LONG Group, IPin** ppRenderPin) {
  if (ppRenderPin == nullptr) return E_POINTER;
  *ppRenderPin = nullptr;
  if (graph_ == nullptr) return VFW_E_WRONG_STATE;
  if (Group < 0 || static_cast<size_t>(Group) >= pins_.size()) return E_INVALIDARG;
  pins_[static_cast<size_t>(Group)]->AddRef();
  *ppRenderPin = pins_[static_cast<size_t>(Group)];
  return S_OK;
}

HRESULT RenderEngine::RenderOutputPins() {
  if (graph_ == nullptr) return VFW_E_WRONG_STATE;
  for (GroupOutputPin* pin : pins_) {
    if (pin->Output().IsConnected()) continue;
    std::shared_ptr<Renderer> screen;
    HRESULT hr = openScreen_(&screen);
    if (SUCCEEDED(hr)) hr = pin->Output().Connect(std::move(screen));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT RenderEngine::ScrapIt() {
  if (graph_ != nullptr) {
    graph_->Shutdown();
    graph_->Release();
    graph_ = nullptr;
  }
  for (GroupOutputPin* pin : pins_) pin->Release();
  pins_.clear();
  return S_OK;
}

}  // namespace host
