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

// A copy of the video `source` as phones store a turned one, with a
// display rotation of `degrees` in its stream (ffprobe's sign); empty when
// ffmpeg failed.
std::string MakeTurnedMedia(const std::string& name, const std::string& source, int degrees);

// What `ffprobe -v quiet <arguments> <path>` prints; empty when it failed.
std::string ProbeOutput(const std::string& arguments, const std::string& path);

// The number of frames that ffprobe decodes from the file's first video
// stream; -1 when ffprobe failed.
int CountFrames(const std::string& path);

// Writes `bytes` to <scratch>/<name> and returns its path.
std::string MakeFile(const std::string& name, const std::string& bytes);

// The bytes of a JPEG file with an Exif orientation tag (1 to 8, as cameras
// write it: 6 is a photo to be shown a quarter turn clockwise) put in after
// its start marker.
std::string WithOrientation(const std::string& jpeg, int orientation);

}  // namespace fake
