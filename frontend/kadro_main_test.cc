#include "frontend/kadro_main.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/usage.h"
#include "host/com_library.h"
#include "testing/stdout_capture.h"
#include "testing/temp_folder.h"

namespace {

// What the fake jobs saw.
std::vector<std::string> jobCalls;
bool comReadyInJob = false;
HRESULT jobResult = S_OK;

bool ComReady() {
  // No class is registered in these tests: the answer tells only whether
  // this thread has initialised COM.
  const CLSID nobody = {0x4b616472, 0x6f00, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};
  void* object = nullptr;
  return CoCreateInstance(nobody, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object) != CO_E_NOTINITIALIZED;
}

std::string Text(LPCSTR text) { return text == nullptr ? "null" : text; }

// ", WxH, quality Q" where the options ask for them.
std::string Picture(const PictureOptions& picture) {
  std::string text;
  if (picture.Sized()) text += ", " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
  if (picture.quality != 0) text += ", quality " + std::to_string(picture.quality);
  return text;
}

HRESULT FakeExtractFrames(LPCSTR pVideoName, LPCSTR outPattern, LONG start, LONG end, double dFrameRate,
                          const PictureOptions& picture) {
  char call[1024];
  std::snprintf(call, sizeof(call), "ExtractFrames(%s, %s, %d, %d, %g%s)", Text(pVideoName).c_str(),
                Text(outPattern).c_str(), start, end, dFrameRate, Picture(picture).c_str());
  jobCalls.push_back(call);
  comReadyInJob = ComReady();
  return jobResult;
}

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
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    return KadroMain(static_cast<int>(texts.size()), argv.data(), kFakeJobs);
  }

  std::string OutputOfEarlyEnd(const std::vector<std::string>& arguments) {
    return kadro_test::StdoutOfExit(255, folder_.Path("stdout"), [&] { Run(arguments); });
  }

  kadro_test::TempFolder folder_;
};

TEST_F(KadroMainTest, RunsTheJobTheArgumentsAskFor) {
  struct {
    std::vector<std::string> arguments;
    std::string call;
  } const cases[] = {
      {{"clip.avi", "f%04d.bmp"}, "ExtractFrames(clip.avi, f%04d.bmp, 0, 0, 30)"},
      {{"-range", "50", "150", "test.avi", "test%3.3d.bmp"}, "ExtractFrames(test.avi, test%3.3d.bmp, 50, 150, 30)"},
      {{"-range", "1", "2", "-range", "3", "4", "clip.avi", "f%d.bmp"}, "ExtractFrames(clip.avi, f%d.bmp, 3, 4, 30)"},
      {{"-framerate", "12.5", "-range", "9", "-4", "no/such.avi", "%"}, "ExtractFrames(no/such.avi, %, 9, -4, 12.5)"},
      {{"-framerate", "abc", "@img*.bmp", "out.avi"}, "BitmapsToVideo(@img000.bmp, out.avi, 10, 0)"},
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
    jobCalls.clear();
    comReadyInJob = false;
    EXPECT_EQ(Run(c.arguments), 0);
    EXPECT_EQ(jobCalls, std::vector<std::string>{Expand(c.call)});
    EXPECT_TRUE(comReadyInJob);
    EXPECT_FALSE(ComReady());
  }
}

TEST_F(KadroMainTest, ExitStatusTellsWhetherTheJobSucceeded) {
  const std::vector<std::string> jobs[] = {{"clip.avi", "f%d.bmp"}, {"@img*.bmp", "out.avi"}};
  struct {
    HRESULT result;
    int status;
  } const cases[] = {{S_OK, 0}, {S_FALSE, 0}, {E_FAIL, 1}, {E_NOTIMPL, 1}};
  for (const auto& arguments : jobs) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << arguments[0] << " 0x" << std::hex << c.result);
      jobResult = c.result;
      EXPECT_EQ(Run(arguments), c.status);
      EXPECT_FALSE(ComReady());
    }
  }
}

using KadroMainDeathTest = KadroMainTest;

TEST_F(KadroMainDeathTest, ShowsTheUsageScreenWhenTheArgumentsFitNoJob) {
  const std::string screen = kadro_test::StdoutOfExit(255, folder_.Path("screen"), [] { PrintUsage(); });
  ASSERT_FALSE(screen.empty());
  const std::vector<std::string> cases[] = {
      {},
      {"clip.avi"},
      {"clip.avi", "frames.bmp"},
      {"clip.avi", "f%d.bmp", "extra"},
      {"-RANGE", "1", "2", "clip.avi", "f%d.bmp"},
      {"clip.avi", "-range", "1", "2"},
      {"img?.bmp", "out.avi"},
      // Options that run past the arguments, or leave no input.
      {"-range"},
      {"-range", "1"},
      {"-range", "1", "2"},
      {"-framerate"},
      {"-framerate", "15"},
      {"-range", "1", "2", "-framerate"},
      // Bitmap sequences that the scan resolves, in a shape no job takes.
      {"@img%03d.bmp", "out.AVI.tmp"},
      {"@img*.bmp", "out.mp4.tmp"},
      {"@img*.bmp", "out.mpg"},
      {"@img*.bmp", "out.avi", "extra"},
      {"@vid%1.avi", "f%d.bmp"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    EXPECT_EQ(OutputOfEarlyEnd(arguments), screen);
  }
}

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
    EXPECT_EQ(OutputOfEarlyEnd(c.arguments), c.message);
  }
}

}  // namespace
