#pragma once

#include "common/picture_options.h"
#include "extract/extract_frames.h"
#include "host/com_base.h"

// The two jobs a command line can start.
using ExtractFramesJob = HRESULT (*)(LPCSTR pVideoName, LPCSTR outPattern, LONG start, LONG end, double dFrameRate,
                                     const ExtractionOptions& options);
using BitmapsToVideoJob = HRESULT (*)(LPCSTR firstImage, LPCSTR outAvi, LONG frameCount, double dFrameRate,
                                      const PictureOptions& picture);
struct Jobs {
  ExtractFramesJob extractFrames;
  BitmapsToVideoJob bitmapsToVideo;
};

// The program: options, job choice, and the job's run with COM initialised.
// Returns the exit status (0 when the job succeeded or help was asked for,
// 1 when it failed or a size or quality could not be used); command lines
// that fit no job end the process with exit status -1.
int KadroMain(int argc, char** argv);
// The same with the jobs given, so that tests can see which one runs.
int KadroMain(int argc, char** argv, const Jobs& jobs);
