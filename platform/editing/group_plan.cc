#include "platform/editing/group_plan.h"

#include <algorithm>
#include <cmath>

#include "platform/editing/sequence_by_number.h"

namespace host {

const std::string* GroupPlan::ImageAt(int64_t k) const {
  const double time = FrameTime(k);
  for (auto track = tracks.rbegin(); track != tracks.rend(); ++track) {
    for (const SourcePlan& source : *track) {
      if (time < static_cast<double>(source.start) || time >= static_cast<double>(source.stop)) continue;
      // The slack keeps k / rate x rate at k, whatever the rounding.
      const double position = (time - static_cast<double>(source.start)) / 10000000.0 * source.fps;
      const double index = std::floor(position + 1e-6);
      const double last = static_cast<double>(source.images.size() - 1);
      return &source.images[static_cast<size_t>(std::min(index, last))];
    }
  }
  return nullptr;
}

HRESULT PlanGroup(const GroupModel& model, GroupPlan* plan) {
  if (!model.hasMediaType) return VFW_E_TYPE_NOT_ACCEPTED;
  GroupPlan made{model.format, model.outputFps, model.End(), {}};
  for (const TrackModel& track : model.tracks) {
    std::vector<SourcePlan>& sources = made.tracks.emplace_back();
    for (const SourceModel& source : track.sources) {
      if (source.mediaName.empty()) return E_INVALIDARG;
      SourcePlan& planned = sources.emplace_back();
      planned.start = source.start;
      planned.stop = source.stop;
      planned.fps = source.defaultFps > 0 ? source.defaultFps : model.outputFps;
      const HRESULT hr = SequenceByNumber(source.mediaName, &planned.images);
      if (FAILED(hr)) return hr;
    }
  }
  *plan = std::move(made);
  return S_OK;
}

}  // namespace host
