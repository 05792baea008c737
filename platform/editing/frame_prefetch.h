// The pictures of a group's next frames, loaded ahead of the stream on the
// process's thread pool: while the sink takes one frame, the images that
// the frames after it show decode and convert, several at once, each into
// a frame of its own. The stream takes them in its frames' order; a picture
// that could not be loaded fails when its frame is due, with its reason,
// as if it had been loaded then, and nothing loaded after it is handed
// out. A few frames' memory at most: as many loads as keep a sink busy,
// within a budget of frame bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/dib/bitmap_loader.h"
#include "platform/editing/group_plan.h"

namespace platform {

class FramePrefetch {
 public:
  // Fills `frame` (the group's format.ImageSize() bytes) with `image`'s
  // picture, fitted as its source says. Runs on the pool's threads or on the stream's, never twice at
  // once with the same loader, and may outlive the prefetch: it keeps
  // what it needs.
  using Load = std::function<HRESULT(BitmapLoader& loader, const std::string& image, Fitting fitting, uint8_t* frame)>;

  // The frames to hold for a group: the one shown and those loading.
  static size_t FramesFor(const DibFormat& format);

  // Over the frames of `plan`, which outlives it, `frames` of them held at most (at least 2);
  // nothing loads before Restart. Without a pool to load on, each picture
  // loads when its frame is taken, as the stream would load it itself.
  FramePrefetch(const GroupPlan& plan, size_t frames, Load load);
  // Drops the loads not started. Those running are not waited for (an
  // image may be a pipe that nobody writes): each ends on its own, and the
  // last frees what they shared.
  ~FramePrefetch();
  FramePrefetch(const FramePrefetch&) = delete;
  FramePrefetch& operator=(const FramePrefetch&) = delete;

  // Forgets every load and loads anew from frame `first` on, for the
  // frames before the time `stop` (100 ns units).
  void Restart(int64_t first, double stop);
  // The picture of frame `k`, which comes at or after the frame taken
  // before it (or the first): black where no image covers the frame. It
  // stays valid until the next call. Waits for the picture's load, or
  // loads it here when no thread has started it.
  HRESULT Take(int64_t k, const uint8_t** frame);

 private:
  struct Slot;
  struct Loads;

  // Queues loads for the next images the frames show while a slot is
  // free; under the loads' lock.
  void QueueAhead();

  const GroupPlan& plan_;
  Loads* const loads_;
  // The stream's side, touched by its thread only.
  std::deque<Slot*> ahead_;  // queued, loading or loaded, not yet taken, in frame order
  Slot* shown_ = nullptr;    // the picture handed out last
  int64_t next_ = 0;         // the next frame to look at for its image
  double stop_ = 0;
  bool anyQueued_ = false;  // whether `lastImage_` is set
  const std::string* lastImage_ = nullptr;
};

}  // namespace platform
