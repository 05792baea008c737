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

struct Option {
  const char* name;
  const char* values;  // as the reason for a missing value shows them
  int count;           // of values
  void (*read)(char** values, CommandLine* line);
};

// One entry per option, in the order of the usage screen and --help.
constexpr Option kOptions[] = {
    {"-range", "start end", 2,
     [](char** v, CommandLine* line) {
       line->settings.start = ReadInteger(v[0]);
       line->settings.end = ReadInteger(v[1]);
       line->settings.rangeText = v[0];
     }},
    {"-framerate", "rate", 1,
     [](char** v, CommandLine* line) {
       line->settings.dFrameRate = ReadRate(v[0]);
       line->settings.rateText = v[0];
     }},
    {"-time", "start end", 2,
     [](char** v, CommandLine* line) {
       line->settings.timeStart = v[0];
       line->settings.timeEnd = v[1];
     }},
    {"-manifest", "FILE", 1, [](char** v, CommandLine* line) { line->settings.manifest = v[0]; }},
    {"-keyframes", "", 0, [](char**, CommandLine* line) { line->settings.keyframes = true; }},
    {"-size", "WxH", 1,
     [](char** v, CommandLine* line) { line->sizeRefusal = ReadSize(v[0], &line->settings.picture); }},
    {"-quality", "Q", 1,
     [](char** v, CommandLine* line) { line->qualityRefusal = ReadQuality(v[0], &line->settings.picture); }},
    {"--help", "", 0, [](char**, CommandLine* line) { line->request = Request::kHelp; }},
    {"--version", "", 0, [](char**, CommandLine* line) { line->request = Request::kVersion; }},
};

const Option* Find(const char* text) {
  for (const Option& option : kOptions) {
    if (std::strcmp(text, option.name) == 0) return &option;
  }
  return nullptr;
}

}  // namespace

bool IsOptionName(LPCSTR text) { return Find(text) != nullptr; }

bool ParseOptions(int argc, char** argv, CommandLine* line, std::string* misfit) {
  CommandLine read;
  int at = 1;
  while (at < argc) {
    const Option* option = Find(argv[at]);
    if (option == nullptr) break;
    if (argc - at <= option->count) {
      if (misfit != nullptr) {
        *misfit = std::string(option->name) + " lacks " + (option->count == 1 ? "its value" : "its values") + ": " +
                  option->name + " " + option->values;
      }
      return false;
    }
    option->read(argv + at + 1, &read);
    at += 1 + option->count;
    if (read.request != Request::kJob) {
      *line = read;
      return true;
    }
  }
  if (at >= argc) {
    if (misfit != nullptr) *misfit = "no input follows the options";
    return false;
  }
  // Of each option's last value, the size's refusal first.
  read.refusal = !read.sizeRefusal.empty() ? read.sizeRefusal : read.qualityRefusal;
  read.inputIndex = at;
  read.argumentsLeft = argc - at;
  *line = read;
  return true;
}
