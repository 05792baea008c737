/*
 * ffmpeg calls the interrupt callback during blocking I/O, and a nonzero answer, read here from a
 * shared atomic flag, ends the read.
 */
#include "platform/detector/stoppable_input.h"

namespace platform {
namespace {

int ReadsStopped(void* opaque) { return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

}  // namespace

std::shared_ptr<std::atomic<bool>> MakeReadsStoppable(AVFormatContext* context) {
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  context->interrupt_callback.callback = ReadsStopped;
  context->interrupt_callback.opaque = stopped.get();
  return stopped;
}

void StopReads(const AVFormatContext& context) {
  // Under another callback, opaque need not point to a flag, so the cast below would be invalid.
  if (context.interrupt_callback.callback != ReadsStopped) return;
  static_cast<std::atomic<bool>*>(context.interrupt_callback.opaque)->store(true);
}

}  // namespace platform
