// Frames converted to DIBs on a thread of its own, one frame ahead of the
// callback: while the callback writes one frame's bytes, the next frame's
// are made. Two buffers take turns, so the bytes handed out last stay valid
// while the frame after them is converted. Each buffer is allocated when
// first filled.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/av/ffmpeg.h"
#include "platform/dib/dib_converter.h"

namespace platform {

class ConvertAhead {
 public:
  static std::unique_ptr<ConvertAhead> Create(const DibFormat& format, const Orientation& orientation);
  // Waits for a conversion under way.
  ~ConvertAhead();

  // Starts converting `frame`, which stays valid until Finish has
  // returned, into the buffer not handed out last. The conversion started
  // before must be finished.
  void Start(const AVFrame* frame);
  // Waits for the conversion started last; gives its bytes and result (no
  // bytes and E_OUTOFMEMORY when its buffer could not be allocated).
  HRESULT Finish(BYTE** dib);

 private:
  ConvertAhead(const DibFormat& format, const Orientation& orientation);
  void Work();

  const size_t size_;
  const Orientation orientation_;
  std::unique_ptr<BYTE[]> buffers_[2];
  // Used by the worker alone.
  DibConverter converter_;
  std::mutex lock_;
  std::condition_variable changed_;
  const AVFrame* job_ = nullptr;
  BYTE* target_ = nullptr;
  HRESULT result_ = S_OK;
  bool busy_ = false;
  bool quit_ = false;
  // The caller's side: which buffer the next Start fills.
  int next_ = 0;
  std::thread worker_;
};

}  // namespace platform
