/*
 * Runs KadroMain on whole command lines with fake jobs in place of the real ones. Each fake writes
 * its arguments down as one line of text, so that a test compares a command line with the call it
 * should lead to. The fakes and the tests share the globals below, which the fixture resets before
 * each test. Command lines that end the process go through OutputOfEarlyEnd, the others through
 * Run.
 */
#include "frontend/kadro_main.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/usage.h"
#include "host/com_library.h"
#include "testing/stdout_capture.h"
#include "testing/temp_folder.h"

namespace {

// What the fake jobs saw.
std::vector<std::string> jobCalls;
// Set by a fake while it runs. These are globals because Jobs holds plain function pointers, which
// can't carry a test's state.
bool comReadyInJob = false;
// What the fakes return; a test sets it before Run to play a job that fails.
HRESULT jobResult = S_OK;

bool ComReady() {
  // No class is registered in these tests: the answer tells only whether
  // this thread has initialised COM.
  const CLSID nobody = {0x4b616472, 0x6f00, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};
  void* object = nullptr;
  // An answer such as "class not registered" counts as ready too: that failure comes only once COM
  // is initialised.
  return CoCreateInstance(nobody, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object) != CO_E_NOTINITIALIZED;
}

// A preview passes a null output, and a std::string can't be made from a null pointer.
std::string Text(LPCSTR text) { return text == nullptr ? "null" : text; }

// "kadro X.Y.Z\n" of three numbers (GoogleTest's regular expressions on
// Windows have no brackets, and GCC 12 warns of std::regex's).
bool IsVersionLine(const std::string& line) {
  const std::string start = "kadro ";
  if (line.size() <= start.size() || line.compare(0, start.size(), start) != 0 || line.back() != '\n') return false;
  int dots = 0;
  bool digits = false;
  // The bound leaves out the closing newline, which was checked above. In "kadro 1.2.3\n" the loop
  // reads "1.2.3".
  for (size_t i = start.size(); i + 1 < line.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(line[i]))) {
      digits = true;
    } else if (line[i] == '.' && digits) {
      // Clearing `digits` makes each dot need a digit before it, so "1..2" is refused here and
      // "1.2." by the last line.
      ++dots;
      digits = false;
    } else {
      return false;
    }
  }
  return digits && dots == 2;
}

// ", WxH, quality Q" where the options ask for them.
std::string Picture(const PictureOptions& picture) {
  // Stays empty when neither a size nor a quality is set, so most expected calls in the tables
  // need not mention them.
  std::string text;
  if (picture.Sized()) text += ", " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
  if (picture.quality != 0) text += ", quality " + std::to_string(picture.quality);
  return text;
}

// Stands in for ExtractFrames. The start, end and rate appear in each call; -time and -manifest
// are added behind the bracket only when the options hold them.
HRESULT FakeExtractFrames(LPCSTR pVideoName, LPCSTR outPattern, LONG start, LONG end, double dFrameRate,
                          const ExtractionOptions& options) {
  char call[1024];
  std::snprintf(call, sizeof(call), "ExtractFrames(%s, %s, %d, %d, %g%s)", Text(pVideoName).c_str(),
                Text(outPattern).c_str(), start, end, dFrameRate, Picture(options.picture).c_str());
  std::string extra;
  // Numbers are printed by value, not as typed: "1e1" on the command line shows up as 10.
  if (options.byTime)
    extra += " -time " + ::testing::PrintToString(options.timeStart) + " " + ::testing::PrintToString(options.timeEnd);
  if (options.manifest != nullptr) extra += std::string(" -manifest ") + options.manifest;
  std::strcat(call, extra.c_str());
  jobCalls.push_back(call);
  // Asked during the call, since KadroMain has uninitialised COM again by the time Run returns.
  comReadyInJob = ComReady();
  return jobResult;
}

// Stands in for BitmapsToVideo. The first image and the frame count show how the scan resolved the
// sequence, and an output of "null" shows a preview.
HRESULT FakeBitmapsToVideo(LPCSTR firstImage, LPCSTR outAvi, LONG frameCount, double dFrameRate,
                           const PictureOptions& picture) {
  char call[1024];
  std::snprintf(call, sizeof(call), "BitmapsToVideo(%s, %s, %d, %g%s)", Text(firstImage).c_str(), Text(outAvi).c_str(),
                frameCount, dFrameRate, Picture(picture).c_str());
  jobCalls.push_back(call);
  comReadyInJob = ComReady();
  return jobResult;
}

const Jobs kFakeJobs{FakeExtractFrames, FakeBitmapsToVideo};

// A folder holding img000.bmp to img009.bmp and vid0.avi; "@" in an
// argument stands for its path and a "/".
class KadroMainTest : public ::testing::Test {
 protected:
  // The ten numbered bitmaps are what the scans in these tests find. The files need only exist, as
  // the fake jobs open none of them.
  void SetUp() override {
    for (int i = 0; i < 10; ++i) {
      char name[16];
      std::snprintf(name, sizeof(name), "img%03d.bmp", i);
      folder_.MakeFile(name);
    }
    folder_.MakeFile("vid0.avi");
    jobCalls.clear();
    comReadyInJob = false;
    jobResult = S_OK;
  }

  // Applied to the arguments and to the expected texts alike, so both name the same temporary
  // folder.
  std::string Expand(const std::string& text) const {
    std::string expanded;
    for (char c : text) expanded += c == '@' ? folder_.Path("") : std::string(1, c);
    return expanded;
  }

  // Runs KadroMain on the arguments after the program path.
  int Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> texts{"kadro"};
    for (const std::string& argument : arguments) texts.push_back(Expand(argument));
    std::vector<char*> argv;
    // Pointers are taken only after `texts` is complete: a vector that grows moves its strings,
    // and a short string's characters may move with it.
    for (std::string& text : texts) argv.push_back(text.data());
    // The array ends in a null pointer as main's argv does, and the count passed below leaves it
    // out.
    argv.push_back(nullptr);
    return KadroMain(static_cast<int>(texts.size()), argv.data(), kFakeJobs);
  }

  // For command lines that end the process. The exit status of -1 is seen as 255, its low eight
  // bits. The result is what was printed on standard output, and stderrPattern describes standard
  // error.
  std::string OutputOfEarlyEnd(const std::vector<std::string>& arguments, const std::string& stderrPattern = "") {
    return kadro_test::StdoutOfExit(
        255, folder_.Path("stdout"), [&] { Run(arguments); }, stderrPattern);
  }

  kadro_test::TempFolder folder_;
};

TEST_F(KadroMainTest, RunsTheJobTheArgumentsAskFor) {
  // "-range 9 -4" and "no/such.avi" show that ranges and video names reach an extraction
  // unchecked. For a sequence the range is resolved first: 3 to 5 gives img003.bmp and 3 frames,
  // while 2 to 0 runs to the last file, img009.bmp, and gives 8.
  struct {
    std::vector<std::string> arguments;
    std::string call;
  } const cases[] = {
      {{"clip.avi", "f%04d.bmp"}, "ExtractFrames(clip.avi, f%04d.bmp, 0, 0, 30)"},
      {{"-range", "50", "150", "test.avi", "test%3.3d.bmp"}, "ExtractFrames(test.avi, test%3.3d.bmp, 50, 150, 30)"},
      {{"-range", "1", "2", "-range", "3", "4", "clip.avi", "f%d.bmp"}, "ExtractFrames(clip.avi, f%d.bmp, 3, 4, 30)"},
      {{"-framerate", "12.5", "-range", "9", "-4", "no/such.avi", "%"}, "ExtractFrames(no/such.avi, %, 9, -4, 12.5)"},
      {{"-framerate", "0", "@img*.bmp", "out.avi"}, "BitmapsToVideo(@img000.bmp, out.avi, 10, 0)"},
      {{"-framerate", "12.5fps", "@img*.bmp", "out.avi"}, "BitmapsToVideo(@img000.bmp, out.avi, 10, 12.5)"},
      // The options for an extraction alone, in any order, the later winning.
      {{"-time", "1.5", "0", "clip.avi", "f%d.bmp"}, "ExtractFrames(clip.avi, f%d.bmp, 0, 0, 30) -time 1.5 0"},
      {{"-manifest", "a.json", "-time", "2", "9", "-framerate", "5", "-time", "0.25", "1e1", "-manifest", "@b.CSV",
        "clip.avi", "f%d.bmp"},
       "ExtractFrames(clip.avi, f%d.bmp, 0, 0, 5) -time 0.25 10 -manifest @b.CSV"},
      {{"@img*.bmp"}, "BitmapsToVideo(@img000.bmp, null, 10, 30)"},
      {{"-range", "3", "5", "@img%03d.bmp"}, "BitmapsToVideo(@img003.bmp, null, 3, 30)"},
      {{"-range", "2", "0", "-framerate", "15", "@img%03d.bmp", "clip.avi.tmp"},
       "BitmapsToVideo(@img002.bmp, clip.avi.tmp, 8, 15)"},
      // Any case of ".avi" at the end is the AVI; other videos by their extension.
      {{"@img%03d.bmp", "out.AVI"}, "BitmapsToVideo(@img000.bmp, out.AVI, 10, 30)"},
      {{"@img*.bmp", "timelapse.MP4"}, "BitmapsToVideo(@img000.bmp, timelapse.MP4, 10, 30)"},
      {{"@img*.bmp", "a.m4v"}, "BitmapsToVideo(@img000.bmp, a.m4v, 10, 30)"},
      {{"@img*.bmp", "a.mov"}, "BitmapsToVideo(@img000.bmp, a.mov, 10, 30)"},
      {{"@img*.bmp", "a.mkv"}, "BitmapsToVideo(@img000.bmp, a.mkv, 10, 30)"},
      {{"@img*.bmp", "a.webm"}, "BitmapsToVideo(@img000.bmp, a.webm, 10, 30)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // SetUp runs once for the whole table, so each case clears what the one before it left.
    jobCalls.clear();
    comReadyInJob = false;
    EXPECT_EQ(Run(c.arguments), 0);
    // Comparing with a list of one call also catches a job that ran twice or a second job after
    // the first.
    EXPECT_EQ(jobCalls, std::vector<std::string>{Expand(c.call)});
    EXPECT_TRUE(comReadyInJob);
    // COM must be uninitialised again after the run; otherwise the next case's check inside the
    // job would prove nothing.
    EXPECT_FALSE(ComReady());
  }
}

// Settings that no job can take are refused before any, with a line
// that says why, quoting what was given.
TEST_F(KadroMainTest, RefusesSettingsThatMeanNothing) {
  // "-range 0 0" beside -time is refused although 0 and 0 are also the values without -range: what
  // counts is that the option was given. "-time -1 2" shows that a value beginning with "-" is
  // still read as a value, and "csv" that the dot belongs to the ending.
  struct {
    std::vector<std::string> arguments;
    std::string line;
  } const cases[] = {
      {{"-framerate", "abc", "@img*.bmp", "out.avi"}, "The frame rate \"abc\" is not a finite number above 0."},
      {{"-framerate", "abc", "clip.avi", "f%d.bmp"}, "The frame rate \"abc\" is not a finite number above 0."},
      {{"-range", "1", "2", "-time", "1", "2", "clip.avi", "f%d.bmp"},
       "-time and -range both choose the frames: give one of them."},
      {{"-time", "1", "2", "-range", "0", "0", "clip.avi", "f%d.bmp"},
       "-time and -range both choose the frames: give one of them."},
      {{"-time", "abc", "2", "clip.avi", "f%d.bmp"}, "The time abc is not a number of seconds from 0 up."},
      {{"-time", "1", "2s", "clip.avi", "f%d.bmp"}, "The time 2s is not a number of seconds from 0 up."},
      {{"-time", "-1", "2", "clip.avi", "f%d.bmp"}, "The time -1 is not a number of seconds from 0 up."},
      {{"-time", "1", "nan", "clip.avi", "f%d.bmp"}, "The time nan is not a number of seconds from 0 up."},
      {{"-time", "inf", "0", "clip.avi", "f%d.bmp"}, "The time inf is not a number of seconds from 0 up."},
      {{"-manifest", "list.txt", "clip.avi", "f%d.bmp"}, "The manifest list.txt is named neither .csv nor .json."},
      {{"-manifest", "csv", "clip.avi", "f%d.bmp"}, "The manifest csv is named neither .csv nor .json."},
      {{"-manifest", "@none/list.csv", "clip.avi", "f%d.bmp"}, "The manifest's folder @none/ does not exist."},
      {{"-time", "1", "2", "@img*.bmp", "out.avi"},
       "-time chooses the frames of a video: it takes no bitmap sequence."},
      {{"-manifest", "a.csv", "@img*.bmp"},
       "-manifest lists the frame files of an extraction: it takes no bitmap sequence."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    jobCalls.clear();
    kadro_test::StdoutCapture capture(folder_.Path("stdout"));
    EXPECT_EQ(Run(c.arguments), 1);
    // The whole output is compared, so a second message or a usage screen after the line would
    // fail the case.
    EXPECT_EQ(capture.Finish(), Expand(c.line) + "\r\n");
    EXPECT_TRUE(jobCalls.empty());
  }
}

TEST_F(KadroMainTest, HelpAndVersionAskForNoJob) {
  // PrintUsage ends the process, so its screen is fetched through StdoutOfExit and kept for
  // comparison.
  const std::string screen = kadro_test::StdoutOfExit(255, folder_.Path("screen"), [] { PrintUsage(); });
  // Help is asked for alone, and then between a valid option and an input that has no output,
  // which would otherwise fit no job.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-range", "1", "2", "--help", "clip.avi"}}) {
    kadro_test::StdoutCapture capture(folder_.Path("stdout"));
    EXPECT_EQ(Run(arguments), 0);
    const std::string help = capture.Finish();
    // The help begins with the usage screen, character for character, and goes on from there.
    EXPECT_EQ(help.substr(0, screen.size()), screen);
    // The newline and the five spaces tie each match to the start of an entry, so a mention of the
    // option inside another entry's text doesn't count.
    EXPECT_NE(help.find("\n     -time start end "), std::string::npos) << help;
    EXPECT_NE(help.find("\n     -manifest FILE "), std::string::npos) << help;
    EXPECT_NE(help.find("\n     --version "), std::string::npos) << help;
  }
  kadro_test::StdoutCapture capture(folder_.Path("stdout"));
  // The rest of this line would be a valid extraction, so an empty jobCalls shows that --version
  // kept it from starting.
  EXPECT_EQ(Run({"--version", "clip.avi", "f%d.bmp"}), 0);
  const std::string version = capture.Finish();
  EXPECT_TRUE(IsVersionLine(version)) << version;
  // Nothing cleared the list in between, so this covers both help runs as well.
  EXPECT_TRUE(jobCalls.empty());
}

TEST_F(KadroMainTest, ExitStatusTellsWhetherTheJobSucceeded) {
  // One command line for each kind of job, as each returns its result to KadroMain by its own
  // path.
  const std::vector<std::string> jobs[] = {{"clip.avi", "f%d.bmp"}, {"@img*.bmp", "out.avi"}};
  struct {
    HRESULT result;
    // S_FALSE gives 0 like S_OK: the status follows whether the HRESULT is a success code, not
    // whether it equals S_OK.
    int status;
  } const cases[] = {{S_OK, 0}, {S_FALSE, 0}, {E_FAIL, 1}, {E_NOTIMPL, 1}};
  for (const auto& arguments : jobs) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << arguments[0] << " 0x" << std::hex << c.result);
      jobResult = c.result;
      EXPECT_EQ(Run(arguments), c.status);
      // Holds for failed jobs too: COM is uninitialised whatever the job returned.
      EXPECT_FALSE(ComReady());
    }
  }
}

using KadroMainDeathTest = KadroMainTest;

// `text` as a regular expression that matches it alone.
std::string Quoted(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    // "f%05d.bmp" becomes "f%05d\.bmp": "%" has no special meaning in a regular expression, but a
    // bare dot would match other characters.
    if (std::strchr(".*+?()[]{}|^$\\", c) != nullptr) quoted += '\\';
    quoted += c;
  }
  return quoted;
}

TEST_F(KadroMainDeathTest, ShowsTheUsageScreenWhenTheArgumentsFitNoJob) {
  // The reference that each case's standard output must equal, so the reason for the refusal can't
  // slip into the screen itself.
  const std::string screen = kadro_test::StdoutOfExit(255, folder_.Path("screen"), [] { PrintUsage(); });
  ASSERT_FALSE(screen.empty());
  // The screen on standard output, and one line on standard error that
  // says what did not fit.
  const struct {
    std::vector<std::string> arguments;
    // Plain text, unless it holds ".*": then it is a regular expression already, which is why one
    // row escapes the "*" of its input by hand. An empty reason means that nothing is written to
    // standard error.
    std::string reason;
  } cases[] = {
      {{}, ""},
      {{"clip.avi"}, "no output follows clip.avi: frame files are named by a pattern such as f%05d.bmp"},
      {{"clip.avi", "frames.bmp"},
       "frames.bmp holds no %: clip.avi becomes frame files named by a pattern such as f%05d.bmp"},
      {{"clip.avi", "f%d.bmp", "extra"}, "extra is one argument too many"},
      {{"-RANGE", "1", "2", "clip.avi", "f%d.bmp"}, "-RANGE is not an option"},
      {{"-rnage", "1", "2", "clip.avi", "f%d.bmp"}, "-rnage is not an option"},
      {{"-help"}, "-help is not an option"},
      {{"clip.avi", "-range", "1", "2"}, "-range comes after the input clip.avi: options go before it"},
      {{"clip.avi", "f%d.bmp", "-manifest", "a.csv"}, "-manifest comes after the input clip.avi: options go before it"},
      {{"img?.bmp", "out.avi"},
       "out.avi holds no %: img?.bmp becomes frame files named by a pattern such as f%05d.bmp"},
      // Options that run past the arguments, or leave no input.
      {{"-range"}, "-range lacks its values: -range start end"},
      {{"-range", "1"}, "-range lacks its values: -range start end"},
      {{"-range", "1", "2"}, "no input follows the options"},
      {{"-framerate"}, "-framerate lacks its value: -framerate rate"},
      {{"-framerate", "15"}, "no input follows the options"},
      {{"-range", "1", "2", "-framerate"}, "-framerate lacks its value: -framerate rate"},
      {{"-time", "1"}, "-time lacks its values: -time start end"},
      {{"-manifest"}, "-manifest lacks its value: -manifest FILE"},
      // Bitmap sequences that the scan resolves, in a shape no job takes.
      {{"@img%03d.bmp", "out.AVI.tmp"},
       "out.AVI.tmp names no video that @img%03d.bmp can become: its name ends in .avi, .mp4, .m4v, .mov, .mkv, "
       ".webm or .gif"},
      {{"@img*.bmp", "out.mp4.tmp"}, "out.mp4.tmp names no video that @img\\*.bmp can become: .*"},
      {{"@img*.bmp", "out.mpg"}, "out.mpg names no video .*"},
      {{"@img*.bmp", "out.avi", "extra"}, "extra is one argument too many"},
      {{"@vid%1.avi", "f%d.bmp"}, "f%d.bmp names no video that @vid%1.avi can become: .*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // Expanded before it is quoted, so that special characters in the folder's path are escaped
    // along with the rest.
    const std::string reason = Expand(c.reason);
    // The "^" and the closing "\n$" tie the pattern to the whole of standard error; without them a
    // match somewhere inside a longer message would do.
    EXPECT_EQ(
        OutputOfEarlyEnd(
            c.arguments,
            c.reason.empty() ? "^$" : "^" + (reason.find(".*") == std::string::npos ? Quoted(reason) : reason) + "\n$"),
        screen);
  }
}

// RunJob resolves a sequence before it looks at the job, so "out.mpg" and a surplus "extra", which
// fit no job, still end with the scan's message. The range 10 to 12 lies just past the fixture's
// last bitmap, number 9.
TEST_F(KadroMainDeathTest, ScanFailuresEndTheRunWhateverTheShape) {
  struct {
    std::vector<std::string> arguments;
    const char* message;
  } const cases[] = {
      {{"@xyz*.bmp", "out.mpg"}, "File not found\n"},
      {{"@xyz%d.bmp"}, "File not found\n"},
      {{"-range", "10", "12", "@img%03d.bmp", "out.avi"}, "No images in the specified range\n"},
      {{"-range", "10", "12", "@img*.bmp", "out.avi", "extra"}, "No images in the specified range\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // An exact comparison, so the case fails if the usage screen follows the message.
    EXPECT_EQ(OutputOfEarlyEnd(c.arguments), c.message);
  }
}

}  // namespace
