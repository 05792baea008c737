/*
 * Runs ParseOptions over literal argument lists and checks the settings, positions and refusal
 * lines it leaves in a CommandLine. Every list goes through one helper that puts a program path in
 * front, so index 1 is the first argument of the list. The text settings are pointers into the
 * arguments, and the helper's static storage is replaced on each call: check them before parsing
 * again.
 */
#include "frontend/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Arguments after the program path.
// The texts live on, as argv's do.
bool Parse(std::vector<std::string> arguments, CommandLine* line, std::string* misfit = nullptr) {
  // Static because settings such as timeStart point into these strings; a local vector would leave
  // them dangling once Parse returns.
  static std::vector<std::string> texts;
  texts = std::move(arguments);
  // Must come before the pointers are taken: inserting at the front moves the strings, and a short
  // string may keep its characters inside the object itself.
  texts.insert(texts.begin(), "kadro");
  std::vector<char*> argv;
  for (std::string& argument : texts) argv.push_back(argument.data());
  // Ends the array as main's argv ends; argc comes from texts, so this null is not counted.
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(texts.size()), argv.data(), line, misfit);
}

// In each row argumentsLeft is the number of arguments + 1 - inputIndex: eight arguments with the
// input at 7 leave 2.
struct OptionCase {
  std::vector<std::string> arguments;
  LONG start;
  LONG end;
  double dFrameRate;
  int inputIndex;
  int argumentsLeft;
};

TEST(OptionsTest, ReadsSettingsAsAtolAndAtofDo) {
  // A 30.0 is the default of RunSettings, kept when no -framerate is given. "abc" gives 0.0
  // instead, since strtod finds no number and its zero replaces the default.
  const OptionCase cases[] = {
      {{"clip.avi", "f%04d.bmp"}, 0, 0, 30.0, 1, 2},
      {{"-range", "50", "150", "test.avi", "test%3.3d.bmp"}, 50, 150, 30.0, 4, 2},
      {{"-range", "1", "2", "-range", "3", "4", "clip.avi", "f%d.bmp"}, 3, 4, 30.0, 7, 2},
      {{"-framerate", "15", "-range", "1", "2", "-framerate", "20", "in"}, 1, 2, 20.0, 8, 1},
      {{"-framerate", "abc", "img*.bmp", "out.avi"}, 0, 0, 0.0, 3, 2},
      {{"-range", "12abc", "abc", "-framerate", "12.5fps", "in"}, 12, 0, 12.5, 6, 1},
      {{"-range", "  -7", "+8x", "-framerate", " 1e1", "in"}, -7, 8, 10.0, 6, 1},
      {{"-range", "5", "2", "-framerate", "-3", "in"}, 5, 2, -3.0, 6, 1},
      // The values are simply the next arguments, option names included.
      {{"-range", "-framerate", "5", "in"}, 0, 5, 30.0, 4, 1},
      {{"-framerate", "-range", "in"}, 0, 0, 0.0, 3, 1},
      // Beyond 32 bits a value stays at the nearest end of LONG.
      {{"-range", "99999999999", "-99999999999", "in"}, INT32_MAX, INT32_MIN, 30.0, 4, 1},
      // Only the exact names are options, and none after `input`.
      {{"-RANGE", "1", "2", "clip.avi", "f%d.bmp"}, 0, 0, 30.0, 1, 5},
      {{"-range=1", "in"}, 0, 0, 30.0, 1, 2},
      {{"clip.avi", "-range", "1", "2"}, 0, 0, 30.0, 1, 4},
      {{"in", "-framerate", "15", "out"}, 0, 0, 30.0, 1, 4},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    CommandLine line;
    // Stops the test at a failed row: ParseOptions fills the line only on success, so the checks
    // below would compare defaults.
    ASSERT_TRUE(Parse(c.arguments, &line));
    EXPECT_EQ(line.settings.start, c.start);
    EXPECT_EQ(line.settings.end, c.end);
    EXPECT_DOUBLE_EQ(line.settings.dFrameRate, c.dFrameRate);
    EXPECT_EQ(line.inputIndex, c.inputIndex);
    EXPECT_EQ(line.argumentsLeft, c.argumentsLeft);
  }
}

TEST(OptionsTest, RefusesOptionsThatRunPastTheArgumentsOrLeaveNoInput) {
  // Two checks refuse these. "-range 1" has argc 3, and the 2 arguments left from the option on
  // don't exceed its 2 values; "-range 1 2" passes that check, but then the position reaches argc.
  const std::vector<std::string> cases[] = {
      {},
      {"-range"},
      {"-range", "1"},
      {"-range", "1", "2"},
      {"-framerate"},
      {"-framerate", "15"},
      {"-framerate", "15", "-range", "1", "2"},
      {"-range", "1", "2", "-framerate"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    CommandLine line;
    EXPECT_FALSE(Parse(arguments, &line));
  }
}

// -size and -quality take one value each, in the same loop as the others;
// a value that can't be used leaves its line, the last value of each
// option counting.
TEST(OptionsTest, ReadsSizeAndQualityOrTheLineThatRefusesThem) {
  // A refused value leaves the picture as it was: after "8x6", "-8x6" sets the refusal while 8 and
  // 6 stay. A good later value clears an earlier refusal, and with both options refused the size's
  // line is reported, even if -quality came first.
  const struct {
    std::vector<std::string> arguments;
    LONG width, height, quality;
    std::string refusal;
  } cases[] = {
      {{"-size", "640x480", "in", "out"}, 640, 480, 0, ""},
      {{"-size", "0x576", "-quality", "75", "in", "out"}, 0, 576, 75, ""},
      {{"-quality", "1", "-size", "16384X0", "in"}, 16384, 0, 1, ""},
      {{"-quality", "100", "-range", "1", "2", "in"}, 0, 0, 100, ""},
      {{"-size", "0x0", "-size", "8x6", "in"}, 8, 6, 0, ""},
      {{"-size", "0x0", "in"}, 0, 0, 0, "The size 0x0 gives no side: at most one can be 0.\r\n"},
      {{"-size", "16385x10", "in"},
       0,
       0,
       0,
       "The size 16385x10 is not WxH: two whole numbers of pixels from 0 to 16384, such as 640x480, one of them 0 to "
       "follow the picture's aspect.\r\n"},
      {{"-size", "8x6", "-size", "-8x6", "in"},
       8,
       6,
       0,
       "The size -8x6 is not WxH: two whole numbers of pixels from 0 to 16384, such as 640x480, one of them 0 to "
       "follow the picture's aspect.\r\n"},
      {{"-quality", "0", "in"}, 0, 0, 0, "The quality 0 is not a whole number from 1 to 100.\r\n"},
      {{"-quality", "7.5", "-size", "1x", "in"},
       0,
       0,
       0,
       "The size 1x is not WxH: two whole numbers of pixels from 0 to 16384, such as 640x480, one of them 0 to "
       "follow the picture's aspect.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    CommandLine line;
    // True for the refused rows too: an unusable value is reported through line.refusal, not
    // through the result.
    ASSERT_TRUE(Parse(c.arguments, &line));
    EXPECT_EQ(line.settings.picture.width, c.width);
    EXPECT_EQ(line.settings.picture.height, c.height);
    EXPECT_EQ(line.settings.picture.quality, c.quality);
    EXPECT_EQ(line.refusal, c.refusal);
    // Counts from the first "in" to the end, so a row needs that exact text as its input and not
    // as an earlier value.
    EXPECT_EQ(line.argumentsLeft,
              static_cast<int>(c.arguments.end() - std::find(c.arguments.begin(), c.arguments.end(), "in")));
  }
  CommandLine line;
  EXPECT_FALSE(Parse({"-size"}, &line));
  EXPECT_FALSE(Parse({"-quality", "50"}, &line));
}

}  // namespace

namespace {

TEST(OptionsTest, KeepsTheTextsOfTheNewOptionsAndStopsAtHelp) {
  CommandLine line;
  ASSERT_TRUE(Parse({"-time", "1.5", "3", "-manifest", "a.csv", "-time", "2", "0", "-framerate", "x", "in"}, &line));
  EXPECT_STREQ(line.settings.timeStart, "2");
  EXPECT_STREQ(line.settings.timeEnd, "0");
  EXPECT_STREQ(line.settings.manifest, "a.csv");
  EXPECT_STREQ(line.settings.rateText, "x");
  EXPECT_EQ(line.settings.rangeText, nullptr);
  EXPECT_EQ(line.request, Request::kJob);
  // The four options take 3 + 2 + 3 + 2 arguments, which puts the input at 11.
  EXPECT_EQ(line.inputIndex, 11);

  // Succeeds without an input, because the request returns before that check; in the next call the
  // incomplete -range after --help is never reached.
  ASSERT_TRUE(Parse({"-range", "1", "2", "--version"}, &line));
  EXPECT_EQ(line.request, Request::kVersion);
  ASSERT_TRUE(Parse({"--help", "-range"}, &line));
  EXPECT_EQ(line.request, Request::kHelp);
  // The same line is reused: success overwrites it whole, so the request returns from kHelp to
  // kJob.
  ASSERT_TRUE(Parse({"in", "--help"}, &line));
  EXPECT_EQ(line.request, Request::kJob) << "no option after the input";

  std::string misfit;
  EXPECT_FALSE(Parse({"-time", "1"}, &line, &misfit));
  EXPECT_EQ(misfit, "-time lacks its values: -time start end");
  EXPECT_TRUE(IsOptionName("-manifest"));
  EXPECT_FALSE(IsOptionName("-Manifest"));
}

}  // namespace
