// The options and the choice of job, over any arguments: nothing past
// argv[argc - 1] is read, the job fits the arguments left, and a command
// line that fits no job says why.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/output_container.h"
#include "frontend/job_choice.h"
#include "frontend/options.h"

namespace {

// A video is asked for by ".avi" anywhere, or by the end of the name in
// any case: one of the containers' extensions.
bool NamesVideo(const char* output) {
  if (std::strstr(output, ".avi") != nullptr) return true;
  const size_t length = std::strlen(output);
  for (const OutputContainer* c = OutputContainersBegin(); c != OutputContainersEnd(); ++c) {
    const size_t n = std::strlen(c->extension);
    if (length >= n && strcasecmp(output + length - n, c->extension) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The arguments, NUL-separated, after the program's name; each in a
  // block of its own, so that reading past one is seen.
  std::vector<std::string> texts(1, "kadro");
  texts.emplace_back();
  for (size_t i = 0; i < size && texts.size() < 12; ++i) {
    if (data[i] == 0) {
      texts.emplace_back();
    } else {
      texts.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<std::vector<char>> blocks;
  std::vector<char*> argv;
  for (const std::string& text : texts) blocks.emplace_back(text.c_str(), text.c_str() + text.size() + 1);
  for (auto& block : blocks) argv.push_back(block.data());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);

  CommandLine line;
  std::string misfit;
  if (!ParseOptions(argc, argv.data(), &line, &misfit)) {
    if (misfit.empty()) std::abort();
    return 0;
  }
  if (line.request != Request::kJob) return 0;
  if (line.inputIndex < 1 || line.inputIndex >= argc || line.argumentsLeft != argc - line.inputIndex) std::abort();
  const char* input = argv[static_cast<size_t>(line.inputIndex)];
  const char* output = line.argumentsLeft >= 2 ? argv[static_cast<size_t>(line.inputIndex) + 1] : nullptr;
  switch (ChooseJob(input, output, line.argumentsLeft)) {
    case Job::kUsage:
      if (line.argumentsLeft == 2 && IsBitmapSequence(input) && NamesVideo(output)) std::abort();
      if (WhyNoJob(argv.data() + line.inputIndex, line.argumentsLeft).empty()) std::abort();
      break;
    case Job::kPreview:
      if (line.argumentsLeft != 1 || !IsBitmapSequence(input)) std::abort();
      break;
    case Job::kAssembly:
      if (line.argumentsLeft != 2 || !IsBitmapSequence(input) || !NamesVideo(output)) std::abort();
      break;
    case Job::kExtraction:
      if (line.argumentsLeft != 2 || IsBitmapSequence(input) || std::strchr(output, '%') == nullptr) std::abort();
      break;
  }
  return 0;
}
