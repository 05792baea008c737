/*
 * Turns a timeline into a filter graph with one output pin per group, and takes it apart again.
 * SetTimelineObject must come before ConnectFrontEnd, and the calls that hand out or render the
 * graph and pins work only after that; a set graph_ is the sign. Each GroupOutput is shared by its
 * pin and the stream, which ties a renderer connected at the pin to that group's frames. ScrapIt
 * drops all of this but keeps the timeline.
 */
#include "platform/editing/render_engine.h"

#include <memory>

#include "platform/editing/group_output_pin.h"
#include "platform/editing/timeline.h"
#include "platform/editing/timeline_stream.h"
#include "platform/graph/filter_graph.h"

namespace platform {

RenderEngine::RenderEngine(ScreenOpener openScreen) : openScreen_(std::move(openScreen)) {}

RenderEngine::~RenderEngine() { ScrapIt(); }

HRESULT RenderEngine::SetTimelineObject(IAMTimeline* pTimeline) {
  if (pTimeline == nullptr) return E_POINTER;
  Timeline* timeline = Timeline::From(pTimeline);
  if (timeline == nullptr) return E_INVALIDARG;
  // Comes after the checks, so a refused timeline leaves the present graph as it was.
  ScrapIt();
  timeline_ = InterfaceHolder<Timeline>(timeline);
  return S_OK;
}

HRESULT RenderEngine::ConnectFrontEnd() {
  if (!timeline_) return VFW_E_WRONG_STATE;
  ScrapIt();
  // Everything is gathered in locals and moved into the members at the end: a failure on the way
  // releases the pins and leases again and leaves the engine without a graph.
  std::vector<TimelineStream::Group> groups;
  std::vector<InterfaceHolder<GroupOutputPin>> pins;
  std::vector<std::unique_ptr<host::ReadingLease>> reading;
  for (const GroupModel& model : timeline_->Groups()) {
    GroupPlan plan;
    const HRESULT hr = PlanGroup(model, &plan);
    if (FAILED(hr)) return hr;
    for (const std::vector<SourcePlan>& track : plan.tracks) {
      for (const SourcePlan& source : track) {
        for (const std::string& image : source.images) reading.push_back(std::make_unique<host::ReadingLease>(image));
      }
    }
    auto output = std::make_shared<GroupOutput>(plan.format, plan.fps);
    pins.emplace_back().Attach(GroupOutputPin::Create(output));
    groups.push_back({std::move(plan), std::move(output)});
  }
  InterfaceHolder<FilterGraph> graph;
  graph.Attach(FilterGraph::Create());
  const HRESULT hr = graph->SetStream(std::make_shared<TimelineStream>(std::move(groups)));
  if (FAILED(hr)) return hr;
  graph_ = std::move(graph);
  pins_ = std::move(pins);
  reading_ = std::move(reading);
  return S_OK;
}

HRESULT RenderEngine::GetFilterGraph(IGraphBuilder** ppFG) {
  if (ppFG == nullptr) return E_POINTER;
  *ppFG = nullptr;
  if (!graph_) return VFW_E_WRONG_STATE;
  return graph_.QueryTo(ppFG);
}

HRESULT RenderEngine::GetGroupOutputPin(LONG Group, IPin** ppRenderPin) {
  if (ppRenderPin == nullptr) return E_POINTER;
  *ppRenderPin = nullptr;
  if (!graph_) return VFW_E_WRONG_STATE;
  if (Group < 0 || static_cast<size_t>(Group) >= pins_.size()) return E_INVALIDARG;
  return pins_[static_cast<size_t>(Group)].CopyTo(ppRenderPin);
}

HRESULT RenderEngine::RenderOutputPins() {
  if (!graph_) return VFW_E_WRONG_STATE;
  for (const InterfaceHolder<GroupOutputPin>& pin : pins_) {
    // Skipping connected pins lets the call be repeated after a failure, or after one pin was
    // rendered into a file.
    if (pin->Output().IsConnected()) continue;
    std::shared_ptr<Renderer> screen;
    HRESULT hr = openScreen_(&screen);
    if (SUCCEEDED(hr)) hr = pin->Output().Connect(std::move(screen));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT RenderEngine::ScrapIt() {
  // The graph's thread must have ended before the images it reads lose their leases.
  if (graph_) graph_->Shutdown();
  graph_.reset();
  pins_.clear();
  reading_.clear();
  return S_OK;
}

}  // namespace platform
