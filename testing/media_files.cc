#include "testing/media_files.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fake {

const kadro_test::TempFolder& Scratch() {
  static const kadro_test::TempFolder folder;
  return folder;
}

#ifdef _WIN32
namespace {

// Under wine the ffmpeg command line is Linux's, started by wine's
// `start /unix`, which neither waits for it nor passes on its exit status:
// a shell writes the status to a file when it is done, and its files have
// their Linux names, which wine tells.
std::string UnixPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  static const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) return std::string();
  const std::wstring wide(path.begin(), path.end());
  char* unix = toUnix(wide.c_str());
  if (unix == nullptr) return std::string();
  std::string name(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return name;
}

// Runs a shell command on Linux: its exit status, -1 when it did not end
// in two minutes.
int RunLinux(const std::string& command) {
  static int runs = 0;
  const std::string status = Scratch().Path("linux-" + std::to_string(++runs) + ".status");
  // Quotes of the command stay quotes for the shell.
  std::string quoted;
  for (const char c : command) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  std::system(("start /unix /bin/sh -c \"" + quoted + "; echo $? >'" + UnixPath(status) + ".part' && mv '" +
               UnixPath(status) + ".part' '" + UnixPath(status) + "'\"")
                  .c_str());
  for (int waited = 0; waited < 12000; ++waited) {
    if (FILE* file = std::fopen(status.c_str(), "r")) {
      int code = -1;
      if (std::fscanf(file, "%d", &code) != 1) code = -1;
      std::fclose(file);
      return code;
    }
    Sleep(10);
  }
  return -1;
}

}  // namespace

// Files of the scratch folder named in the arguments get their Linux names.
std::string MakeMedia(const std::string& name, const std::string& arguments) {
  const std::string path = Scratch().Path(name);
  const std::string folder = Scratch().Path("");
  std::string onLinux = arguments;
  for (size_t at = onLinux.find(folder); at != std::string::npos; at = onLinux.find(folder, at)) {
    const std::string replaced = UnixPath(folder);
    onLinux.replace(at, folder.size(), replaced);
    at += replaced.size();
  }
  const std::string command = "ffmpeg -nostdin -loglevel error -y " + onLinux + " '" + UnixPath(path) + "'";
  return RunLinux(command) == 0 ? path : std::string();
}

std::string ProbeOutput(const std::string& arguments, const std::string& path) {
  const std::string printed = path + ".probed";
  const std::string command =
      "ffprobe -v quiet " + arguments + " '" + UnixPath(path) + "' >'" + UnixPath(printed) + "'";
  return RunLinux(command) == 0 ? kadro_test::ReadFileBytes(printed) : std::string();
}
#else
std::string MakeMedia(const std::string& name, const std::string& arguments) {
  const std::string path = Scratch().Path(name);
  // As many encoding threads on every machine, as e2e/lib.sh's make_clip
  // runs: the bytes don't follow the machine's cores.
  const std::string command = "ffmpeg -nostdin -loglevel error -y " + arguments + " -threads 16 '" + path + "'";
  return std::system(command.c_str()) == 0 ? path : std::string();
}

std::string ProbeOutput(const std::string& arguments, const std::string& path) {
  const std::string command = "ffprobe -v quiet " + arguments + " '" + path + "'";
  FILE* probe = popen(command.c_str(), "r");
  if (probe == nullptr) return std::string();
  // All of the output is read: ffprobe must not meet a closed pipe.
  std::string printed;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, probe)) > 0;) printed.append(buffer, n);
  return pclose(probe) == 0 ? printed : std::string();
}
#endif

std::string MakeTurnedMedia(const std::string& name, const std::string& source, int degrees) {
  // ffmpeg 6 and later say it with an input option, and ignore the rotate
  // tag that earlier ones take. (Under wine the shell isn't there to ask:
  // the Windows tests run on Debian 12's ffmpeg, which takes the tag.)
  static const bool inputOption =
      std::system("ffmpeg -hide_banner -h long 2>/dev/null | grep -e -display_rotation >/dev/null") == 0;
  const std::string turn = std::to_string(degrees);
  return MakeMedia(name, inputOption ? "-display_rotation " + turn + " -i '" + source + "' -c copy"
                                     : "-i '" + source + "' -c copy -metadata:s:v:0 rotate=" + turn);
}

// A transport stream lists its streams again under its programs: the
// first line counts.
int CountFrames(const std::string& path) {
  const std::string printed =
      ProbeOutput("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0", path);
  int frames = -1;
  return std::sscanf(printed.c_str(), "%d", &frames) == 1 ? frames : -1;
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
