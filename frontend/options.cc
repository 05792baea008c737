#include "frontend/options.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Reads as atol does where long is 32 bits: strtol's reading, held to the
// range of LONG (long is 64 bits here, and atol has no defined overflow).
LONG ReadInteger(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(value);
}

// atof's reading, without its undefined overflow.
double ReadRate(const char* text) { return std::strtod(text, nullptr); }

}  // namespace

bool ParseOptions(int argc, char** argv, CommandLine* line) {
  RunSettings settings;
  int at = 1;
  while (at < argc) {
    if (std::strcmp(argv[at], "-range") == 0) {
      if (argc - at < 3) return false;
      settings.start = ReadInteger(argv[at + 1]);
      settings.end = ReadInteger(argv[at + 2]);
      at += 3;
    } else if (std::strcmp(argv[at], "-framerate") == 0) {
      if (argc - at < 2) return false;
      settings.dFrameRate = ReadRate(argv[at + 1]);
      at += 2;
    } else {
      break;
    }
  }
  if (at >= argc) return false;
  line->settings = settings;
  line->inputIndex = at;
  line->argumentsLeft = argc - at;
  return true;
}
