// The renderer of a group's frames, where they go once its output pin is
// connected: the AVI multiplexer's file or a preview window. Everything but Connect is called on the
// graph's streaming thread, in the order Begin, Deliver..., then End or
// Abort.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/dib/dib_format.h"

namespace platform {

class Renderer {
 public:
  virtual ~Renderer() = default;
  // The frames that will come: their format and rate. Refused when the
  // sink already has an input.
  virtual HRESULT Connect(const DibFormat& format, double fps) = 0;
  virtual HRESULT Begin() = 0;
  // One frame (format.ImageSize() bytes) and its time from the start.
  // S_FALSE when the viewer has ended the playback.
  virtual HRESULT Deliver(const uint8_t* frame, REFERENCE_TIME time) = 0;
  // After the last frame; `end` is where the stream ends. S_OK once the
  // output is complete.
  virtual HRESULT End(REFERENCE_TIME end) = 0;
  // The stream failed or was stopped: nothing of it is kept.
  virtual void Abort() = 0;
  // How many times the stream delivers its frames: a renderer that learns
  // from all of them before it writes any (a GIF's one palette) takes them
  // twice, in the same order, rather than holding them.
  virtual int Passes() const { return 1; }
  // Between two passes, after the last frame of the earlier one.
  virtual HRESULT NextPass() { return S_OK; }
};

// Opens a renderer that shows frames on screen; fails when there is no
// display to show them on.
using ScreenOpener = std::function<HRESULT(std::shared_ptr<Renderer>* renderer)>;

}  // namespace platform
