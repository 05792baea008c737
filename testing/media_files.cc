#include "testing/media_files.h"

#include <cstdio>
#include <cstdlib>

namespace fake {

const kadro_test::TempFolder& Scratch() {
  static const kadro_test::TempFolder folder;
  return folder;
}

std::string MakeMedia(const std::string& name, const std::string& arguments) {
  const std::string path = Scratch().Path(name);
  // As many encoding threads on every machine, as e2e/lib.sh's make_clip
  // runs: the bytes don't follow the machine's cores.
  const std::string command = "ffmpeg -nostdin -loglevel error -y " + arguments + " -threads 16 '" + path + "'";
  return std::system(command.c_str()) == 0 ? path : std::string();
}

std::string MakeTurnedMedia(const std::string& name, const std::string& source, int degrees) {
  // ffmpeg 6 and later say it with an input option, and ignore the rotate
  // tag that earlier ones take.
  static const bool inputOption =
      std::system("ffmpeg -hide_banner -h long 2>/dev/null | grep -e -display_rotation >/dev/null") == 0;
  const std::string turn = std::to_string(degrees);
  return MakeMedia(name, inputOption ? "-display_rotation " + turn + " -i '" + source + "' -c copy"
                                     : "-i '" + source + "' -c copy -metadata:s:v:0 rotate=" + turn);
}

int CountFrames(const std::string& path) {
  const std::string command =
      "ffprobe -v quiet -select_streams v:0 -count_frames -show_entries "
      "stream=nb_read_frames -of csv=p=0 '" +
      path + "'";
  FILE* probe = popen(command.c_str(), "r");
  if (probe == nullptr) return -1;
  // All of the output is read: a transport stream lists its streams again
  // under its programs, and ffprobe must not meet a closed pipe.
  int frames = -1;
  char line[64];
  while (std::fgets(line, sizeof line, probe) != nullptr) {
    if (frames < 0 && std::sscanf(line, "%d", &frames) != 1) frames = -1;
  }
  return pclose(probe) == 0 ? frames : -1;
}

std::string MakeFile(const std::string& name, const std::string& bytes) {
  Scratch().MakeFile(name, bytes);
  return Scratch().Path(name);
}

std::string WithOrientation(const std::string& jpeg, int orientation) {
  // APP1 of 34 bytes: "Exif", a big-endian TIFF header and one directory
  // holding the one tag 0x0112, a short.
  std::string exif(
      "\xff\xe1\x00\x22"
      "Exif\0\0"
      "MM\x00\x2a\x00\x00\x00\x08"
      "\x00\x01"
      "\x01\x12\x00\x03\x00\x00\x00\x01\x00?\x00\x00"
      "\x00\x00\x00\x00",
      36);
  exif[exif.find('?')] = static_cast<char>(orientation);
  return jpeg.substr(0, 2) + exif + jpeg.substr(2);
}

}  // namespace fake
