// The work of the render engine's graph: each connected group's frames,
// read from its sources' images, delivered to the group's sink in time
// order, as fast as the sinks take them. Stopped, it ends each output with
// the frames delivered so far (one that has none is dropped); the graph's
// position is where those frames end.
#pragma once

#include <memory>
#include <vector>

#include "platform/editing/group_output_pin.h"
#include "platform/editing/group_plan.h"
#include "platform/graph/filter_graph.h"

namespace platform {

class TimelineStream final : public GraphStream {
 public:
  struct Group {
    GroupPlan plan;
    std::shared_ptr<GroupOutput> output;
  };
  explicit TimelineStream(std::vector<Group> groups) : groups_(std::move(groups)) {}

  // Where the last group ends.
  REFERENCE_TIME Duration() override;
  HRESULT Stream(GraphRun& run) override;

 private:
  const std::vector<Group> groups_;
};

}  // namespace platform
