// The options at the front of the command line: "-range start end" and
// "-framerate rate", in any order, repeatable, the later one winning.
#pragma once

#include "host/com_base.h"

// The settings of one run, passed by value to the job.
struct RunSettings {
  LONG start = 0;
  LONG end = 0;
  double dFrameRate = 30.0;
};

// The command line once the options are read: argv[inputIndex] is `input`,
// and argumentsLeft counts it and every argument after it.
struct CommandLine {
  RunSettings settings;
  int inputIndex = 0;
  int argumentsLeft = 0;
};

// Reads the options from argv[1] on. False when an option lacks its values
// or no argument is left for `input`; nothing past argv[argc - 1] is read.
bool ParseOptions(int argc, char** argv, CommandLine* line);
