/*
 * Takes a command line from its options to an exit status. KadroMain answers help, version and
 * refused options itself, then initialises COM around RunJob, which chooses the job, checks the
 * settings it takes and calls it through Jobs. A command line that fits no job leaves through
 * PrintUsage, which ends the process.
 */
#include "frontend/kadro_main.h"

#include <cstdio>
#include <string>

#include "assemble/bitmaps_to_video.h"
#include "common/failure.h"
#include "extract/extract_frames.h"
#include "frontend/extraction_settings.h"
#include "frontend/job_choice.h"
#include "frontend/options.h"
#include "frontend/sequence_by_search.h"
#include "frontend/usage.h"
#include "host/com_library.h"

namespace {

// The job a command line asks for, or the usage screen when it fits none.
HRESULT RunJob(char** arguments, int argumentsLeft, const RunSettings& settings, const Jobs& jobs) {
  LPCSTR input = arguments[0];
  LPCSTR output = argumentsLeft >= 2 ? arguments[1] : nullptr;
  const Job job = ChooseJob(input, output, argumentsLeft);
  if (job == Job::kExtraction) {
    ExtractionOptions options;
    // The checks run in this order, so with a bad -time and a bad rate only the line about the
    // time is printed.
    RETURN_IF_FAILED_REPORTED(ReadExtractionSettings(settings, &options));
    RETURN_IF_FAILED_REPORTED(CheckRateText(settings));
    options.picture = settings.picture;
    return jobs.extractFrames(input, output, settings.start, settings.end, settings.dFrameRate, options);
  }
  if (IsBitmapSequence(input)) {
    // The scan comes first: its failures end the run whatever follows.
    const BitmapSequence sequence = ResolveBitmapSequence(input, settings.start, settings.end);
    if (job != Job::kUsage) {
      RETURN_IF_FAILED_REPORTED(RefuseExtractionSettings(settings));
      RETURN_IF_FAILED_REPORTED(CheckRateText(settings));
      return jobs.bitmapsToVideo(sequence.firstImage.c_str(), job == Job::kAssembly ? output : nullptr,
                                 sequence.frameCount, settings.dFrameRate, settings.picture);
    }
  }
  // No return follows since PrintUsage doesn't come back; KadroMain's CoUninitialize isn't reached
  // on this path either.
  PrintUsage(WhyNoJob(arguments, argumentsLeft));
}

}  // namespace

int KadroMain(int argc, char** argv) { return KadroMain(argc, argv, Jobs{ExtractFrames, BitmapsToVideo}); }

int KadroMain(int argc, char** argv, const Jobs& jobs) {
  if (argc < 2) PrintUsage();
  CommandLine line;
  std::string misfit;
  if (!ParseOptions(argc, argv, &line, &misfit)) PrintUsage(misfit);
  // Help and version are answered before the refusal is looked at and before COM is initialised.
  if (line.request == Request::kHelp) {
    PrintHelp();
    return 0;
  }
  if (line.request == Request::kVersion) {
    PrintVersion();
    return 0;
  }
  // Before any work, whatever the rest of the line.
  if (!line.refusal.empty()) {
    std::fputs(line.refusal.c_str(), stdout);
    return 1;
  }

  CoInitialize(nullptr);
  // The offset makes the input arguments[0] for RunJob, with the output, if there is one, after
  // it.
  const HRESULT hr = RunJob(argv + line.inputIndex, line.argumentsLeft, line.settings, jobs);
  CoUninitialize();
  // S_FALSE is a success code, so a job that returns it still exits with 0.
  return SUCCEEDED(hr) ? 0 : 1;
}
