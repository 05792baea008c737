// A file opened as the media detector opens it, for the decoder's tests
// that read a container's index or tail without the detector.
#pragma once

#include <string>

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {

// Null when `path` is empty or can't be opened and read.
inline InputFormatPtr OpenInput(const std::string& path) {
  AVFormatContext* opened = nullptr;
  if (path.empty() || avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return nullptr;
  InputFormatPtr input(opened);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
  return input;
}

}  // namespace platform
