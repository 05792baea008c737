// The media platform as the jobs meet it in tests. While a Platform lives,
// COM is initialised on the test's thread (as the entry point does) and
// fakes stand in the class registry under the real class identifiers, in
// place of whatever was registered before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/com_library.h"
#include "media/identifiers.h"
#include "testing/fakes/call_script.h"
#include "testing/fakes/fake_media_sample.h"

namespace fake {

// Levels of COM initialisation open on this thread (found by leaving and
// entering again, which leaves them as they were).
int ComDepth();

class Platform {
 public:
  Platform();
  // Leaves COM entirely, also a level that a failed job left open, and
  // forgets an interruption.
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Every call the jobs make, with its arguments, and the end of every fake
  // (see Fake); failures and "give nothing" are scripted here.
  // CoCreateInstance is logged as "CoCreateInstance(<class>)".
  CallScript calls;

  // The calls made, without the ends of fakes and the frames' calls (which
  // come from the graph's thread).
  std::vector<std::string> JobCalls() const;

  // The media detector: the major type of each stream. Each stream's type,
  // and the grabber's connected type, carry a VIDEOINFOHEADER of the
  // picture below and a counted pUnk.
  std::vector<GUID> streams{MEDIATYPE_Video};
  LONG width = 4;
  LONG height = 2;
  WORD bitCount = 24;
  bool connectedFormat = true;  // false: the connected type has no format block
  // The stream's frame time in those types (AvgTimePerFrame), 0 unknown.
  REFERENCE_TIME frameTime = 0;
  // The AvgTimePerFrame of the last type the grabber was set to.
  REFERENCE_TIME frameTimeAsked = 0;

  // Frames that the graph delivers to the grabber's callback after Run,
  // lending at most `buffers` samples at once: the next waits for one that
  // the callback keeps to come back.
  std::vector<Sample> samples;
  int buffers = 3;

  // The graph: whether it offers frame positions (TIME_FORMAT_FRAME); its
  // duration, in whichever time format is set; one E_ABORT per position
  // (the position that GetCurrentPosition gives after it): the stream ends
  // only once those timed waits are over (or an infinite wait begins);
  // then `waitResult`.
  bool framePositions = true;
  REFERENCE_TIME duration = 1000;
  std::vector<REFERENCE_TIME> positions;
  HRESULT waitResult = S_OK;
  // What a failed `waitResult` leaves as its reason (none when empty).
  std::string waitReason;
  // The console interrupts the run (as Ctrl-C would) once the graph has
  // delivered this many samples; the graph then stops at its next one
  // when the job stops it, its position being `stoppedAt`.
  size_t interruptAfter = SIZE_MAX;
  REFERENCE_TIME stoppedAt = 0;

  // The render engine's answer to GetGroupOutputPin (a pin only with S_OK).
  HRESULT groupPinResult = S_OK;

 private:
  host::ClassFactory previousMediaDet_;
  host::ClassFactory previousTimeline_;
  host::ClassFactory previousRenderEngine_;
  host::ClassFactory previousBuilder_;
};

}  // namespace fake
