// An input whose reads can be ended from another thread: a stream that has
// no more use for its input (stopped, or past its range) ends a read that
// waits for data that may never come, such as a live pipe gone silent.
#pragma once

#include <atomic>
#include <memory>

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// Sets `context`, not yet opened, to end every read with AVERROR_EXIT once
// StopReads is called on it; the returned flag must live as long as the
// context.
std::shared_ptr<std::atomic<bool>> MakeReadsStoppable(AVFormatContext* context);

// From now on reads of `context` end at once, and a read blocked in the
// kernel ends as soon as its thread is woken (host::WakeThread).
void StopReads(const AVFormatContext& context);

}  // namespace platform
