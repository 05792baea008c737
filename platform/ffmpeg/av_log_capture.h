// What libavformat and libavcodec say about a failure ("moov atom not
// found", "File ended prematurely") is only in their log. A capture takes
// the error messages logged on the thread that made it, while it lives;
// every other message is dropped, so that nothing reaches standard error.
#pragma once

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;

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

// The packets a decoder logged errors on, whichever of its threads decoded
// them: a decoder made to tell them here logs them against the packet it
// was decoding, whose place the caller tells before sending it. The place
// rides in the context's opaque, which the library copies into a frame
// thread's context with each packet it hands that thread: one of a ring of
// places, each kept until the threads have all moved on. The decoder logs
// what it could not decode and conceals, even
// where the frame it gives says nothing of it: as an error, or only in the
// line of what it concealed.
//
// Its threads' failed allocations are not all told as such: FFmpeg's
// H.264 decoder says a packet it had no memory to split into units is
// invalid data, and conceals a picture it had no buffer for. So a buffer
// that can't be had, or an error logged while the process has no memory
// to spare, is told as a lack of memory, not as damage.
class DecoderErrors {
 public:
  DecoderErrors();
  ~DecoderErrors();
  DecoderErrors(const DecoderErrors&) = delete;
  DecoderErrors& operator=(const DecoderErrors&) = delete;

  // The decoder `context`, before it is opened and after its get_buffer2
  // and thread count are set, tells its errors and its failed buffers
  // here. It decodes on fewer threads than the ring has places.
  void Listen(AVCodecContext* context);
  // What `context` logs from here until the next call is told against the
  // packet at `place`.
  void Decoding(AVCodecContext* context, int64_t place);
  // The packets logged since the last call, in the order logged.
  std::vector<int64_t> Take();
  // Whether the decoder checked the picture of the packet at `place`
  // against the MD5 that came with it (HEVC's decoded picture hash), taken:
  // it does so only for a picture it decoded whole.
  bool TakeChecked(int64_t place);
  // Forgets the packets logged and checked so far: a new pass numbers its
  // packets again.
  void Forget();
  // Whether the decoder ran short of memory.
  bool OutOfMemory() const { return outOfMemory_; }
  // Where `started` (a decode that began at a keyframe past the stream's
  // first picture), a decoder's word that a picture it was told to stop
  // keeping as a reference is not there (H.264's memory commands) is not
  // told: those were pictures before the keyframe, never decoded.
  void StartedPastTheFirst(bool started) { startedPast_ = started; }

  // The library's log callback, from any thread: a message of `source`.
  static void Logged(const void* source, int level, const char* format);

 private:
  using GetBuffer = int (*)(AVCodecContext*, AVFrame*, int);
  // The context's get_buffer2, which tells when it had no memory.
  static int Allocate(AVCodecContext* context, AVFrame* frame, int flags);
  // The listener alive whose ring holds `opaque`, a context's, or null;
  // under the listeners' lock.
  static DecoderErrors* Holding(const void* opaque);

  // A place is written again only after as many packets as the ring has
  // places were sent since, each to the next frame thread in turn.
  struct Place {
    DecoderErrors* owner = nullptr;
    std::atomic<int64_t> read{-1};
  };
  static constexpr int kPlaces = 64;
  std::array<Place, kPlaces> places_;
  int next_ = 0;
  std::mutex lock_;
  std::vector<int64_t> packets_;
  std::set<int64_t> checked_;
  std::atomic<GetBuffer> allocate_{nullptr};
  std::atomic<bool> outOfMemory_{false};
  std::atomic<bool> startedPast_{false};
};

}  // namespace platform
