/*
 * Compares the whole usage screen, byte for byte, with a copy written out by hand, and then checks
 * its line count and widths separately.
 */
#include "frontend/usage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "testing/stdout_capture.h"
#include "testing/temp_folder.h"

namespace {

// Spelled out with its trailing spaces instead of being built from the table in usage.cc, so that
// a mistake in the padding or the table cannot repeat itself here. A change to the screen must be
// made in both places.
constexpr const char* kScreen =
    "-----------------------------------------------------------------------\n"
    "       Kadro : Video & Bitmaps manipulation program for Windows        \n"
    "\n"
    "            Author:    the Kadro developers                            \n"
    "            Date  :    March 30, 2002                                  \n"
    "-----------------------------------------------------------------------\n"
    " Kadro : A console program to extract the frames of a video to         \n"
    " bitmap files or to create a video file given bitmap files.            \n"
    "\n"
    " Usage: Kadro [-range start end] [-framerate rate] input output        \n"
    "     -range     specify the range of interests. absolute position      \n"
    "                in original sequence. 'start' and 'end' frame number   \n"
    "     -framerate the frame rate of the output sequence, default is 30   \n"
    "     input :    input to the program, video file or BMP files          \n"
    "     output:    output of the program, BMP files or video file.        \n"
    " e.g.                                                                  \n"
    "     Kadro -range 50 150 test.avi test%3.3d.bmp                        \n"
    "         Extract the frames [50 150] of test.avi to test050.bmp,       \n"
    "         test051.bmp, ... , test150.bmp                                \n"
    "     Kadro -framerate 15 img*.bmp out.avi                              \n"
    "         Create a 15 frame /sec out.avi file based on given bitmap     \n"
    "         sequence. The image sequence must be named in sequential      \n"
    "         e.g. img003.bmp, img004.bmp, ...                              \n";

TEST(UsageDeathTest, PrintsTheScreenAndExitsWithMinusOne) {
  kadro_test::TempFolder folder;
  // PrintUsage leaves through exit(-1), which arrives here as status 255.
  const std::string screen = kadro_test::StdoutOfExit(255, folder.Path("stdout"), [] { PrintUsage(); });
  EXPECT_EQ(screen, kScreen);

  // The shape on its own, so that a slip in the text above shows as such.
  std::istringstream lines(screen);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // Counted from 1, these are the two empty lines of the screen: the one after the title and the
    // one before "Usage:". They carry no padding, so their width is 0 and not 71.
    const bool blank = count == 3 || count == 9;
    EXPECT_EQ(line.size(), blank ? 0u : 71u) << "line " << count;
  }
  EXPECT_EQ(count, 23);
  // getline accepts a last line without its newline, so the count of 23 alone would not show that
  // one is missing.
  EXPECT_EQ(screen.back(), '\n');
}

}  // namespace
