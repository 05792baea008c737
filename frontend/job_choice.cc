/*
 * Picks the job from the '%' or '*' in the names and the number of arguments left.
 */
#include "frontend/job_choice.h"

#include <cstring>

#include "common/output_container.h"

bool IsBitmapSequence(LPCSTR input) { return std::strpbrk(input, "%*") != nullptr; }

Job ChooseJob(LPCSTR input, LPCSTR output, int argumentsLeft) {
  if (IsBitmapSequence(input)) {
    if (argumentsLeft == 1) return Job::kPreview;
    // The output is read only with two arguments left, so a preview needs none.
    if (argumentsLeft == 2 && OutputContainerOf(output) != nullptr) return Job::kAssembly;
    return Job::kUsage;
  }
  if (argumentsLeft == 2 && std::strchr(output, '%') != nullptr) return Job::kExtraction;
  return Job::kUsage;
}
