#include "frontend/kadro_main.h"

#include <cstdio>

#include "assemble/bitmaps_to_video.h"
#include "extract/extract_frames.h"
#include "frontend/job_choice.h"
#include "frontend/options.h"
#include "frontend/sequence_by_search.h"
#include "frontend/usage.h"
#include "host/com_library.h"

namespace {

// The job a command line asks for, or the usage screen when it fits none.
HRESULT RunJob(LPCSTR input, LPCSTR output, int argumentsLeft, const RunSettings& settings, const Jobs& jobs) {
  const Job job = ChooseJob(input, output, argumentsLeft);
  if (job == Job::kExtraction) {
    return jobs.extractFrames(input, output, settings.start, settings.end, settings.dFrameRate, settings.picture);
  }
  if (IsBitmapSequence(input)) {
    // The scan comes first: its failures end the run whatever follows.
    const BitmapSequence sequence = ResolveBitmapSequence(input, settings.start, settings.end);
    if (job != Job::kUsage) {
      return jobs.bitmapsToVideo(sequence.firstImage.c_str(), job == Job::kAssembly ? output : nullptr,
                                 sequence.frameCount, settings.dFrameRate, settings.picture);
    }
  }
  PrintUsage();
}

}  // namespace

int KadroMain(int argc, char** argv) { return KadroMain(argc, argv, Jobs{ExtractFrames, BitmapsToVideo}); }

int KadroMain(int argc, char** argv, const Jobs& jobs) {
  if (argc < 2) PrintUsage();
  CommandLine line;
  if (!ParseOptions(argc, argv, &line)) PrintUsage();
  // Before any work, whatever the rest of the line.
  if (!line.refusal.empty()) {
    std::fputs(line.refusal.c_str(), stdout);
    return 1;
  }

  CoInitialize(nullptr);
  LPCSTR input = argv[line.inputIndex];
  LPCSTR output = line.argumentsLeft >= 2 ? argv[line.inputIndex + 1] : nullptr;
  const HRESULT hr = RunJob(input, output, line.argumentsLeft, line.settings, jobs);
  CoUninitialize();
  return SUCCEEDED(hr) ? 0 : 1;
}
