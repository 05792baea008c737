// The options at the front of the command line, in any order, repeatable,
// the later one winning: "-range start end", "-framerate rate", "-time start
// end", "-manifest FILE", "-keyframes", "-size WxH", "-quality Q", and "--help" and
// "--version", which ask for no job.
#pragma once

#include <string>

#include "common/picture_options.h"
#include "host/com_base.h"

// The settings of one run, passed by value to the job.
struct RunSettings {
  LONG start = 0;
  LONG end = 0;
  double dFrameRate = 30.0;
  PictureOptions picture;
  // The texts as given, null where the option is not: a refusal quotes
  // them, and -time is read by the job choice (time_range.h).
  LPCSTR rateText = nullptr;
  LPCSTR rangeText = nullptr;  // -range's start
  LPCSTR timeStart = nullptr;
  LPCSTR timeEnd = nullptr;
  LPCSTR manifest = nullptr;
  bool keyframes = false;
};

// What the command line asks for besides a job.
enum class Request { kJob, kHelp, kVersion };

// The command line once the options are read: argv[inputIndex] is `input`,
// and argumentsLeft counts it and every argument after it.
struct CommandLine {
  RunSettings settings;
  Request request = Request::kJob;
  int inputIndex = 0;
  int argumentsLeft = 0;
  // Why the last -size and -quality given can't be used; empty when they
  // can.
  std::string sizeRefusal;
  std::string qualityRefusal;
  // The line that refuses the first value that can't be used (a size or a
  // quality); empty when every value can.
  std::string refusal;
};

// Reads the options from argv[1] on; "--help" or "--version" ends the
// reading. False when an option lacks its values or no argument is left for
// `input`, with the reason in *misfit; nothing past argv[argc - 1] is read.
bool ParseOptions(int argc, char** argv, CommandLine* line, std::string* misfit = nullptr);

// Whether `text` is the exact name of an option.
bool IsOptionName(LPCSTR text);
