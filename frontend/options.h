// The options at the front of the command line: "-range start end",
// "-framerate rate", "-size WxH" and "-quality Q", in any order,
// repeatable, the later one winning.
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
};

// The command line once the options are read: argv[inputIndex] is `input`,
// and argumentsLeft counts it and every argument after it.
struct CommandLine {
  RunSettings settings;
  int inputIndex = 0;
  int argumentsLeft = 0;
  // The line that refuses the first value that can't be used (a size or a
  // quality); empty when every value can.
  std::string refusal;
};

// Reads the options from argv[1] on. False when an option lacks its values
// or no argument is left for `input`; nothing past argv[argc - 1] is read.
bool ParseOptions(int argc, char** argv, CommandLine* line);

// The options that the usage screen doesn't show, one line each.
extern const char* const kMoreOptionLines[];
