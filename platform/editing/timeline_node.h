// A node of the editing timeline: a group, a track or a source, each
// answering IAMTimelineObj and its own kind's interfaces (group:
// IAMTimelineGroup and IAMTimelineComp; track: IAMTimelineTrack; source:
// IAMTimelineSrc). Values that cannot work are refused at the call with
// E_INVALIDARG.
#pragma once

#include <vector>

#include "host/com_object.h"
#include "host/interface_holder.h"
#include "media/editing_services.h"
#include "platform/editing/timeline_model.h"

namespace platform {

class TimelineNode final : public host::ComObject<TimelineNode, IAMTimelineObj, IAMTimelineGroup, IAMTimelineComp,
                                                  IAMTimelineTrack, IAMTimelineSrc> {
 public:
  // A new node with one reference.
  static TimelineNode* Create(TIMELINE_MAJOR_TYPE kind) { return new TimelineNode(kind); }
  // The node behind one of its interfaces, without a reference; null for
  // anything that is not this host's timeline node.
  static TimelineNode* From(IUnknown* unknown);

  TIMELINE_MAJOR_TYPE Kind() const { return kind_; }
  // Marks the node as placed in its parent; false when it already was.
  bool Place();
  GroupModel Group() const;

  // IAMTimelineObj
  HRESULT SetStartStop(REFERENCE_TIME Start, REFERENCE_TIME Stop) override;
  // IAMTimelineGroup
  HRESULT SetMediaType(AM_MEDIA_TYPE* pmt) override;
  HRESULT SetOutputFPS(double FPS) override;
  // IAMTimelineComp
  HRESULT VTrackInsBefore(IAMTimelineObj* pVirtualTrack, LONG Priority) override;
  // IAMTimelineTrack
  HRESULT SrcAdd(IAMTimelineObj* pSource) override;
  // IAMTimelineSrc
  HRESULT SetMediaName(BSTR newVal) override;
  HRESULT SetDefaultFPS(double FPS) override;
  // RESIZEF_STRETCH and RESIZEF_PRESERVEASPECTRATIO; the modes that crop
  // are E_NOTIMPL.
  HRESULT SetStretchMode(int nStretchMode) override;

 private:
  friend ComObject;
  explicit TimelineNode(TIMELINE_MAJOR_TYPE kind) : kind_(kind) {}
  ~TimelineNode() override = default;

  // Every node answers IAMTimelineObj; each kind its own kind's interfaces.
  void* FindInterface(REFIID riid);

  SourceModel Source() const;

  const TIMELINE_MAJOR_TYPE kind_;
  bool placed_ = false;
  REFERENCE_TIME start_ = 0;
  REFERENCE_TIME stop_ = 0;
  // Group
  bool hasMediaType_ = false;
  DibFormat format_;
  double outputFps_ = 15;
  // Group: its tracks; track: its sources.
  std::vector<InterfaceHolder<TimelineNode>> children_;
  // Source
  std::string mediaName_;
  double defaultFps_ = 0;
  Fitting fitting_ = Fitting::kStretch;
};

}  // namespace platform
