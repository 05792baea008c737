/*
 * Hands one frame at a time from the caller to a worker thread and brings the DIB back. Start
 * posts the job, Work converts it without holding the lock, and Finish waits until busy_ clears.
 * Calls go in pairs, Start then Finish, because there is a single slot for job, target and result.
 */
#include "platform/graph/convert_ahead.h"

#include <new>

namespace platform {

std::unique_ptr<ConvertAhead> ConvertAhead::Create(const DibFormat& format, const Orientation& orientation) {
  std::unique_ptr<ConvertAhead> ahead(new ConvertAhead(format, orientation));
  // The bare pointer stays valid for the thread, as the destructor joins it before the members go.
  ahead->worker_ = std::thread([raw = ahead.get()] { raw->Work(); });
  return ahead;
}

ConvertAhead::ConvertAhead(const DibFormat& format, const Orientation& orientation)
    : size_(format.ImageSize()), orientation_(orientation), converter_(format) {}

ConvertAhead::~ConvertAhead() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
    changed_.notify_all();
  }
  // Not joinable when the thread could not be started in Create.
  if (worker_.joinable()) worker_.join();
}

void ConvertAhead::Start(const AVFrame* frame) {
  std::unique_ptr<BYTE[]>& buffer = buffers_[next_];
  // Touched without the lock: the worker sees only target_, never buffers_ or next_.
  if (buffer == nullptr) buffer.reset(new (std::nothrow) BYTE[size_]());
  std::lock_guard<std::mutex> hold(lock_);
  // Without memory for a buffer, Finish says so with no bytes.
  job_ = buffer != nullptr ? frame : nullptr;
  target_ = buffer.get();
  result_ = buffer != nullptr ? S_OK : E_OUTOFMEMORY;
  // With no job posted nobody would clear busy_, so it stays false and Finish returns at once.
  busy_ = buffer != nullptr;
  next_ = 1 - next_;
  changed_.notify_all();
}

HRESULT ConvertAhead::Finish(BYTE** dib) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return !busy_; });
  *dib = target_;
  return result_;
}

void ConvertAhead::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    // A job is done before the worker quits: its frame is still the caller's.
    changed_.wait(hold, [this] { return quit_ || job_ != nullptr; });
    if (job_ == nullptr) return;
    const AVFrame* frame = job_;
    BYTE* target = target_;
    hold.unlock();
    const HRESULT hr = converter_.Convert(*frame, orientation_, target);
    hold.lock();
    // Cleared only now; left set, it would make the loop convert the same frame again.
    job_ = nullptr;
    result_ = hr;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace platform
