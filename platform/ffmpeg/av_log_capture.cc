#include "platform/ffmpeg/av_log_capture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <utility>

#include "platform/ffmpeg/ffmpeg.h"
#include "platform/ffmpeg/memory_headroom.h"
#include "platform/ffmpeg/packet_place.h"

namespace platform {
namespace {

thread_local AvLogCapture* current = nullptr;

// How FFmpeg's error resilience begins the line of the blocks of a picture
// it concealed.
constexpr std::string_view kConcealing = "concealing ";

// What FFmpeg's Motion JPEG decoder says, only as a warning, of a picture
// whose end is gone (a packet cut short or zeroed at its end): it decodes
// what is there, and the rest of the picture is not the picture's.
bool EndMissing(int level, const char* format) {
  return level == AV_LOG_WARNING && format != nullptr && std::string_view(format) == "EOI missing, emulating\n";
}
// How FFmpeg's HEVC decoder begins the line of a picture it checks against
// its MD5, whatever the outcome (a mismatch is an error of its own).
constexpr std::string_view kChecking = "Verifying checksum for frame";

// What FFmpeg's H.264 decoder says when a picture that a memory command
// unmarks isn't among those it keeps: there is nothing to unmark, and
// nothing decoded after it differs.
bool UnmarksAPictureNotKept(const char* format) {
  if (format == nullptr) return false;
  const std::string_view text = format;
  return text == "mmco: unref short failure\n" || text == "mmco: unref long failure\n";
}

void OnLog(void* source, int level, const char* format, va_list arguments) {
  DecoderErrors::Logged(source, level, format);
  if (current != nullptr) current->Take(source, level, format, arguments);
}

void InstallCallback() {
  static std::once_flag installed;
  std::call_once(installed, [] { av_log_set_callback(OnLog); });
}

// The DecoderErrors alive: a codec context's opaque is taken for one's
// place only when it is in one of their rings. Never destroyed: a decoder's thread may log while
// the process ends.
struct Listeners {
  std::mutex lock;
  std::set<DecoderErrors*> alive;
};
Listeners& TheListeners() {
  static Listeners* const listeners = new Listeners;
  return *listeners;
}

}  // namespace

AvLogCapture::AvLogCapture(const void* source) : source_(source), outer_(current) {
  InstallCallback();
  current = this;
}

AvLogCapture::~AvLogCapture() { current = outer_; }

void AvLogCapture::Take(const void* source, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR || (source_ != nullptr && source != source_)) return;
  char line[1024];
  int printPrefix = 0;  // the text alone, without "[mov @ 0x...]"
  av_log_format_line2(const_cast<void*>(source), level, format, arguments, line, sizeof line, &printPrefix);
  // Nothing may be thrown back into the library: a message without memory
  // for its text still counts.
  try {
    pending_ += line;
  } catch (const std::bad_alloc&) {
    pending_.clear();
    ++errors_;
    return;
  }
  // A message may come in pieces; it is whole at its line end.
  if (pending_.empty() || pending_.back() != '\n') return;
  pending_.pop_back();
  last_ = std::move(pending_);
  pending_.clear();
  ++errors_;
}

DecoderErrors::DecoderErrors() {
  for (Place& place : places_) place.owner = this;
  InstallCallback();
  Listeners& listeners = TheListeners();
  const std::lock_guard hold(listeners.lock);
  listeners.alive.insert(this);
}

DecoderErrors::~DecoderErrors() {
  Listeners& listeners = TheListeners();
  const std::lock_guard hold(listeners.lock);
  listeners.alive.erase(this);
}

void DecoderErrors::Listen(AVCodecContext* context) {
  // One place for the context itself, one for each of its frame threads.
  context->thread_count = std::min(context->thread_count, kPlaces - 1);
  Decoding(context, -1);
  if (context->get_buffer2 != Allocate) allocate_ = context->get_buffer2;
  context->get_buffer2 = Allocate;
#if FF_API_THREAD_SAFE_CALLBACKS
  // Allocate may run on the decoder's frame threads, as the default does:
  // without this, libavcodec hands every picture's allocation to the thread
  // that sends the packets and waits for it there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

void DecoderErrors::Decoding(AVCodecContext* context, int64_t place) {
  places_[next_].read = place;
  context->opaque = &places_[next_];
  next_ = (next_ + 1) % kPlaces;
}

DecoderErrors* DecoderErrors::Holding(const void* opaque) {
  const auto at = reinterpret_cast<uintptr_t>(opaque);
  // Compared as numbers: `opaque` may point anywhere.
  for (DecoderErrors* listener : TheListeners().alive) {
    const auto first = reinterpret_cast<uintptr_t>(listener->places_.data());
    if (at >= first && at < first + sizeof listener->places_) return listener;
  }
  return nullptr;
}

int DecoderErrors::Allocate(AVCodecContext* context, AVFrame* frame, int flags) {
  // Only a context this listens to has this get_buffer2, and it is freed
  // before this is.
  DecoderErrors* const self = static_cast<const Place*>(context->opaque)->owner;
  const int error = self->allocate_.load()(context, frame, flags);
  if (error == AVERROR(ENOMEM)) self->outOfMemory_ = true;
  return error;
}

std::vector<int64_t> DecoderErrors::Take() {
  const std::lock_guard hold(lock_);
  return std::exchange(packets_, {});
}

bool DecoderErrors::TakeChecked(int64_t place) {
  const std::lock_guard hold(lock_);
  return checked_.erase(place) > 0;
}

void DecoderErrors::Forget() {
  const std::lock_guard hold(lock_);
  packets_.clear();
  checked_.clear();
}

void DecoderErrors::Logged(const void* source, int level, const char* format) {
  // Error resilience tells what it patched over only as information; a
  // slice whose damage decoded without an error of its own has nothing else.
  // A picture whose end is missing is told only as a warning.
  const bool concealed = level == AV_LOG_INFO && format != nullptr && std::string_view(format).starts_with(kConcealing);
  const bool checking = format != nullptr && std::string_view(format).starts_with(kChecking);
  if ((level > AV_LOG_ERROR && !concealed && !checking && !EndMissing(level, format)) || source == nullptr) return;
  // A decoder logs with its context, or a frame thread's copy of it.
  if (*static_cast<const AVClass* const*>(source) != avcodec_get_class()) return;
  const auto* context = static_cast<const AVCodecContext*>(source);
  if (context->opaque == nullptr || !av_codec_is_decoder(context->codec)) return;
  Listeners& listeners = TheListeners();
  const std::lock_guard hold(listeners.lock);
  DecoderErrors* const listener = Holding(context->opaque);
  if (listener == nullptr || (listener->startedPast_ && UnmarksAPictureNotKept(format))) return;
  const int64_t read = static_cast<const Place*>(context->opaque)->read;
  const bool error = level <= AV_LOG_ERROR || concealed || EndMissing(level, format);
  if (error && !listener->outOfMemory_ && !MemoryToSpare()) listener->outOfMemory_ = true;
  const std::lock_guard holdListener(listener->lock_);
  // Nothing may be thrown back into the decoder's thread.
  try {
    if (checking) listener->checked_.insert(read);
    if (error) listener->packets_.push_back(read);
  } catch (const std::bad_alloc&) {
    listener->outOfMemory_ = true;
  }
}

}  // namespace platform
