/*
 * Makes timeline nodes and keeps the groups given to it, each through a holder. A caller gets
 * nodes from CreateEmptyNode, fills them in and adds the groups; Groups then turns the node trees
 * into plain values, so later changes to the nodes don't reach a copy already taken.
 */
#include "platform/editing/timeline.h"

namespace platform {
namespace {

// Answers only inside this host's layer: the timeline object behind an interface.
const IID IID_IHostTimeline = {0x6b61d203, 0x0a1b, 0x4c2e, {0x9a, 0x10, 0x4b, 0x61, 0x64, 0x72, 0x6f, 0x03}};

}  // namespace

Timeline* Timeline::From(IUnknown* unknown) { return host::HostObjectBehind<Timeline>(unknown, IID_IHostTimeline); }

Timeline::~Timeline() = default;

void* Timeline::FindInterface(REFIID riid) { return riid == IID_IHostTimeline ? this : ListedInterface(riid); }

std::vector<GroupModel> Timeline::Groups() const {
  std::vector<GroupModel> groups;
  for (const InterfaceHolder<TimelineNode>& group : groups_) groups.push_back(group->Group());
  return groups;
}

HRESULT Timeline::CreateEmptyNode(IAMTimelineObj** ppObj, TIMELINE_MAJOR_TYPE Type) {
  if (ppObj == nullptr) return E_POINTER;
  *ppObj = nullptr;
  switch (Type) {
    case TIMELINE_MAJOR_TYPE_GROUP:
    case TIMELINE_MAJOR_TYPE_TRACK:
    case TIMELINE_MAJOR_TYPE_SOURCE: break;
    default: return E_INVALIDARG;
  }
  *ppObj = TimelineNode::Create(Type);
  return S_OK;
}

HRESULT Timeline::AddGroup(IAMTimelineObj* pGroup) {
  TimelineNode* group = TimelineNode::From(pGroup);
  // Place comes last because it marks the node: an object refused for its kind stays unmarked, and
  // a group that already has a place is refused.
  if (group == nullptr || group->Kind() != TIMELINE_MAJOR_TYPE_GROUP || !group->Place()) return E_INVALIDARG;
  groups_.emplace_back(group);
  return S_OK;
}

HRESULT Timeline::GetGroupCount(LONG* pCount) {
  if (pCount == nullptr) return E_POINTER;
  *pCount = static_cast<LONG>(groups_.size());
  return S_OK;
}

HRESULT Timeline::ClearAllGroups() {
  // The groups stay marked as placed, so AddGroup refuses one that was cleared.
  groups_.clear();
  return S_OK;
}

}  // namespace platform
