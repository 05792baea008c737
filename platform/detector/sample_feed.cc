#include "platform/detector/sample_feed.h"

#include <chrono>
#include <cstdio>

#include "platform/ffmpeg/lost_frame.h"

namespace platform {
namespace {

// While frames are being skipped, enough decoded frames ahead to ride out
// the write of one that isn't (at 720p, more would hold more memory than
// ffmpeg needs to decode alone); while every frame is written the writes
// set the pace, and a few frames are enough.
constexpr size_t kSkippingDepth = 8;
constexpr size_t kWritingDepth = 4;
// Frames wanted one after another before fewer are decoded ahead.
constexpr int kWantedInARow = 2;
// How often a graph waiting for its decoder looks for a shutdown.
constexpr std::chrono::milliseconds kStopPoll(50);

// What a frame lost to damaged data says, for the reason of its sample.
std::string LostFrameReason(const std::string& name, double time) {
  char at[32];
  std::snprintf(at, sizeof at, "%.3f", time);
  return name + ": the frame at " + at + " s could not be decoded";
}

}  // namespace

SampleFeed::SampleFeed(SampleAllocator* allocator, std::string source, AVRational timeBase)
    : queue_(kSkippingDepth), allocator_(allocator), source_(std::move(source)), timeBase_(timeBase) {
  failure_ = allocator_->Commit();
}

SampleFeed::~SampleFeed() { allocator_->Decommit(); }

SampleFeed::Next SampleFeed::Take(GraphRun& run, InterfaceHolder<IMediaSample>* sample, double* time, int64_t* number) {
  sample->reset();
  if (FAILED(failure_)) return Next::kEnded;
  AVFrame* frame = nullptr;
  for (;;) {
    const FrameQueue::Popped popped = queue_.Pop(kStopPoll, &frame, time, number);
    if (popped == FrameQueue::Popped::kEnded) return Next::kEnded;
    if (popped == FrameQueue::Popped::kFrame) break;
    if (run.StopRequested()) return Next::kStopped;
  }
  failure_ = allocator_->GetBuffer(sample->put(), nullptr, nullptr, 0);
  if (SUCCEEDED(failure_)) {
    SampleAllocator::SampleOf(sample->get())
        ->Bind(frame, IsLostFrame(*frame) ? LostFrameReason(source_, *time) : "", *time, timeBase_);
  }
  queue_.Recycle(frame);
  return SUCCEEDED(failure_) ? Next::kSample : Next::kEnded;
}

void SampleFeed::Delivered(IMediaSample* sample) {
  // The feed's own reference and the callback's.
  const bool kept = sample->AddRef() > 2;
  sample->Release();
  const bool writing = wanted_ >= kWantedInARow;
  wanted_ = kept || SampleAllocator::SampleOf(sample)->Asked() ? wanted_ + 1 : 0;
  if (writing != (wanted_ >= kWantedInARow)) queue_.SetDepth(wanted_ >= kWantedInARow ? kWritingDepth : kSkippingDepth);
}

}  // namespace platform
