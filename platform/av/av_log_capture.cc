#include "platform/av/av_log_capture.h"

#include <cstdarg>
#include <mutex>

#include "platform/av/ffmpeg.h"

namespace platform {
namespace {

thread_local AvLogCapture* current = nullptr;

void OnLog(void* source, int level, const char* format, va_list arguments) {
  if (current != nullptr) current->Take(source, level, format, arguments);
}

}  // namespace

AvLogCapture::AvLogCapture(const void* source) : source_(source), outer_(current) {
  static std::once_flag installed;
  std::call_once(installed, [] { av_log_set_callback(OnLog); });
  current = this;
}

AvLogCapture::~AvLogCapture() { current = outer_; }

void AvLogCapture::Take(const void* source, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR || (source_ != nullptr && source != source_)) return;
  char line[1024];
  int printPrefix = 0;  // the text alone, without "[mov @ 0x...]"
  av_log_format_line2(const_cast<void*>(source), level, format, arguments, line, sizeof line, &printPrefix);
  pending_ += line;
  // A message may come in pieces; it is whole at its line end.
  if (pending_.empty() || pending_.back() != '\n') return;
  pending_.pop_back();
  last_ = std::move(pending_);
  pending_.clear();
  ++errors_;
}

}  // namespace platform
