// The decoded frames between the decoding thread and the graph's thread: a
// fixed set of frames that go round, so nothing is allocated per frame and
// decoding runs at most `capacity` frames ahead of delivery, or fewer as the
// consumer says.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "host/com_base.h"
#include "host/error_info.h"
#include "host/interface_holder.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

class FrameQueue {
 public:
  // Allocates the frames; Valid() is false when that failed.
  explicit FrameQueue(size_t capacity);
  bool Valid() const { return !frames_.empty(); }
  // Consumer: at most `depth` (1 to the capacity) frames out of the queue
  // at a time, decoded, being decoded or being delivered (and those the
  // producer holds back).
  void SetDepth(size_t depth);

  // Producer: an empty frame to decode into, waiting for one to come back;
  // null once the consumer has closed the queue.
  AVFrame* TakeEmpty();
  // Producer: it keeps `frames` decoded frames back before it hands them
  // on (fewer than the capacity less one); those don't count against the
  // depth.
  void SetHeld(size_t frames);
  size_t Capacity() const { return frames_.size(); }
  // Producer: hands a decoded frame on, with its time in seconds and its
  // number (-1: not told).
  void Push(AVFrame* frame, double time, int64_t number = -1);
  // Producer: no more frames; `result` tells how the decoding ended, and
  // the reason of a failure that the producer's thread was left with goes
  // with it.
  void Finish(HRESULT result);

  enum class Popped { kFrame, kTimedOut, kEnded };
  // Consumer: the next decoded frame, its time and, where `number` isn't
  // null, its number, in order, waiting at most `wait`. After kEnded,
  // Result() holds the producer's result.
  Popped Pop(std::chrono::milliseconds wait, AVFrame** frame, double* time, int64_t* number = nullptr);
  // Consumer: returns a delivered frame for reuse.
  void Recycle(AVFrame* frame);
  // Consumer: stops the producer, whose TakeEmpty gives null from now on.
  void Close();
  // The producer's result; the reason of its failure is left on the
  // calling thread, whatever that thread did since the last frame.
  HRESULT Result() const;

 private:
  // Whether the producer may take an empty frame (lock_ held).
  bool Free() const;

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<FramePtr> frames_;
  std::vector<AVFrame*> empty_;
  size_t depth_;
  size_t held_ = 0;
  struct Ready {
    AVFrame* frame;
    double time;
    int64_t number;
  };
  // Decoded frames in a ring: `count_` of them from `head_` on.
  std::vector<Ready> ready_;
  size_t head_ = 0;
  size_t count_ = 0;
  bool finished_ = false;
  bool closed_ = false;
  HRESULT result_ = S_OK;
  InterfaceHolder<IErrorInfo> reason_;
};

}  // namespace platform
