// What a group's output shows and when: frame k at k / rate while it lies
// before the group's end; at time t a source shows the image at index
// floor((t - its start) x its rate) of its sequence.
#pragma once

#include <string>
#include <vector>

#include "platform/editing/timeline_model.h"

namespace platform {

struct SourcePlan {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  double fps = 0;
  std::vector<std::string> images;
  Fitting fitting = Fitting::kStretch;

  // The index of the image shown at `time` (100 ns units, unrounded).
  double IndexAt(double time) const;
};

struct GroupPlan {
  DibFormat format;
  double fps = 0;
  REFERENCE_TIME end = 0;
  // In priority order, as the model has them.
  std::vector<std::vector<SourcePlan>> tracks;

  // Frame k's time in 100 ns units, unrounded.
  double FrameTime(int64_t k) const { return static_cast<double>(k) * 10000000.0 / fps; }
  bool HasFrame(int64_t k) const { return FrameTime(k) < static_cast<double>(end); }
  // The image that frame k shows, and how its source fits it into the
  // picture; null where no source covers its time.
  const std::string* ImageAt(int64_t k, Fitting* fitting) const;
};

// Resolves every source's numbered sequence to the images its frames show,
// from the first image on, one for each of its frames at its own rate. A
// group without a media type is refused with VFW_E_TYPE_NOT_ACCEPTED, a
// source without a name with E_INVALIDARG, a sequence that can't be read
// with the host's error, and one that runs out before the source ends with
// HRESULT_FROM_WIN32(ERROR_NO_MORE_FILES), its reason naming the first
// image and both counts.
HRESULT PlanGroup(const GroupModel& model, GroupPlan* plan);

}  // namespace platform
