// A bitmap sequence found by directory search, named by a wildcard (img*.bmp)
// or a printf pattern (img%03d.bmp): its first match and the number of matches.
#pragma once

#include <string>

#include "host/com_base.h"

struct BitmapSequence {
  std::string firstImage;
  LONG frameCount = 0;
};

// Lists the matches of `input` in directory-search order and takes those at
// positions start..end (an end of 0 or less: to the last; a negative start
// counts as 0). Prints its message and ends the process with exit status -1
// when nothing matches, fewer than start + 1 files match, or a path would
// exceed 259 characters.
BitmapSequence ResolveBitmapSequence(LPCSTR input, LONG start, LONG end);
