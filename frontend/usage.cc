/*
 * Prints the program's usage, help and version texts. The fixed screen is a table whose line count
 * and widths are checked at compile time, and one printing routine serves both the error path and
 * the help path. The error path adds its reason on the error output and ends the process, while
 * help and version write to standard output and return to the caller.
 */
#include "frontend/usage.h"

#include "host/console.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// Every text line goes out filled with spaces to this width; blank lines
// stay empty.
constexpr std::string_view::size_type kWidth = 71;

// These lines go through a stream and never serve as a printf format, so the percent sign in
// test%3.3d.bmp prints as written.
constexpr std::string_view kLines[] = {
    "-----------------------------------------------------------------------",
    "       Kadro : Video & Bitmaps manipulation program for Windows",
    "",
    "            Author:    the Kadro developers",
    "            Date  :    March 30, 2002",
    "-----------------------------------------------------------------------",
    " Kadro : A console program to extract the frames of a video to",
    " bitmap files or to create a video file given bitmap files.",
    "",
    " Usage: Kadro [-range start end] [-framerate rate] input output",
    "     -range     specify the range of interests. absolute position",
    "                in original sequence. 'start' and 'end' frame number",
    "     -framerate the frame rate of the output sequence, default is 30",
    "     input :    input to the program, video file or BMP files",
    "     output:    output of the program, BMP files or video file.",
    " e.g.",
    "     Kadro -range 50 150 test.avi test%3.3d.bmp",
    "         Extract the frames [50 150] of test.avi to test050.bmp,",
    "         test051.bmp, ... , test150.bmp",
    "     Kadro -framerate 15 img*.bmp out.avi",
    "         Create a 15 frame /sec out.avi file based on given bitmap",
    "         sequence. The image sequence must be named in sequential",
    "         e.g. img003.bmp, img004.bmp, ...",
};
// Adjacent literals join when a comma is missing, which would drop the count to 22 and stop the
// build here.
static_assert(std::size(kLines) == 23);

// After the screen in --help: one line per option that the screen doesn't
// show.
constexpr std::string_view kOptionLines[] = {
    "     -time start end  the frames from start to end seconds of the video (decimals; end 0: to its end)",
    "     -manifest FILE   also writes FILE, .csv or .json: each frame file's name, number, time, key and damage",
    "     -keyframes       writes only the keyframes among the frames chosen, decoding no others",
    "     -size WxH        the size of the frames written or of the video made; 0 for one side follows the aspect",
    "     -quality Q       the quality of JPEG and WebP frames, 1 to 100 (JPEG on libjpeg's scale)",
    "     --help           this screen",
    "     --version        the program's version",
};

// Guards the subtraction in PrintScreen: it is unsigned, so a line of 72 characters would wrap to
// a huge padding length instead of -1.
constexpr bool FitsWidth() {
  for (std::string_view line : kLines) {
    if (line.size() > kWidth) return false;
  }
  return true;
}
static_assert(FitsWidth());

void PrintScreen() {
  for (std::string_view line : kLines) {
    std::cout << line;
    // " e.g." has 5 characters and gets 66 spaces.
    if (!line.empty()) std::cout << std::string(kWidth - line.size(), ' ');
    std::cout << '\n' << std::flush;
  }
}

}  // namespace

void PrintUsage(std::string_view reason) {
  PrintScreen();
  // A string_view need not end in NUL, so the precision bounds what is read.
  if (!reason.empty()) std::fprintf(host::ErrorOutput(), "%.*s\n", static_cast<int>(reason.size()), reason.data());
  std::exit(-1);
}

void PrintHelp() {
  PrintScreen();
  // These lines may exceed 71 characters, so they go out without padding and outside the width
  // check.
  for (std::string_view line : kOptionLines) std::cout << line << '\n';
  std::cout << std::flush;
}

void PrintVersion() { std::cout << "kadro " << KADRO_VERSION << '\n' << std::flush; }
