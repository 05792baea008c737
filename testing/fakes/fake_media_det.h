// The media detector.
#pragma once

#include "media/editing_services.h"

namespace fake {

class Platform;

// Answers for the platform's streams; bitmap-grab mode makes its sample
// grabber and the graph that feeds it. The graph ends with the detector.
IMediaDet* NewMediaDet(Platform& platform);

}  // namespace fake
