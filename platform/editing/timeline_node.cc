/*
 * Implements one node class that serves as group, track or source according to a kind fixed at
 * construction. Setters check a value before storing it, so a refused call leaves the node as it
 * was. Groups hold tracks and tracks hold sources in the same child list, and a node can enter
 * such a list only while it is unplaced. Reading the group walks that tree and returns plain
 * values.
 */
#include "platform/editing/timeline_node.h"

#include <cmath>

#include "host/text.h"

namespace platform {
namespace {

// Answers only inside this host's layer: the node object behind an interface.
const IID IID_IHostTimelineNode = {0x6b61d202, 0x0a1b, 0x4c2e, {0x9a, 0x10, 0x4b, 0x61, 0x64, 0x72, 0x6f, 0x02}};

bool UsableRate(double fps) { return std::isfinite(fps) && fps > 0; }

}  // namespace

TimelineNode* TimelineNode::From(IUnknown* unknown) {
  return host::HostObjectBehind<TimelineNode>(unknown, IID_IHostTimelineNode);
}

// The class inherits the interfaces of every kind, so ListedInterface alone would not tell kinds
// apart; the ones belonging to other kinds are filtered out first.
void* TimelineNode::FindInterface(REFIID riid) {
  if (riid == IID_IHostTimelineNode) return this;
  const bool group = kind_ == TIMELINE_MAJOR_TYPE_GROUP;
  const bool otherKinds = (!group && (riid == IID_IAMTimelineGroup || riid == IID_IAMTimelineComp)) ||
                          (kind_ != TIMELINE_MAJOR_TYPE_TRACK && riid == IID_IAMTimelineTrack) ||
                          (kind_ != TIMELINE_MAJOR_TYPE_SOURCE && riid == IID_IAMTimelineSrc);
  return otherKinds ? nullptr : ListedInterface(riid);
}

bool TimelineNode::Place() {
  if (placed_) return false;
  placed_ = true;
  return true;
}

HRESULT TimelineNode::SetStartStop(REFERENCE_TIME Start, REFERENCE_TIME Stop) {
  if (Start < 0 || Stop < Start) return E_INVALIDARG;
  start_ = Start;
  stop_ = Stop;
  return S_OK;
}

HRESULT TimelineNode::SetMediaType(AM_MEDIA_TYPE* pmt) {
  if (pmt == nullptr) return E_POINTER;
  // Parsed into a local, so a refused type leaves the earlier format and hasMediaType_ untouched.
  DibFormat format;
  const HRESULT hr = DibFromMediaType(*pmt, &format);
  if (FAILED(hr)) return hr;
  format_ = format;
  hasMediaType_ = true;
  return S_OK;
}

HRESULT TimelineNode::SetOutputFPS(double FPS) {
  if (!UsableRate(FPS)) return E_INVALIDARG;
  outputFps_ = FPS;
  return S_OK;
}

HRESULT TimelineNode::VTrackInsBefore(IAMTimelineObj* pVirtualTrack, LONG Priority) {
  TimelineNode* track = From(pVirtualTrack);
  if (track == nullptr || track->kind_ != TIMELINE_MAJOR_TYPE_TRACK) return E_INVALIDARG;
  // -1 puts the track after all others.
  const LONG count = static_cast<LONG>(children_.size());
  // Must come before Place(), which marks the track: a bad priority then leaves it free for
  // another try. With two tracks present, 0 to 2 and -1 are accepted, 2 and -1 both append, and 3
  // is refused.
  if (Priority < -1 || Priority > count) return E_INVALIDARG;
  if (!track->Place()) return E_INVALIDARG;
  children_.insert(children_.begin() + (Priority == -1 ? count : Priority), InterfaceHolder<TimelineNode>(track));
  return S_OK;
}

HRESULT TimelineNode::SrcAdd(IAMTimelineObj* pSource) {
  TimelineNode* source = From(pSource);
  // Place() stands last so that short-circuiting never marks a node of the wrong kind.
  if (source == nullptr || source->kind_ != TIMELINE_MAJOR_TYPE_SOURCE || !source->Place()) return E_INVALIDARG;
  children_.emplace_back(source);
  return S_OK;
}

HRESULT TimelineNode::SetMediaName(BSTR newVal) {
  if (newVal == nullptr) return E_POINTER;
  std::string path;
  if (!host::WideToPath(newVal, &path)) return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
  if (path.empty()) return E_INVALIDARG;
  mediaName_ = std::move(path);
  return S_OK;
}

HRESULT TimelineNode::SetDefaultFPS(double FPS) {
  if (!UsableRate(FPS)) return E_INVALIDARG;
  defaultFps_ = FPS;
  return S_OK;
}

HRESULT TimelineNode::SetStretchMode(int nStretchMode) {
  switch (nStretchMode) {
    case RESIZEF_STRETCH: fitting_ = Fitting::kStretch; return S_OK;
    case RESIZEF_PRESERVEASPECTRATIO: fitting_ = Fitting::kPreserveAspect; return S_OK;
    case RESIZEF_CROP:
    case RESIZEF_PRESERVEASPECTRATIO_NOLETTERBOX: return E_NOTIMPL;
    default: return E_INVALIDARG;
  }
}

SourceModel TimelineNode::Source() const { return SourceModel{start_, stop_, mediaName_, defaultFps_, fitting_}; }

GroupModel TimelineNode::Group() const {
  GroupModel group{hasMediaType_, format_, outputFps_, {}};
  // Child order carries over: tracks by priority, sources in the order they were added, not by
  // start time.
  for (const InterfaceHolder<TimelineNode>& track : children_) {
    TrackModel& model = group.tracks.emplace_back();
    for (const InterfaceHolder<TimelineNode>& source : track->children_) model.sources.push_back(source->Source());
  }
  return group;
}

}  // namespace platform
