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
  read.inputIndex = at;
  read.argumentsLeft = argc - at;
  *line = read;
  return true;
}
