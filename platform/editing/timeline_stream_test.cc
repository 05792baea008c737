#include "platform/editing/timeline_stream.h"

#include <gtest/gtest.h>

#include "testing/bitmap_bytes.h"
#include "testing/error_reason.h"
#include "testing/recording_renderer.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

using kadro_test::RecordingRenderer;

class TimelineStreamTest : public testing::Test {
 protected:
  // A 2x2 24-bit picture whose bytes are all `value`.
  std::string Image(const std::string& name, uint8_t value) {
    folder_.MakeFile(name, fake::FileContent(fake::BitmapBytes(2, 2, 24, std::vector<uint8_t>(16, value))));
    return folder_.Path(name);
  }

  // Runs a graph over the group into `sink` and gives how its wait ended.
  static HRESULT Run(GroupPlan plan, const std::shared_ptr<RecordingRenderer>& sink, LONG* code) {
    auto output = std::make_shared<GroupOutput>(plan.format, plan.fps);
    EXPECT_EQ(output->Connect(sink), S_OK);
    FilterGraph* graph = FilterGraph::Create();
    std::vector<TimelineStream::Group> groups;
    groups.push_back({std::move(plan), output});
    EXPECT_EQ(graph->SetStream(std::make_shared<TimelineStream>(std::move(groups))), S_OK);
    EXPECT_EQ(graph->Run(), S_OK);
    const HRESULT hr = graph->WaitForCompletion(-1, code);
    EXPECT_EQ(output->Connect(std::make_shared<RecordingRenderer>()), VFW_E_NOT_STOPPED);
    graph->Release();
    return hr;
  }

  kadro_test::TempFolder folder_;
};

TEST_F(TimelineStreamTest, DeliversEachFrameAtItsTimeWithItsImage) {
  const std::vector<std::string> images = {Image("a0.bmp", 10), Image("a1.bmp", 11)};
  // Images at 5 per second from 0.2 s to 0.7 s in a group at 10 frames per
  // second that ends at 0.8 s: black before and after the source.
  GroupPlan plan{{2, 2, 24}, 10, 8000000, {{SourcePlan{2000000, 7000000, 5, images}}}};
  auto sink = std::make_shared<RecordingRenderer>();
  LONG code = 0;
  EXPECT_EQ(Run(plan, sink, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(sink->firstBytes, (std::vector<int>{0, 0, 10, 10, 11, 11, 11, 0}));
  EXPECT_EQ(sink->times,
            (std::vector<REFERENCE_TIME>{0, 1000000, 2000000, 3000000, 4000000, 5000000, 6000000, 7000000}));
  EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin", "End 8000000"}));
}

// Whatever the images after it, which may be loading meanwhile.
TEST_F(TimelineStreamTest, AnImageThatCantBeReadAbortsTheOutput) {
  const std::vector<std::string> images = {Image("b0.bmp", 1), folder_.Path("missing.bmp"), Image("b2.bmp", 3),
                                           Image("b3.bmp", 4)};
  auto sink = std::make_shared<RecordingRenderer>();
  LONG code = 0;
  EXPECT_EQ(Run(GroupPlan{{2, 2, 24}, 10, 4000000, {{SourcePlan{0, 4000000, 10, images}}}}, sink, &code),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The loader's reason, naming the image.
  EXPECT_EQ(kadro_test::TakeReason().rfind(folder_.Path("missing.bmp") + ": ", 0), 0u);
  EXPECT_EQ(code, EC_ERRORABORT);
  EXPECT_EQ(sink->firstBytes, std::vector<int>{1});
  EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin", "Abort"}));
}

TEST_F(TimelineStreamTest, TheViewersStopEndsTheStreamWithoutFailure) {
  const std::vector<std::string> images = {Image("c0.bmp", 1)};
  auto sink = std::make_shared<RecordingRenderer>();
  sink->stopAfter = 2;
  LONG code = 0;
  EXPECT_EQ(Run(GroupPlan{{2, 2, 24}, 10, 5000000, {{SourcePlan{0, 5000000, 10, images}}}}, sink, &code), S_OK);
  EXPECT_EQ(code, EC_USERABORT);
  EXPECT_EQ(sink->times.size(), 2u);
  EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin", "End 5000000"}));
}

// A run that is stopped once the sink has `stopAt` frames.
class StoppingRun final : public GraphRun {
 public:
  StoppingRun(const RecordingRenderer& sink, size_t stopAt, bool keep) : sink_(sink), stopAt_(stopAt), keep_(keep) {}
  bool StopRequested() const override { return sink_.times.size() >= stopAt_; }
  bool KeepsOutput() const override { return keep_; }
  void ReportPosition(LONGLONG at) override { position = at; }
  PlayRange Range() const override { return PlayRange{false, 0, 5000000, true}; }
  LONGLONG position = 0;

 private:
  const RecordingRenderer& sink_;
  const size_t stopAt_;
  const bool keep_;
};

// Stopped, the output ends with the frames it has and the position is
// where they end; with none, or shut down, the output is dropped.
TEST_F(TimelineStreamTest, AStopEndsTheOutputWithTheFramesSoFar) {
  const std::vector<std::string> images = {Image("d0.bmp", 1), Image("d1.bmp", 2), Image("d2.bmp", 3)};
  const struct {
    size_t stopAt;
    bool keep;
    HRESULT hr;
    std::vector<std::string> calls;
    LONGLONG position;
  } cases[] = {
      {2, true, S_FALSE, {"Begin", "End 2000000"}, 2000000},
      {0, true, S_FALSE, {"Begin", "Abort"}, 0},
      {2, false, E_ABORT, {"Begin", "Abort"}, 2000000},
  };
  for (const auto& c : cases) {
    auto sink = std::make_shared<RecordingRenderer>();
    auto output = std::make_shared<GroupOutput>(DibFormat{2, 2, 24}, 10);
    ASSERT_EQ(output->Connect(sink), S_OK);
    std::vector<TimelineStream::Group> groups;
    groups.push_back({GroupPlan{{2, 2, 24}, 10, 3000000, {{SourcePlan{0, 3000000, 10, images}}}}, output});
    TimelineStream stream(std::move(groups));
    StoppingRun run(*sink, c.stopAt, c.keep);
    EXPECT_EQ(stream.Stream(run), c.hr) << c.stopAt << c.keep;
    EXPECT_EQ(sink->calls, c.calls) << c.stopAt << c.keep;
    EXPECT_EQ(run.position, c.position) << c.stopAt << c.keep;
  }
}

// A renderer of two passes gets the frames twice; stopped in the first, it
// gets the frames it had once more and ends with them, and the position is
// where they end.
TEST_F(TimelineStreamTest, ARendererOfTwoPassesGetsTheFramesTwice) {
  const std::vector<std::string> images = {Image("e0.bmp", 1), Image("e1.bmp", 2), Image("e2.bmp", 3)};
  const struct {
    size_t stopAt;
    HRESULT hr;
    std::vector<int> firstBytes;
    std::string end;
    LONGLONG position;
  } cases[] = {
      {100, S_OK, {1, 2, 3, 1, 2, 3}, "End 3000000", 3000000},
      {2, S_FALSE, {1, 2, 1, 2}, "End 2000000", 2000000},
      {4, S_FALSE, {1, 2, 3, 1}, "End 1000000", 1000000},
  };
  for (const auto& c : cases) {
    auto sink = std::make_shared<RecordingRenderer>();
    sink->passes = 2;
    auto output = std::make_shared<GroupOutput>(DibFormat{2, 2, 24}, 10);
    ASSERT_EQ(output->Connect(sink), S_OK);
    std::vector<TimelineStream::Group> groups;
    groups.push_back({GroupPlan{{2, 2, 24}, 10, 3000000, {{SourcePlan{0, 3000000, 10, images}}}}, output});
    TimelineStream stream(std::move(groups));
    StoppingRun run(*sink, c.stopAt, true);
    EXPECT_EQ(stream.Stream(run), c.hr) << c.stopAt;
    EXPECT_EQ(sink->firstBytes, c.firstBytes) << c.stopAt;
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin", "NextPass", c.end})) << c.stopAt;
    EXPECT_EQ(run.position, c.position) << c.stopAt;
  }
}

}  // namespace
}  // namespace platform
