// The job that a command line asks for, from the shape of what follows its
// options.
#pragma once

#include <string>

#include "host/com_base.h"

enum class Job {
  kUsage,       // fits no job
  kPreview,     // a bitmap sequence alone: shown on screen
  kAssembly,    // a bitmap sequence and an output naming a video (common/output_container.h)
  kExtraction,  // a video and an output holding "%"
};

// Either character names a bitmap sequence; "?" alone does not.
bool IsBitmapSequence(LPCSTR input);

// `output` is null when only the input is left (argumentsLeft 1).
Job ChooseJob(LPCSTR input, LPCSTR output, int argumentsLeft);

// Why the arguments from `input` on (argumentsLeft of them) fit no job, in
// one line: an unknown option, an option after the input, a missing
// output or one too many, or an output that the input can't become.
std::string WhyNoJob(char** arguments, int argumentsLeft);
