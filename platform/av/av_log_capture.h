// What libavformat and libavcodec say about a failure ("moov atom not
// found", "File ended prematurely") is only in their log. A capture takes
// the error messages logged on the thread that made it, while it lives;
// every other message is dropped, so that nothing reaches standard error.
#pragma once

#include <cstdarg>
#include <string>

namespace platform {

class AvLogCapture {
 public:
  // Only messages logged by `source` (a format context, say) count, or
  // those of any object when it is null.
  explicit AvLogCapture(const void* source = nullptr);
  ~AvLogCapture();
  AvLogCapture(const AvLogCapture&) = delete;
  AvLogCapture& operator=(const AvLogCapture&) = delete;

  // The error messages so far, and the last one without its line end.
  int Errors() const { return errors_; }
  const std::string& LastError() const { return last_; }

  // The library's log callback.
  void Take(const void* source, int level, const char* format, va_list arguments);

 private:
  const void* const source_;
  AvLogCapture* const outer_;
  // A message that has not reached its line end yet.
  std::string pending_;
  std::string last_;
  int errors_ = 0;
};

}  // namespace platform
