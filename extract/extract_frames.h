#pragma once

#include "common/picture_options.h"
#include "host/com_base.h"

// What a command line adds to an extraction beyond the first design's
// settings.
struct ExtractionOptions {
  // -time: only the frames whose time from the video's first frame lies in
  // [timeStart, timeEnd) seconds; a timeEnd of 0 sets no end.
  bool byTime = false;
  double timeStart = 0.0;
  double timeEnd = 0.0;
  // -manifest: the CSV or JSON file that lists the frame files written;
  // null for none.
  LPCSTR manifest = nullptr;
  // -size and -quality.
  PictureOptions picture;
  // -keyframes: only keyframes are written, the graph decoding only those
  // where it can (ICodecAPI's thumbnail mode).
  bool keyframes = false;
};

// Writes the frames of a video as picture files named by outPattern; the
// overload with options as a command line adds them.
HRESULT ExtractFrames(LPCSTR pVideoName, LPCSTR outPattern, LONG start, LONG end, double dFrameRate);
HRESULT ExtractFrames(LPCSTR pVideoName, LPCSTR outPattern, LONG start, LONG end, double dFrameRate,
                      const ExtractionOptions& options);
