/*
 * Turns a timeline group into a plan of image paths and answers which path each frame shows.
 * PlanGroup fills the plan source by source, and ImagesShown counts the images needed with the
 * same FrameTime and IndexAt arithmetic that ImageAt uses later. The two have to change together,
 * or a plan would hold too few images or unused ones.
 */
#include "platform/editing/group_plan.h"

#include <algorithm>
#include <cmath>

#include "host/error_info.h"
#include "platform/editing/sequence_by_number.h"

namespace platform {
namespace {

// The number of images a source shows: up to the one of the group's last
// frame within the source, which ends at its stop or the group's end.
size_t ImagesShown(const GroupPlan& group, const SourcePlan& source) {
  const double limit = static_cast<double>(std::min(source.stop, group.end));
  if (limit <= static_cast<double>(source.start)) return 0;
  // Ceil is only a first guess; the loops settle on the greatest k whose time is below the limit.
  // At 10 frames a second and a limit of 4000000, ceil gives 4, but frame 4 is at the limit, so
  // last becomes 3.
  auto last = static_cast<int64_t>(std::ceil(limit * group.fps / 10000000.0));
  while (last > 0 && group.FrameTime(last) >= limit) --last;
  while (group.FrameTime(last + 1) < limit) ++last;
  const double time = group.FrameTime(last);
  // A short source can lie between two frames: the last frame before its stop then comes before
  // its start too.
  if (time < static_cast<double>(source.start)) return 0;
  return static_cast<size_t>(source.IndexAt(time)) + 1;
}

std::string Images(size_t count) { return std::to_string(count) + (count == 1 ? " image" : " images"); }

}  // namespace

double SourcePlan::IndexAt(double time) const {
  // The slack keeps k / rate x rate at k, whatever the rounding.
  return std::floor((time - static_cast<double>(start)) / 10000000.0 * fps + 1e-6);
}

const std::string* GroupPlan::ImageAt(int64_t k, Fitting* fitting) const {
  const double time = FrameTime(k);
  // Runs from the last track to the first, so a later track covers an earlier one.
  for (auto track = tracks.rbegin(); track != tracks.rend(); ++track) {
    for (const SourcePlan& source : *track) {
      if (time < static_cast<double>(source.start) || time >= static_cast<double>(source.stop)) continue;
      // PlanGroup leaves each source at least one image, so size() - 1 can't wrap.
      const double last = static_cast<double>(source.images.size() - 1);
      *fitting = source.fitting;
      return &source.images[static_cast<size_t>(std::min(source.IndexAt(time), last))];
    }
  }
  return nullptr;
}

HRESULT PlanGroup(const GroupModel& model, GroupPlan* plan) {
  if (!model.hasMediaType) return VFW_E_TYPE_NOT_ACCEPTED;
  // Filled apart from *plan, which a failure leaves as it was.
  GroupPlan made{model.format, model.outputFps, model.End(), {}};
  for (const TrackModel& track : model.tracks) {
    std::vector<SourcePlan>& sources = made.tracks.emplace_back();
    for (const SourceModel& source : track.sources) {
      if (source.mediaName.empty()) return E_INVALIDARG;
      SourcePlan& planned = sources.emplace_back();
      planned.start = source.start;
      planned.stop = source.stop;
      // Has to be set before ImagesShown, whose count depends on this rate.
      planned.fps = source.defaultFps > 0 ? source.defaultFps : model.outputFps;
      planned.fitting = source.fitting;
      const HRESULT hr = SequenceByNumber(source.mediaName, &planned.images);
      if (FAILED(hr)) return hr;
      // Never the last image again for the frames that have none.
      const size_t shown = std::max<size_t>(ImagesShown(made, planned), 1);
      if (planned.images.size() < shown) {
        return host::FailWithDescription(HRESULT_FROM_WIN32(ERROR_NO_MORE_FILES),
                                         source.mediaName + ": " + Images(planned.images.size()) +
                                             " numbered on from this one, " + std::to_string(shown) + " wanted");
      }
      planned.images.resize(shown);
    }
  }
  *plan = std::move(made);
  return S_OK;
}

}  // namespace platform
