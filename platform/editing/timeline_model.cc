/*
 * Finds a group's end as the latest stop over all its tracks, in whatever order the sources were
 * added; without sources it is 0.
 */
#include "platform/editing/timeline_model.h"

#include <algorithm>

namespace platform {

REFERENCE_TIME GroupModel::End() const {
  REFERENCE_TIME end = 0;
  for (const TrackModel& track : tracks)
    for (const SourceModel& source : track.sources) end = std::max(end, source.stop);
  return end;
}

}  // namespace platform
