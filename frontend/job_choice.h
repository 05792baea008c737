// The job that a command line asks for, from the shape of what follows its
// options.
#pragma once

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
