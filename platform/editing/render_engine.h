// The render engine (CLSID_RenderEngine): from a timeline it builds a filter
// graph whose stream produces each group's frames at the group's rate, one
// output pin per group, to be rendered into a file or onto the screen.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "host/posix/reading_lease.h"
#include "media/editing_services.h"
#include "platform/graph/renderer.h"

namespace platform {

class FilterGraph;
class GroupOutputPin;
class Timeline;

class RenderEngine final : public host::ComObject<RenderEngine, IRenderEngine> {
 public:
  // `openScreen` makes the renderers of RenderOutputPins.
  static RenderEngine* Create(ScreenOpener openScreen) { return new RenderEngine(std::move(openScreen)); }

  HRESULT SetTimelineObject(IAMTimeline* pTimeline) override;
  HRESULT GetFilterGraph(IGraphBuilder** ppFG) override;
  HRESULT GetGroupOutputPin(LONG Group, IPin** ppRenderPin) override;
  // Stops the graph, waits for its thread and lets go of graph and pins.
  HRESULT ScrapIt() override;
  // Connects every group's pin that is not connected yet to a renderer on
  // screen; fails when there is no display to show it on.
  HRESULT RenderOutputPins() override;
  // Reads the timeline and builds the graph: each group's sources resolved
  // to their numbered sequences (see PlanGroup), one output pin per group.
  HRESULT ConnectFrontEnd() override;

 private:
  friend ComObject;
  explicit RenderEngine(ScreenOpener openScreen);
  ~RenderEngine() override;

  const ScreenOpener openScreen_;
  InterfaceHolder<Timeline> timeline_;
  InterfaceHolder<FilterGraph> graph_;
  std::vector<InterfaceHolder<GroupOutputPin>> pins_;
  // The sources' images, held for reading from ConnectFrontEnd to ScrapIt:
  // no output file can be written over one of them.
  std::vector<std::unique_ptr<host::ReadingLease>> reading_;
};

}  // namespace platform
