// Matroska's own check of its clusters: a CRC-32 element, the first in a
// cluster, of all the cluster's bytes after it. ffmpeg's muxer writes one
// in every cluster of a .mkv (not of a .webm); FFmpeg's demuxer reads past
// them unchecked, so damage that still decodes would go unseen. The file
// is read again here, a cluster at a time when its first packet is asked
// about (just ahead of the demuxer, which then reads it from the cache).
// The CRC covers the whole cluster, so it names no packet: every packet of
// a cluster that fails it is taken as damaged, whichever of its blocks the
// damage is in (another stream's among them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/posix/file_descriptor.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class MatroskaClusters {
 public:
  // The clusters of the Matroska file at `path`; null where it is not a
  // file that can be read again (a pipe, a device) or doesn't start as
  // Matroska does. `stream` (may be null): one whose index, the
  // demuxer's, tells where clusters start (from the file's cues, read at
  // the first seek), from which the walk over the clusters' headers goes
  // on where a packet lies far ahead of it (after a seek), instead of
  // reading every header between.
  static std::unique_ptr<MatroskaClusters> Open(const std::string& path, AVStream* stream = nullptr);

  // Whether the packet whose bytes start at `pos` in the file lies in a
  // cluster whose CRC-32 doesn't match its bytes. A cluster without one,
  // of unknown size, or that the file ends inside, is never damaged here
  // (the demuxer tells of a file cut short).
  bool Damaged(int64_t pos);

 private:
  // A top-level element of the segment: where it starts, where its data
  // starts and ends.
  struct Element {
    uint32_t id = 0;
    int64_t start = 0;
    int64_t data = 0;
    int64_t end = 0;
    enum class Check { kUnchecked, kWhole, kDamaged } check = Check::kUnchecked;
  };

  MatroskaClusters(host::FileDescriptor file, int64_t size, int64_t segmentData, AVStream* stream);
  // Walks on from the last cluster start known at or before `pos`, where
  // it is far ahead of the walk.
  void JumpTowards(int64_t pos);
  // Reads the next top-level element's header: false at the end of the
  // segment, or where the header doesn't read as one (damage the demuxer
  // meets too).
  bool WalkOne();
  bool Verify(const Element& cluster);

  host::FileDescriptor file_;
  const int64_t size_;
  // Where the next element's header is; the walk stops for good at a
  // header that doesn't read.
  int64_t next_;
  bool walking_ = true;
  // In the order of their starts, with gaps where the walk jumped.
  std::vector<Element> elements_;
  AVStream* const stream_;
};

}  // namespace platform
