// The name pattern check: a pattern it lets through formats every frame
// number into a name of at most 259 characters, as the frame writer's
// buffer holds.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extract/name_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string pattern(reinterpret_cast<const char*>(data), size);
  if (FindPatternProblem(pattern.c_str()) != PatternProblem::kNone) return 0;
  for (const int number : {0, 1, 9, 10, 99999, 123456789, INT_MAX - 1, INT_MAX}) {
    char name[4096];
    const int length = std::snprintf(name, sizeof name, pattern.c_str(), number);
    if (length < 0 || static_cast<size_t>(length) > kMaxFrameNameLength) std::abort();
  }
  return 0;
}
