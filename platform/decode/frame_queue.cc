/*
 * Passes a fixed pool of frames round between the side that fills them and the side that shows
 * them: TakeEmpty, Push, Pop, Recycle. One lock guards it all and one condition wakes both sides.
 * Finish lets the queued frames drain first, while Close makes TakeEmpty give up at once.
 */
#include "platform/decode/frame_queue.h"

#include <algorithm>

namespace platform {

FrameQueue::FrameQueue(size_t capacity) : depth_(capacity), ready_(capacity) {
  for (size_t i = 0; i < capacity; ++i) {
    FramePtr frame(av_frame_alloc());
    if (frame == nullptr) {
      frames_.clear();
      empty_.clear();
      return;
    }
    empty_.push_back(frame.get());
    frames_.push_back(std::move(frame));
  }
}

void FrameQueue::SetDepth(size_t depth) {
  std::lock_guard<std::mutex> hold(lock_);
  // At least 1, or TakeEmpty would wait for good while no frames are held.
  depth_ = std::max<size_t>(1, std::min(depth, frames_.size()));
  changed_.notify_all();
}

AVFrame* FrameQueue::TakeEmpty() {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return closed_ || Free(); });
  if (closed_) return nullptr;
  AVFrame* frame = empty_.back();
  empty_.pop_back();
  return frame;
}

void FrameQueue::SetHeld(size_t frames) {
  std::lock_guard<std::mutex> hold(lock_);
  held_ = frames;
}

// Counts every frame out of the pool, whether being filled, queued or popped: with a depth of 3
// and 1 held, a fifth must wait for a Recycle.
bool FrameQueue::Free() const { return !empty_.empty() && frames_.size() - empty_.size() < depth_ + held_; }

void FrameQueue::Push(AVFrame* frame, double time, int64_t number) {
  std::lock_guard<std::mutex> hold(lock_);
  // No check for a full ring: it has a slot for each frame of the pool.
  ready_[(head_ + count_) % ready_.size()] = {frame, time, number};
  ++count_;
  changed_.notify_all();
}

void FrameQueue::Finish(HRESULT result) {
  InterfaceHolder<IErrorInfo> reason;
  // COM keeps error info per thread, so this must run on the thread that failed; Result sets it
  // again on its caller's.
  if (FAILED(result)) GetErrorInfo(0, reason.put());
  std::lock_guard<std::mutex> hold(lock_);
  finished_ = true;
  result_ = result;
  reason_ = std::move(reason);
  changed_.notify_all();
}

FrameQueue::Popped FrameQueue::Pop(std::chrono::milliseconds wait, AVFrame** frame, double* time, int64_t* number) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!changed_.wait_for(hold, wait, [this] { return count_ > 0 || finished_; })) return Popped::kTimedOut;
  // Reached only once finished and empty, so queued frames come out before the end.
  if (count_ == 0) return Popped::kEnded;
  *frame = ready_[head_].frame;
  *time = ready_[head_].time;
  if (number != nullptr) *number = ready_[head_].number;
  head_ = (head_ + 1) % ready_.size();
  --count_;
  return Popped::kFrame;
}

void FrameQueue::Recycle(AVFrame* frame) {
  // Drops the picture's buffers before another thread can take the frame.
  av_frame_unref(frame);
  std::lock_guard<std::mutex> hold(lock_);
  empty_.push_back(frame);
  changed_.notify_all();
}

void FrameQueue::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  closed_ = true;
  changed_.notify_all();
}

HRESULT FrameQueue::Result() const {
  std::lock_guard<std::mutex> hold(lock_);
  if (FAILED(result_)) SetErrorInfo(0, reason_.get());
  return result_;
}

}  // namespace platform
