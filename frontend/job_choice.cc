/*
 * Picks the job by the spelling and number of the arguments after the options, and words the
 * reason when none fits. The input is judged first: a sequence can be previewed or assembled,
 * anything else can only be extracted.
 */
#include "frontend/job_choice.h"

#include <cstring>

#include "common/output_container.h"
#include "frontend/options.h"
#include "host/file_io.h"

bool IsBitmapSequence(LPCSTR input) { return std::strpbrk(input, "%*") != nullptr; }

Job ChooseJob(LPCSTR input, LPCSTR output, int argumentsLeft) {
  if (IsBitmapSequence(input)) {
    if (argumentsLeft == 1) return Job::kPreview;
    // The count is tested first because output is null when one argument is left.
    if (argumentsLeft == 2 && OutputContainerOf(output) != nullptr) return Job::kAssembly;
    return Job::kUsage;
  }
  if (argumentsLeft == 2 && std::strchr(output, '%') != nullptr) return Job::kExtraction;
  return Job::kUsage;
}

// Meant for arguments that ChooseJob answered with kUsage; at least the input must be there. The
// first reason that fits is returned.
std::string WhyNoJob(char** arguments, int argumentsLeft) {
  const std::string input = arguments[0];
  // A name that is no file, spelt as an option: a mistyped one.
  if (input.size() > 1 && input[0] == '-' && GetFileAttributesA(input.c_str()) == INVALID_FILE_ATTRIBUTES)
    return input + " is not an option";
  // This comes before the counting: "clip.avi -range 1 2" would otherwise be told that "1" is one
  // argument too many.
  for (int i = 1; i < argumentsLeft; ++i) {
    if (IsOptionName(arguments[i])) {
      return std::string(arguments[i]) + " comes after the input " + input + ": options go before it";
    }
  }
  const bool sequence = IsBitmapSequence(input.c_str());
  if (argumentsLeft == 1)
    return "no output follows " + input + ": frame files are named by a pattern such as f%05d.bmp";
  if (argumentsLeft > 2) return std::string(arguments[2]) + " is one argument too many";
  const std::string output = arguments[1];
  if (!sequence) {
    return output + " holds no %: " + input + " becomes frame files named by a pattern such as f%05d.bmp";
  }
  std::string names;
  // The last extension is joined with " or ", the earlier ones with commas, as in ".mkv, .webm or
  // .gif".
  for (const OutputContainer* c = OutputContainersBegin(); c != OutputContainersEnd(); ++c) {
    names += std::string(names.empty() ? "" : c + 1 == OutputContainersEnd() ? " or " : ", ") + c->extension;
  }
  return output + " names no video that " + input + " can become: its name ends in " + names;
}
