#include "platform/editing/frame_prefetch.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "host/error_info.h"
#include "host/interface_holder.h"
#include "host/thread_pool.h"

namespace platform {
namespace {

// What the frames of a group may take together. Each load holds, besides
// its frame, its decoded picture (half the frame's bytes for a 4:2:0
// photo; the turn and the conversion take a band of rows): at 4000x3000
// three frames, and two loads, keep libx264 fed, holding a thirtieth of
// what it holds itself. With two, on a busy machine, the encoder waited
// for pictures seconds a run.
constexpr size_t kPrefetchMemory = size_t{120} << 20;
// And no more than this: five keep up with any sink, and more only hold
// memory.
constexpr size_t kMostFrames = 5;

enum class State { kFree, kQueued, kLoading, kDone };

}  // namespace

struct FramePrefetch::Slot {
  State state = State::kFree;
  // Set when the stream no longer wants the picture that is loading: the
  // slot is free once the load is over.
  bool dropped = false;
  bool black = false;
  std::string image;
  Fitting fitting = Fitting::kStretch;
  int64_t first = 0;  // the first frame that shows it
  std::vector<uint8_t> frame;
  BitmapLoader loader;
  HRESULT hr = S_OK;
  InterfaceHolder<IErrorInfo> reason;
};

// What the stream shares with the loads on the pool. The prefetch gives
// it up when it goes; whichever ends last of the prefetch and the pool's
// calls deletes it.
struct FramePrefetch::Loads {
  Loads(size_t frameSize, Load load) : frameSize(frameSize), load(std::move(load)) {}

  static void LoadQueued(PTP_CALLBACK_INSTANCE Instance, PVOID Context, PTP_WORK Work);
  // Loads the slot's picture into its frame, keeping the failure's reason.
  void LoadInto(Slot& slot) const;
  // Marks the queued loads free and forgets them; under the lock.
  void DropQueued();
  // Frees a slot the stream no longer wants, once its load is over; under
  // the lock.
  void Release(Slot& slot);

  const size_t frameSize;
  const Load load;
  std::vector<std::unique_ptr<Slot>> slots;
  PTP_WORK work = nullptr;  // null when no thread of the pool could start

  std::mutex lock;
  std::condition_variable changed;
  std::deque<Slot*> queued;  // not started, in frame order
  int calls = 0;             // calls submitted and not yet over
  bool abandoned = false;    // the prefetch is gone
};

size_t FramePrefetch::FramesFor(const DibFormat& format) {
  const size_t size = std::max<size_t>(format.ImageSize(), 1);
  const auto cores = static_cast<size_t>(host::ProcessorCount());
  return std::clamp<size_t>(kPrefetchMemory / size, 2, std::max<size_t>(2, std::min(cores, kMostFrames)));
}

FramePrefetch::FramePrefetch(const GroupPlan& plan, size_t frames, Load load)
    : plan_(plan), loads_(new Loads(plan.format.ImageSize(), std::move(load))) {
  for (size_t i = 0; i < std::max<size_t>(frames, 2); ++i) loads_->slots.push_back(std::make_unique<Slot>());
  loads_->work = CreateThreadpoolWork(Loads::LoadQueued, loads_, nullptr);
}

FramePrefetch::~FramePrefetch() {
  // Past the lock the last call may delete the loads at any time.
  PTP_WORK const work = loads_->work;
  bool last;
  {
    std::lock_guard<std::mutex> hold(loads_->lock);
    loads_->DropQueued();
    loads_->abandoned = true;
    last = loads_->calls == 0;
  }
  // The pool deletes it once the calls submitted are over.
  CloseThreadpoolWork(work);
  if (last) delete loads_;
}

void FramePrefetch::Loads::DropQueued() {
  for (Slot* slot : queued) slot->state = State::kFree;
  queued.clear();
}

void FramePrefetch::Loads::Release(Slot& slot) {
  if (slot.state == State::kQueued) std::erase(queued, &slot);
  if (slot.state == State::kLoading) {
    slot.dropped = true;
  } else {
    slot.state = State::kFree;
  }
}

void FramePrefetch::Restart(int64_t first, double stop) {
  std::lock_guard<std::mutex> hold(loads_->lock);
  for (auto& slot : loads_->slots) loads_->Release(*slot);
  ahead_.clear();
  shown_ = nullptr;
  next_ = first;
  stop_ = stop;
  anyQueued_ = false;
  QueueAhead();
}

void FramePrefetch::QueueAhead() {
  Fitting fitting = Fitting::kStretch;
  for (auto& slot : loads_->slots) {
    if (slot->state != State::kFree) continue;
    // The next frame that shows another image than the last one queued.
    while (plan_.HasFrame(next_) && plan_.FrameTime(next_) < stop_ && anyQueued_ &&
           plan_.ImageAt(next_, &fitting) == lastImage_) {
      ++next_;
    }
    if (!plan_.HasFrame(next_) || plan_.FrameTime(next_) >= stop_) return;
    lastImage_ = plan_.ImageAt(next_, &fitting);
    slot->fitting = fitting;
    anyQueued_ = true;
    slot->black = lastImage_ == nullptr;
    slot->image = slot->black ? std::string() : *lastImage_;
    slot->first = next_++;
    slot->state = State::kQueued;
    loads_->queued.push_back(slot.get());
    ahead_.push_back(slot.get());
    if (loads_->work != nullptr) {
      ++loads_->calls;
      SubmitThreadpoolWork(loads_->work);
    }
  }
}

void FramePrefetch::Loads::LoadQueued(PTP_CALLBACK_INSTANCE, PVOID Context, PTP_WORK) {
  auto* self = static_cast<Loads*>(Context);
  std::unique_lock<std::mutex> hold(self->lock);
  // The stream may have taken it, or dropped it.
  if (!self->queued.empty()) {
    Slot* slot = self->queued.front();
    self->queued.pop_front();
    slot->state = State::kLoading;
    hold.unlock();
    self->LoadInto(*slot);
    hold.lock();
    slot->state = slot->dropped ? State::kFree : State::kDone;
    slot->dropped = false;
    self->changed.notify_all();
  }
  const bool last = --self->calls == 0 && self->abandoned;
  hold.unlock();
  if (last) delete self;
}

void FramePrefetch::Loads::LoadInto(Slot& slot) const {
  // The error information of the load before on this thread is not this
  // one's.
  SetErrorInfo(0, nullptr);
  HRESULT hr = S_OK;
  try {
    slot.frame.resize(frameSize);
    if (slot.black) {
      std::fill(slot.frame.begin(), slot.frame.end(), uint8_t{0});
    } else {
      hr = load(slot.loader, slot.image, slot.fitting, slot.frame.data());
    }
  } catch (const std::bad_alloc&) {
    SetErrorInfo(0, nullptr);
    hr = E_OUTOFMEMORY;
  }
  slot.reason = {};
  if (FAILED(hr)) GetErrorInfo(0, slot.reason.put());
  slot.hr = hr;
}

HRESULT FramePrefetch::Take(int64_t k, const uint8_t** frame) {
  std::unique_lock<std::mutex> hold(loads_->lock);
  // The pictures of frames up to k are due: the last of them is k's.
  const auto takeDue = [&] {
    while (!ahead_.empty() && ahead_.front()->first <= k) {
      if (shown_ != nullptr) loads_->Release(*shown_);
      shown_ = ahead_.front();
      ahead_.pop_front();
    }
  };
  for (;;) {
    takeDue();
    // Those queued now may reach k (a slot that a dropped load held has
    // come free): k's picture is among them, not the one shown before.
    QueueAhead();
    takeDue();
    // Looked at up to k (or to the end), k's picture is known.
    if (next_ > k || !plan_.HasFrame(next_) || plan_.FrameTime(next_) >= stop_) break;
    // Every slot is held by a load the stream dropped: one frees it.
    if (ahead_.empty()) loads_->changed.wait(hold);
  }
  if (shown_ == nullptr) return E_UNEXPECTED;
  if (shown_->state == State::kQueued) {
    // No thread has started it: loaded here, rather than waited for.
    std::erase(loads_->queued, shown_);
    shown_->state = State::kLoading;
    hold.unlock();
    loads_->LoadInto(*shown_);
    hold.lock();
    shown_->state = State::kDone;
  }
  loads_->changed.wait(hold, [this] { return shown_->state == State::kDone; });
  if (FAILED(shown_->hr)) {
    SetErrorInfo(0, shown_->reason.get());
    return shown_->hr;
  }
  *frame = shown_->frame.data();
  return S_OK;
}

}  // namespace platform
