// The editing timeline (CLSID_AMTimeline): it makes the nodes and holds the
// groups. The render engine reads its groups through Groups().
#pragma once

#include <vector>

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "media/editing_services.h"
#include "platform/editing/timeline_model.h"
#include "platform/editing/timeline_node.h"

namespace platform {

class Timeline final : public host::ComObject<Timeline, IAMTimeline> {
 public:
  static Timeline* Create() { return new Timeline(); }
  // The timeline behind an interface, without a reference; null for anything
  // that is not this host's timeline.
  static Timeline* From(IUnknown* unknown);

  std::vector<GroupModel> Groups() const;

  HRESULT CreateEmptyNode(IAMTimelineObj** ppObj, TIMELINE_MAJOR_TYPE Type) override;
  HRESULT AddGroup(IAMTimelineObj* pGroup) override;
  HRESULT GetGroupCount(LONG* pCount) override;
  HRESULT ClearAllGroups() override;

 private:
  friend ComObject;
  Timeline() = default;
  ~Timeline() override;

  void* FindInterface(REFIID riid);

  std::vector<InterfaceHolder<TimelineNode>> groups_;
};

}  // namespace platform
