// The editing timeline and its group, track and source nodes.
#pragma once

#include "media/editing_services.h"

namespace fake {

class Platform;

// Each node answers the interfaces of its kind and holds the nodes linked
// into it; the timeline holds its groups until ClearAllGroups. Linking
// calls log the kind of node they were given ("group", "track", "source").
IAMTimeline* NewTimeline(Platform& platform);

}  // namespace fake
