// The capture graph builder and the AVI multiplexer it puts into a graph.
#pragma once

#include "media/filter_graph.h"

namespace fake {

class Platform;

// Holds the graph it works on and the multiplexer it made. RenderStream
// logs its arguments as "NULL", "pin" (a group pin of the fake engine),
// "mux" (its own multiplexer) or "other".
ICaptureGraphBuilder2* NewCaptureGraphBuilder(Platform& platform);

}  // namespace fake
