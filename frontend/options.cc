#include "frontend/options.h"

#include <cerrno>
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

// A side of -size: decimal digits alone, at most kLargestSide; *end is
// the character after them.
bool ReadSide(const char* text, LONG* side, const char** end) {
  if (*text < '0' || *text > '9') return false;
  char* after = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &after, 10);
  if (errno != 0 || value > static_cast<unsigned long>(kLargestSide)) return false;
  *side = static_cast<LONG>(value);
  *end = after;
  return true;
}

// "WxH"; else the line that says why not.
std::string ReadSize(const char* text, PictureOptions* picture) {
  LONG width = 0;
  LONG height = 0;
  const char* at = text;
  const bool read =
      ReadSide(at, &width, &at) && (*at == 'x' || *at == 'X') && ReadSide(at + 1, &height, &at) && *at == '\0';
  if (!read) {
    return std::string("The size ") + text +
           " is not WxH: two whole numbers of pixels from 0 to 16384, such as 640x480, one of them 0 to follow "
           "the picture's aspect.\r\n";
  }
  if (width == 0 && height == 0) return std::string("The size ") + text + " gives no side: at most one can be 0.\r\n";
  picture->width = width;
  picture->height = height;
  return std::string();
}

// A whole number from 1 to 100; else the line that says why not.
std::string ReadQuality(const char* text, PictureOptions* picture) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || value < 1 || value > 100)
    return std::string("The quality ") + text + " is not a whole number from 1 to 100.\r\n";
  picture->quality = static_cast<LONG>(value);
  return std::string();
}

}  // namespace

const char* const kMoreOptionLines[] = {
    "-size WxH   the size of the frames written or of the video made; 0 for one side follows the aspect",
    "-quality Q  the quality of JPEG and WebP frames, 1 to 100 (JPEG on libjpeg's scale)",
    nullptr,
};

bool ParseOptions(int argc, char** argv, CommandLine* line) {
  RunSettings settings;
  // Of each option's last value: a later one replaces an earlier one.
  std::string sizeRefusal;
  std::string qualityRefusal;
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
    } else if (std::strcmp(argv[at], "-size") == 0) {
      if (argc - at < 2) return false;
      sizeRefusal = ReadSize(argv[at + 1], &settings.picture);
      at += 2;
    } else if (std::strcmp(argv[at], "-quality") == 0) {
      if (argc - at < 2) return false;
      qualityRefusal = ReadQuality(argv[at + 1], &settings.picture);
      at += 2;
    } else {
      break;
    }
  }
  if (at >= argc) return false;
  line->settings = settings;
  line->refusal = !sizeRefusal.empty() ? sizeRefusal : qualityRefusal;
  line->inputIndex = at;
  line->argumentsLeft = argc - at;
  return true;
}
