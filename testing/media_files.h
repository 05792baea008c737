// Media files for tests, made at test time with the ffmpeg command line in
// a scratch folder that goes away with the test program.
#pragma once

#include <string>

#include "testing/temp_folder.h"

namespace fake {

// The test program's scratch folder, made on first use.
const kadro_test::TempFolder& Scratch();

// Runs `ffmpeg -y <arguments> <scratch>/<name>` quietly and returns the
// file's path; empty when ffmpeg failed.
std::string MakeMedia(const std::string& name, const std::string& arguments);

// The number of frames that ffprobe decodes from the file's first video
// stream; -1 when ffprobe failed.
int CountFrames(const std::string& path);

// Writes `bytes` to <scratch>/<name> and returns its path.
std::string MakeFile(const std::string& name, const std::string& bytes);

}  // namespace fake
