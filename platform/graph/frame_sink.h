// Where a group's frames go once its output pin is connected: the AVI
// multiplexer or a preview window. Everything but Connect is called on the
// graph's streaming thread, in the order Begin, Deliver..., then End or
// Abort.
#pragma once

#include <cstdint>

#include "platform/dib/dib_format.h"

namespace host {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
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
};

}  // namespace host
