// The frames of a grab stream as samples: each decoded frame, in order,
// bound to a sample of the stream's allocator. While the callback keeps
// samples to write them elsewhere, the decoder runs ahead into the free
// ones, and each frame's conversion waits for the thread that writes it.
#pragma once

#include <string>

#include "host/interface_holder.h"
#include "platform/decode/frame_queue.h"
#include "platform/graph/filter_graph.h"
#include "platform/graph/sample_allocator.h"

namespace platform {

class SampleFeed {
 public:
  // Frames of its queue, which the decoder fills, into samples of
  // `allocator`, committed here and decommitted when the feed goes (the
  // samples still held stay valid); a lost frame's reason names `source`.
  // The frames' timestamps count in `timeBase`.
  SampleFeed(SampleAllocator* allocator, std::string source, AVRational timeBase);
  ~SampleFeed();
  SampleFeed(const SampleFeed&) = delete;
  SampleFeed& operator=(const SampleFeed&) = delete;

  enum class Next { kSample, kEnded, kStopped };
  // Waits for the next frame and a sample for it, with its time and number
  // (-1 when the decoder didn't tell it), or for the end of the stream
  // (Result() then says how it ended) or a shutdown of the graph.
  Next Take(GraphRun& run, InterfaceHolder<IMediaSample>* sample, double* time, int64_t* number);
  // After a sample's delivery: while the callback wants every frame (asks
  // for its bytes or keeps it), fewer frames are decoded ahead, the writes
  // setting the pace; while frames are skipped, more ride out a write.
  void Delivered(IMediaSample* sample);
  HRESULT Result() const { return FAILED(failure_) ? failure_ : queue_.Result(); }
  // The decoder's side; Valid() is false when its frames could not be made.
  FrameQueue& Queue() { return queue_; }

 private:
  FrameQueue queue_;
  InterfaceHolder<SampleAllocator> allocator_;
  const std::string source_;
  const AVRational timeBase_;
  HRESULT failure_ = S_OK;
  int wanted_ = 0;
};

}  // namespace platform
