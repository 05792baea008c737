// What a timeline holds, as plain values: the render engine works from a
// copy of it taken when it connects its front end.
#pragma once

#include <string>
#include <vector>

#include "platform/dib/dib_converter.h"
#include "platform/dib/dib_format.h"

namespace platform {

struct SourceModel {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  // The first image of the sequence that the source reads, as a path.
  std::string mediaName;
  // Images per second of the sequence; 0 until set (the group's rate then).
  double defaultFps = 0;
  // How an image of another size than the group's fills its pictures.
  Fitting fitting = Fitting::kStretch;
};

struct TrackModel {
  std::vector<SourceModel> sources;
};

struct GroupModel {
  bool hasMediaType = false;
  DibFormat format;
  double outputFps = 15;
  // In priority order: a later track covers the earlier ones where both
  // have a source.
  std::vector<TrackModel> tracks;

  // Where the group's last source stops.
  REFERENCE_TIME End() const;
};

}  // namespace platform
