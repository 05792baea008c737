/*
 * Runs BitmapsToVideo against a scripted fake of the platform and checks the code it returns, the
 * text it prints and the log of platform calls it makes. A test sets up a fake::Platform (picture
 * size, duration, polled positions, failures), calls Assemble and then reads the platform's log,
 * so the platform has to exist before the job runs and outlive the checks. LogFrom and InOrder
 * turn that log into lists that can be compared. Live objects and the COM depth are counted
 * outside the platform object, so the fixture can still look for leaks after a test body has
 * ended.
 */
#include "assemble/bitmaps_to_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testing/fakes/failure_script.h"
#include "testing/fakes/fake_object.h"
#include "testing/fakes/fake_platform.h"

namespace {

using Strings = std::vector<std::string>;

// What one run gives back: its result code and the exact text it printed, line ends included.
struct Outcome {
  HRESULT hr;
  std::string out;
};

// The defaults make a job of 100 frames at 30 per second, which is 33333333 units of 100 ns, at
// the first image's own size. A null outAvi asks for the preview.
Outcome Assemble(const char* outAvi, LONG frameCount = 100, double dFrameRate = 30.0,
                 const PictureOptions& picture = {}) {
  // The capture begins before the job and is read after it, so the text is the job's alone and one
  // unexpected line fails an exact comparison.
  testing::internal::CaptureStdout();
  const HRESULT hr = BitmapsToVideo("img003.bmp", outAvi, frameCount, dFrameRate, picture);
  return {hr, testing::internal::GetCapturedStdout()};
}

// The log from the first call of `from` on, ends of fakes written
// "~<name> <nested|outer>".
Strings LogFrom(const fake::Platform& platform, const std::string& from) {
  const Strings names = platform.calls.Calls();
  Strings log;
  // If `from` was never called, first is the end and the log comes back empty, which fails a
  // comparison with a list that has entries.
  const auto first = std::find(names.begin(), names.end(), from);
  for (auto it = names.begin(); it != names.end(); ++it) {
    std::string entry = *it;
    // An ending is logged under its ~name with the COM level as its argument, so ~Mux becomes
    // "~Mux nested". Index 0 is the first ending of that name, so the level is exact for names
    // that end once.
    if (entry[0] == '~') entry += " " + platform.calls.CallsOf(entry)[0];
    if (it >= first) log.push_back(entry);
  }
  return log;
}

// Whether `calls` makes the calls of `order` in that order, others between.
testing::AssertionResult InOrder(const Strings& calls, const Strings& order) {
  // One pass is enough, because next moves on only when a call matches it: A, X, B satisfies the
  // order A, B, while B, A leaves B unmet. A call named twice in `order` has to be made twice, and
  // an empty order is met by any log.
  auto next = order.begin();
  for (const std::string& call : calls) {
    if (next != order.end() && call == *next) ++next;
  }
  // Past this return next points at the first unmet call, so the message can dereference it.
  if (next == order.end()) return testing::AssertionSuccess();
  std::string made;
  for (const std::string& call : calls) made += "\n  " + call;
  return testing::AssertionFailure() << "no " << *next << " after the calls before it in:" << made;
}

// Adds a leak check to each test. It holds no platform of its own, because many tests need a new
// one for each of their cases.
class BitmapsToVideoTest : public testing::Test {
 protected:
  // Runs when the test body, and with it the fake::Platform declared there, is gone. Several tests
  // that loop also check inside the loop, where a leak can be tied to its case.
  void TearDown() override { EXPECT_EQ(fake::LiveObjects(), 0); }
};

// The timeline is complete before the engine has it; the graph is built,
// then run, its duration read only once it runs; the engine and the
// timeline are cleaned up after the wait.
TEST_F(BitmapsToVideoTest, WritesTheTimelineToTheAviMultiplexer) {
  fake::Platform platform;
  platform.duration = 1000;
  // Each position answers one wait that runs out before the graph is done. Against the duration of
  // 1000 they print 250 * 100 / 1000 = 25 and then 50.
  platform.positions = {250, 500};
  const Outcome outcome = Assemble("out.avi");
  EXPECT_EQ(outcome.hr, S_OK);
  EXPECT_EQ(outcome.out, "25% finished\n50% finished\n");
  EXPECT_TRUE(InOrder(platform.JobCalls(),
                      {"MediaDet.get_StreamMediaType", "Group.SetMediaType", "Timeline.AddGroup", "Track.SrcAdd",
                       "RenderEngine.SetTimelineObject", "RenderEngine.ConnectFrontEnd", "RenderEngine.GetFilterGraph",
                       "Builder.SetFiltergraph", "Builder.SetOutputFileName", "RenderEngine.GetGroupOutputPin",
                       "Builder.RenderStream", "Graph.Run", "Graph.GetDuration", "Graph.WaitForCompletion",
                       "RenderEngine.ScrapIt", "Timeline.ClearAllGroups"}));
  EXPECT_EQ(platform.calls.CallsOf("Builder.SetFiltergraph"), Strings{"graph"});
  EXPECT_EQ(platform.calls.CallsOf("Builder.SetOutputFileName"), Strings{"Avi,out.avi,NULL"});
  EXPECT_EQ(platform.calls.CallsOf("RenderEngine.GetGroupOutputPin"), Strings{"0"});
  // The arguments are category, type, source, compressor and sink. With no compressor named, the
  // group's pin goes to the multiplexer that SetOutputFileName handed out, and the frames are not
  // encoded on the way.
  EXPECT_EQ(platform.calls.CallsOf("Builder.RenderStream"), Strings{"NULL,NULL,pin,NULL,mux"});
  // Two waits of 500 ms time out and print progress; the third finds the graph done and prints
  // nothing.
  EXPECT_EQ(platform.calls.CallsOf("Graph.WaitForCompletion"), (Strings{"500", "500", "500"}));
}

// Another video goes the same way, through the multiplexer that its
// extension names; a name that names none is an AVI, as it always was.
TEST_F(BitmapsToVideoTest, WritesOtherVideosThroughTheMultiplexerOfTheirExtension) {
  // M4V and AVI in capitals show that case does not matter. For a.avi.mp4 the expected type is Avi
  // although the name ends in mp4, so a change to how the extension is looked up shows here first.
  const struct {
    const char* outAvi;
    const char* type;
  } cases[] = {{"a.mp4", "Mp4Mux"},   {"a.M4V", "Mp4Mux"}, {"a.mov", "QuickTimeMux"}, {"a.mkv", "MatroskaMux"},
               {"a.webm", "WebmMux"}, {"a.AVI", "Avi"},    {"a.avi.mp4", "Avi"},      {"no_extension", "Avi"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outAvi);
    // A new platform for each case keeps the logs apart; with a shared one CallsOf would return
    // the earlier cases' calls as well.
    fake::Platform platform;
    platform.positions = {0};
    EXPECT_EQ(Assemble(c.outAvi).hr, S_OK);
    EXPECT_EQ(platform.calls.CallsOf("Builder.SetOutputFileName"),
              Strings{std::string(c.type) + "," + c.outAvi + ",NULL"});
    // Only the type given to SetOutputFileName differs between containers; the connection from pin
    // to multiplexer is the same for all of them.
    EXPECT_EQ(platform.calls.CallsOf("Builder.RenderStream"), Strings{"NULL,NULL,pin,NULL,mux"});
  }
}

// The failure line has to carry the class of the chosen multiplexer, here CLSID_WebmMux. For an
// AVI the same call is reported with MEDIASUBTYPE_Avi, as the rows of kFailureRows have it.
TEST_F(BitmapsToVideoTest, TheMultiplexersFailureLineNamesItsType) {
  fake::Platform platform;
  fake::FailOrGiveNothing(platform.calls, "Builder.SetOutputFileName", HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  const Outcome outcome = Assemble("clip.webm");
  EXPECT_EQ(outcome.hr, HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  EXPECT_EQ(outcome.out, fake::FailureLine("FAILED in pBuilder->SetOutputFileName(&CLSID_WebmMux, T2BSTR(outAvi), "
                                           "&pMux, NULL)",
                                           HRESULT_FROM_WIN32(ERROR_DISK_FULL)));
}

TEST_F(BitmapsToVideoTest, BuildsOneGroupTrackAndSource) {
  fake::Platform platform;
  // With no size asked for, these dimensions should reach the group unchanged, since
  // AssembleTimeline then skips SizeGroup.
  platform.width = 320;
  platform.height = 240;
  ASSERT_EQ(Assemble("out.avi").hr, S_OK);
  // The detector and the source are given the same name, that of the first image: one reads the
  // format from it, the other starts the sequence at it.
  EXPECT_EQ(platform.calls.CallsOf("MediaDet.put_Filename"), Strings{"img003.bmp"});
  EXPECT_EQ(platform.calls.CallsOf("MediaDet.get_StreamMediaType"), Strings{"0"}) << "the default stream";
  EXPECT_EQ(platform.calls.CallsOf("Group.SetMediaType"), Strings{"video 320x240x24"});
  EXPECT_EQ(platform.calls.CallsOf("Timeline.AddGroup"), Strings{"group"});
  EXPECT_EQ(platform.calls.CallsOf("Group.VTrackInsBefore"), Strings{"track,0"});
  EXPECT_EQ(platform.calls.CallsOf("Track.SrcAdd"), Strings{"source"});
  EXPECT_EQ(platform.calls.CallsOf("Source.SetMediaName"), Strings{"img003.bmp"});
  EXPECT_EQ(platform.calls.CallsOf("Source.SetStretchMode"), Strings{"2"}) << "RESIZEF_PRESERVEASPECTRATIO";
  // Only the source is given a start and stop. The group and the track get no span of their own,
  // so there is no second length to keep in step with the source's.
  EXPECT_FALSE(platform.calls.WasCalled("Group.SetStartStop"));
  EXPECT_FALSE(platform.calls.WasCalled("Track.SetStartStop"));
}

// The size asked for is the group's; a side of 0 follows the first image.
TEST_F(BitmapsToVideoTest, GivesTheGroupTheSizeAskedFor) {
  // All cases start from a 320x240 image. A width of 100 gives 100 * 240 / 320 = 75 rows. A height
  // of 101 gives 101 * 320 / 240 = 134.67 columns, which has to round to 135; truncation would
  // give 134. When both sides are given, as in 640x360, they are taken as they are, although the
  // aspect differs from the image's.
  const struct {
    PictureOptions picture;
    const char* type;
  } cases[] = {
      {{}, "video 320x240x24"},
      {{640, 360, 0}, "video 640x360x24"},
      {{100, 0, 0}, "video 100x75x24"},
      {{0, 101, 0}, "video 135x101x24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    fake::Platform platform;
    platform.width = 320;
    platform.height = 240;
    ASSERT_EQ(Assemble("out.avi", 100, 30.0, c.picture).hr, S_OK);
    EXPECT_EQ(platform.calls.CallsOf("Group.SetMediaType"), Strings{c.type});
  }
}

// The two refusals come at different points. A quality is refused before anything is created. A
// size with a side left at 0 can only be judged once the first image has been read, so by then the
// timeline and the detector exist.
TEST_F(BitmapsToVideoTest, ASizeAboveTheLargestOrAQualityIsRefused) {
  const struct {
    PictureOptions picture;
    const char* outAvi;
    const char* line;
    // Whether the job got as far as creating the timeline before it refused.
    bool platformCalled;
  } cases[] = {
      {{0, 10000, 0},
       "out.avi",
       "The size 0x10000 is 20000x10000 at the picture's aspect, above 16384 pixels on a side.\r\n",
       true},
      {{0, 0, 80}, "out.mp4", "-quality applies only to frames written as JPEG or WebP, not to out.mp4.\r\n", false},
      {{0, 0, 80}, nullptr, "-quality applies only to frames written as JPEG or WebP, not to the screen.\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fake::Platform platform;
    // The 2:1 image turns the height of 10000 into a width of 20000, so the limit of 16384 is
    // broken by the side that was not asked for.
    platform.width = 2;
    platform.height = 1;
    const Outcome outcome = Assemble(c.outAvi, 100, 30.0, c.picture);
    EXPECT_EQ(outcome.hr, E_INVALIDARG);
    EXPECT_EQ(outcome.out, c.line);
    EXPECT_EQ(platform.calls.WasCalled("CoCreateInstance(AMTimeline)"), c.platformCalled);
    // The refusal has to come before the group gets its media type, whichever of the two checks
    // makes it.
    EXPECT_FALSE(platform.calls.WasCalled("Group.SetMediaType"));
  }
}

// One length and rate, with the "start,stop" pair expected on the source in units of 100 ns.
struct TimingCase {
  LONG frames;
  double rate;
  const char* startStop;
};

TEST_F(BitmapsToVideoTest, GivesTheSourceItsDurationAndBothTheSameRate) {
  const TimingCase cases[] = {
      {100, 30.0, "0,33333333"}, {1, 30.0, "0,333333"},    {1, 7.0, "0,1428571"},
      {15, 15.0, "0,10000000"},  {10, 29.97, "0,3336670"}, {300, 25.0, "0,120000000"},
  };
  for (const TimingCase& c : cases) {
    fake::Platform platform;
    ASSERT_EQ(Assemble("out.avi", c.frames, c.rate).hr, S_OK);
    EXPECT_EQ(platform.calls.CallsOf("Source.SetStartStop"), Strings{c.startStop});
    // The group's output rate and the source's rate have to be equal for one image to become one
    // frame; with two rates the engine would have to repeat or drop images.
    EXPECT_EQ(platform.calls.CallsOf("Group.SetOutputFPS"), Strings{fake::Number(c.rate)});
    EXPECT_EQ(platform.calls.CallsOf("Source.SetDefaultFPS"), Strings{fake::Number(c.rate)});
    // The platform is still alive here, so a count of 0 means that the job itself released
    // everything and did not leave it to the fake's clean-up.
    EXPECT_EQ(fake::LiveObjects(), 0);
  }
}

TEST_F(BitmapsToVideoTest, PreviewRendersToTheScreenWithoutABuilder) {
  fake::Platform platform;
  // One wait runs out with the graph at its end, which prints 100%; the next wait completes the
  // run.
  platform.positions = {1000};
  const Outcome outcome = Assemble(nullptr);
  EXPECT_EQ(outcome.hr, S_OK);
  EXPECT_EQ(outcome.out, "100% finished\n");
  // In a preview the output pins are rendered before the graph is fetched. For a file it is the
  // other way round, since the builder needs the graph before it can connect anything to it.
  EXPECT_TRUE(InOrder(platform.JobCalls(),
                      {"Track.SrcAdd", "RenderEngine.SetTimelineObject", "RenderEngine.ConnectFrontEnd",
                       "RenderEngine.RenderOutputPins", "RenderEngine.GetFilterGraph", "Graph.Run", "Graph.GetDuration",
                       "Graph.WaitForCompletion", "RenderEngine.ScrapIt", "Timeline.ClearAllGroups"}));
  EXPECT_FALSE(platform.calls.WasCalled("CoCreateInstance(CaptureGraphBuilder2)"));
}

// Interrupted while the graph runs: the wait stops the graph, the line says
// what the AVI kept (the frames up to the stopped position), and the run
// is torn down as a completed one is.
TEST_F(BitmapsToVideoTest, AnInterruptedRunStopsTheGraphAndSaysWhatItKept) {
  // At 30 frames per second position 1000000 is exactly 3 frames. Position 333333 is only 0.999999
  // of a frame and still has to count as 1, so plain truncation would report too few. Position 0
  // means that nothing was kept, and the preview names no file.
  const struct {
    const char* outAvi;
    REFERENCE_TIME stoppedAt;
    const char* line;
  } cases[] = {
      {"out.avi", 1000000, "Interrupted: out.avi kept with 3 frames.\r\n"},
      {"out.avi", 333333, "Interrupted: out.avi kept with 1 frame.\r\n"},
      {"out.avi", 0, "Interrupted: out.avi not written.\r\n"},
      {nullptr, 1000000, "Interrupted: the preview ended.\r\n"},
  };
  for (const auto& c : cases) {
    fake::Platform platform;
    // The interruption is seen in the first wait, so no progress line comes before the expected
    // one.
    platform.interruptAfter = 0;
    platform.stoppedAt = c.stoppedAt;
    const Outcome outcome = Assemble(c.outAvi);
    EXPECT_EQ(outcome.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED)) << c.line;
    EXPECT_EQ(outcome.out, c.line);
    const Strings calls = platform.JobCalls();
    const auto stop = std::find(calls.begin(), calls.end(), "Graph.Stop");
    // Ends this test if the graph was never stopped; the slice below would otherwise start from
    // the end of the list.
    ASSERT_NE(stop, calls.end()) << c.line;
    // The slice starts one call before Graph.Stop, which proves that the stop follows the wait
    // directly. The position is read after the stop, and only for a file, because only the file's
    // line counts frames. Nothing may come between these calls or after them.
    EXPECT_EQ(Strings(stop - 1, calls.end()),
              c.outAvi == nullptr ? (Strings{"Graph.WaitForCompletion", "Graph.Stop", "RenderEngine.ScrapIt",
                                             "Timeline.ClearAllGroups"})
                                  : (Strings{"Graph.WaitForCompletion", "Graph.Stop", "Graph.GetCurrentPosition",
                                             "RenderEngine.ScrapIt", "Timeline.ClearAllGroups"}))
        << c.line;
    EXPECT_EQ(fake::LiveObjects(), 0);
  }
}

// Graph references first, then the engine's and the timeline's clean-up,
// the engine, the timeline, the job's own COM level; the seeking interface
// (the last hold on the graph), the detector and the group's media type
// after that.
TEST_F(BitmapsToVideoTest, ClosesInOrder) {
  // "nested" marks what ends before the job's own CoUninitialize in RenderTimeline, "outer" what
  // ends after it. The detector is released when AssembleAndRender returns, and the media type
  // when its holder in BitmapsToVideo goes. The list is compared whole, so moving a single release
  // changes the result.
  fake::Platform platform;
  ASSERT_EQ(Assemble("out.avi").hr, S_OK);
  EXPECT_EQ(
      LogFrom(platform, "Graph.WaitForCompletion"),
      (Strings{"Graph.WaitForCompletion", "~Mux nested", "~Builder nested", "RenderEngine.ScrapIt",
               "Timeline.ClearAllGroups", "~Source nested", "~Track nested", "~Group nested", "~RenderEngine nested",
               "~Timeline nested", "~Graph outer", "~MediaDet outer", "~MediaTypeUnknown outer"}));
  // The job has closed the level it opened, and the one level left is the one that was open before
  // it began.
  EXPECT_EQ(fake::ComDepth(), 1);
}

// A group whose pin cannot be had is passed over without a line, whether the answer is a success
// code other than S_OK or a failure. The graph still runs and the job still reports S_OK.
TEST_F(BitmapsToVideoTest, SkipsAGroupWithoutItsPin) {
  for (HRESULT answer : {S_FALSE, E_FAIL}) {
    fake::Platform platform;
    platform.groupPinResult = answer;
    const Outcome outcome = Assemble("out.avi");
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(platform.calls.WasCalled("Builder.RenderStream"));
    EXPECT_TRUE(platform.calls.WasCalled("Graph.Run"));
    EXPECT_EQ(fake::LiveObjects(), 0);
  }
}

// One platform call made to fail, with the code and the line expected from the job. When the call
// succeeds but gives nothing, the code comes from the job: E_NOINTERFACE for CoCreateInstance and
// QueryInterface, E_POINTER for the other calls that hand out an object.
struct FailureRow {
  const char* call;
  HRESULT scripted;  // S_OK: the call succeeds but gives nothing
  HRESULT returned;
  const char* text;
  // Nearly all rows write a file; a row for the preview names nullptr as its last value.
  const char* outAvi = "out.avi";
};

// The rows follow the order in which the job makes its calls. The texts are compared character by
// character, uneven spacing included, so a text changed in the job has to be changed here too.
// RenderEngine.GetFilterGraph has rows for the file and for the preview, because each route makes
// that call at its own place.
const FailureRow kFailureRows[] = {
    {"CoCreateInstance(AMTimeline)", REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG,
     "FAILED in CoCreateInstance(CLSID_AMTimeline, NULL, CLSCTX_INPROC_SERVER, IID_IAMTimeline, (void **)&pTL)"},
    {"CoCreateInstance(AMTimeline)", S_OK, E_NOINTERFACE,
     "FAILED in CoCreateInstance(CLSID_AMTimeline, NULL, CLSCTX_INPROC_SERVER, IID_IAMTimeline, (void **)&pTL)"},
    {"Timeline.CreateEmptyNode(group)", E_OUTOFMEMORY, E_OUTOFMEMORY,
     "FAILED in pTL->CreateEmptyNode(&pGroupObj, TIMELINE_MAJOR_TYPE_GROUP)"},
    {"Timeline.CreateEmptyNode(group)", S_OK, E_POINTER,
     "FAILED in pTL->CreateEmptyNode(&pGroupObj, TIMELINE_MAJOR_TYPE_GROUP)"},
    {"Group.QueryInterface(IAMTimelineGroup)", E_NOINTERFACE, E_NOINTERFACE,
     "FAILED in pGroupObj->QueryInterface(IID_IAMTimelineGroup, (void **)&pGroup)"},
    {"Group.QueryInterface(IAMTimelineGroup)", S_OK, E_NOINTERFACE,
     "FAILED in pGroupObj->QueryInterface(IID_IAMTimelineGroup, (void **)&pGroup)"},
    {"CoCreateInstance(MediaDet)", REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG,
     "FAILED in CoCreateInstance( CLSID_MediaDet, NULL, CLSCTX_INPROC_SERVER, IID_IMediaDet, (void**) &pDet )"},
    {"CoCreateInstance(MediaDet)", S_OK, E_NOINTERFACE,
     "FAILED in CoCreateInstance( CLSID_MediaDet, NULL, CLSCTX_INPROC_SERVER, IID_IMediaDet, (void**) &pDet )"},
    {"MediaDet.put_Filename", VFW_E_INVALID_FILE_FORMAT, VFW_E_INVALID_FILE_FORMAT,
     "FAILED in pDet->put_Filename( T2BSTR(firstImage) )"},
    {"MediaDet.get_StreamMediaType", E_FAIL, E_FAIL, "FAILED in pDet->get_StreamMediaType(&mtGroup)"},
    {"Group.SetMediaType", VFW_E_TYPE_NOT_ACCEPTED, VFW_E_TYPE_NOT_ACCEPTED,
     "FAILED in pGroup->SetMediaType(&mtGroup)"},
    {"Group.SetOutputFPS", E_INVALIDARG, E_INVALIDARG, "FAILED in pGroup->SetOutputFPS(dFrameRate)"},
    {"Timeline.AddGroup", E_FAIL, E_FAIL, "FAILED in pTL->AddGroup(pGroupObj)"},
    {"Timeline.CreateEmptyNode(track)", E_OUTOFMEMORY, E_OUTOFMEMORY,
     "FAILED in pTL->CreateEmptyNode(&pTrackObj, TIMELINE_MAJOR_TYPE_TRACK)"},
    {"Timeline.CreateEmptyNode(track)", S_OK, E_POINTER,
     "FAILED in pTL->CreateEmptyNode(&pTrackObj, TIMELINE_MAJOR_TYPE_TRACK)"},
    {"Group.QueryInterface(IAMTimelineComp)", E_NOINTERFACE, E_NOINTERFACE,
     "FAILED in pGroup->QueryInterface(IID_IAMTimelineComp, (void **)&pComp)"},
    {"Group.QueryInterface(IAMTimelineComp)", S_OK, E_NOINTERFACE,
     "FAILED in pGroup->QueryInterface(IID_IAMTimelineComp, (void **)&pComp)"},
    {"Group.VTrackInsBefore", E_FAIL, E_FAIL, "FAILED in pComp->VTrackInsBefore(pTrackObj, 0)"},
    {"Track.QueryInterface(IAMTimelineTrack)", E_NOINTERFACE, E_NOINTERFACE,
     "FAILED in pTrackObj->QueryInterface(IID_IAMTimelineTrack, (void **)&pTrack)"},
    {"Track.QueryInterface(IAMTimelineTrack)", S_OK, E_NOINTERFACE,
     "FAILED in pTrackObj->QueryInterface(IID_IAMTimelineTrack, (void **)&pTrack)"},
    {"Timeline.CreateEmptyNode(source)", E_OUTOFMEMORY, E_OUTOFMEMORY,
     "FAILED in pTL->CreateEmptyNode(&pSourceObj, TIMELINE_MAJOR_TYPE_SOURCE)"},
    {"Timeline.CreateEmptyNode(source)", S_OK, E_POINTER,
     "FAILED in pTL->CreateEmptyNode(&pSourceObj, TIMELINE_MAJOR_TYPE_SOURCE)"},
    {"Source.QueryInterface(IAMTimelineSrc)", E_NOINTERFACE, E_NOINTERFACE,
     "FAILED in pSourceObj->QueryInterface(IID_IAMTimelineSrc, (void **)&pSource)"},
    {"Source.QueryInterface(IAMTimelineSrc)", S_OK, E_NOINTERFACE,
     "FAILED in pSourceObj->QueryInterface(IID_IAMTimelineSrc, (void **)&pSource)"},
    {"Source.SetStartStop", E_INVALIDARG, E_INVALIDARG, "FAILED in pSourceObj->SetStartStop(0, duration)"},
    {"Source.SetMediaName", E_OUTOFMEMORY, E_OUTOFMEMORY, "FAILED in pSource->SetMediaName( T2BSTR(firstImage))"},
    {"Source.SetDefaultFPS", E_INVALIDARG, E_INVALIDARG, "FAILED in pSource->SetDefaultFPS(dFrameRate)"},
    {"Source.SetStretchMode", E_NOTIMPL, E_NOTIMPL, "FAILED in pSource->SetStretchMode(RESIZEF_PRESERVEASPECTRATIO)"},
    {"Track.SrcAdd", E_FAIL, E_FAIL, "FAILED in pTrack->SrcAdd(pSourceObj)"},
    {"CoCreateInstance(RenderEngine)", REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG,
     "FAILED in CoCreateInstance(CLSID_RenderEngine, NULL, CLSCTX_INPROC_SERVER, IID_IRenderEngine, (void "
     "**)&pRenderEngine)"},
    {"CoCreateInstance(RenderEngine)", S_OK, E_NOINTERFACE,
     "FAILED in CoCreateInstance(CLSID_RenderEngine, NULL, CLSCTX_INPROC_SERVER, IID_IRenderEngine, (void "
     "**)&pRenderEngine)"},
    {"RenderEngine.SetTimelineObject", E_FAIL, E_FAIL, "FAILED in pRenderEngine->SetTimelineObject(pTL)"},
    {"RenderEngine.ConnectFrontEnd", VFW_E_UNSUPPORTED_STREAM, VFW_E_UNSUPPORTED_STREAM,
     "FAILED in pRenderEngine->ConnectFrontEnd()"},
    {"CoCreateInstance(CaptureGraphBuilder2)", REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG,
     "FAILED in CoCreateInstance(CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC, IID_ICaptureGraphBuilder2, (void "
     "**)&pBuilder)"},
    {"CoCreateInstance(CaptureGraphBuilder2)", S_OK, E_NOINTERFACE,
     "FAILED in CoCreateInstance(CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC, IID_ICaptureGraphBuilder2, (void "
     "**)&pBuilder)"},
    {"RenderEngine.GetFilterGraph", E_FAIL, E_FAIL, "FAILED in pRenderEngine->GetFilterGraph(&pGraph)"},
    {"RenderEngine.GetFilterGraph", S_OK, E_POINTER, "FAILED in pRenderEngine->GetFilterGraph(&pGraph)"},
    {"Builder.SetFiltergraph", E_UNEXPECTED, E_UNEXPECTED, "FAILED in pBuilder->SetFiltergraph(pGraph)"},
    {"Builder.SetOutputFileName", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
     "FAILED in pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, T2BSTR(outAvi), &pMux, NULL)"},
    {"Builder.SetOutputFileName", S_OK, E_POINTER,
     "FAILED in pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, T2BSTR(outAvi), &pMux, NULL)"},
    {"Timeline.GetGroupCount", E_FAIL, E_FAIL, "FAILED in pTL->GetGroupCount(&NumGroups)"},
    {"Builder.RenderStream", VFW_E_TYPE_NOT_ACCEPTED, VFW_E_TYPE_NOT_ACCEPTED,
     "FAILED in pBuilder->RenderStream(NULL, NULL, pPin, NULL, pMux)"},
    {"RenderEngine.RenderOutputPins", VFW_E_CANNOT_RENDER, VFW_E_CANNOT_RENDER,
     "FAILED in pRenderEngine->RenderOutputPins( )", nullptr},
    {"RenderEngine.GetFilterGraph", E_FAIL, E_FAIL, "FAILED in pRenderEngine->GetFilterGraph(&pGraph)", nullptr},
    {"RenderEngine.GetFilterGraph", S_OK, E_POINTER, "FAILED in pRenderEngine->GetFilterGraph(&pGraph)", nullptr},
    {"Graph.QueryInterface(IMediaControl)", E_NOINTERFACE, E_NOINTERFACE,
     "FAILED in pGraph->QueryInterface(IID_IMediaControl, (void **)&pControl)"},
    {"Graph.QueryInterface(IMediaControl)", S_OK, E_NOINTERFACE,
     "FAILED in pGraph->QueryInterface(IID_IMediaControl, (void **)&pControl)"},
    {"Graph.QueryInterface(IMediaEvent)", E_NOINTERFACE, E_NOINTERFACE,
     "FAILED in pGraph->QueryInterface(IID_IMediaEvent, (void **)&pEvent)"},
    {"Graph.QueryInterface(IMediaEvent)", S_OK, E_NOINTERFACE,
     "FAILED in pGraph->QueryInterface(IID_IMediaEvent, (void **)&pEvent)"},
    {"Graph.Run", VFW_E_WRONG_STATE, VFW_E_WRONG_STATE, "FAILED in pControl->Run()"},
    {"Graph.GetDuration", E_NOTIMPL, E_NOTIMPL, "FAILED in pSeeking->GetDuration(&rtTotal)"},
    {"Graph.GetCurrentPosition", E_FAIL, E_FAIL, "FAILED in pSeeking->GetCurrentPosition(&rtNow)"},
    {"Graph.WaitForCompletion", HRESULT_FROM_WIN32(ERROR_DISK_FULL), HRESULT_FROM_WIN32(ERROR_DISK_FULL),
     "FAILED in pEvent->WaitForCompletion(500, &EventCode)"},
};

// Each failure: its line alone, its code, no call after it, nothing held,
// and no closing steps (the job's COM level stays open).
TEST_F(BitmapsToVideoTest, AFailedCallPrintsItsLineAndEndsTheJob) {
  for (const FailureRow& row : kFailureRows) {
    // The label tells rows for the same call apart. The std::string is needed because two plain
    // character pointers cannot be joined with +.
    SCOPED_TRACE(row.call + std::string(row.scripted == S_OK ? " giving nothing" : " failing") +
                 (row.outAvi == nullptr ? " (preview)" : ""));
    fake::Platform platform;
    fake::FailOrGiveNothing(platform.calls, row.call, row.scripted);
    // One wait has to run out for Graph.GetCurrentPosition to be called at all; without a position
    // the first wait would end the run. The row for Graph.WaitForCompletion fails before any
    // position is read, so its line too stands alone.
    platform.positions = {0};
    const Outcome outcome = Assemble(row.outAvi);
    EXPECT_EQ(outcome.hr, row.returned);
    EXPECT_EQ(outcome.out, fake::FailureLine(row.text, row.returned));
    // The objects do end after this call, but JobCalls lists calls and not endings, so the failed
    // call is still the last entry.
    EXPECT_EQ(platform.JobCalls().back(), row.call) << "no call after the failed one";
    EXPECT_EQ(fake::LiveObjects(), 0);
    // One level was open before the job and the job opened the second. A failed run returns
    // without reaching the matching CoUninitialize.
    EXPECT_EQ(fake::ComDepth(), 2);
  }
}

// The rate and the length are checked before CoInitialize, so a refusal leaves an empty log and
// the COM depth at 1.
TEST_F(BitmapsToVideoTest, ARateOrLengthItCannotUseStopsBeforeThePlatform) {
  struct Refused {
    LONG frames;
    double rate;
    const char* line;
  };
  // A rate of 0 would divide by zero, and NaN fails every comparison, so each needs an explicit
  // refusal. In the last case the rate itself is accepted, but 2147483647 * 10000000 / 0.001 is
  // about 2.1e19, above the signed 64-bit limit of about 9.2e18.
  const Refused cases[] = {
      {10, 0.0, "The frame rate 0 is not a finite number above 0.\r\n"},
      {10, -30.0, "The frame rate -30 is not a finite number above 0.\r\n"},
      {10, std::nan(""), "The frame rate nan is not a finite number above 0.\r\n"},
      {10, HUGE_VAL, "The frame rate inf is not a finite number above 0.\r\n"},
      {2147483647, 0.001, "A video of 2147483647 frames at 0.001 frames per second is too long.\r\n"},
  };
  for (const Refused& c : cases) {
    fake::Platform platform;
    const Outcome outcome = Assemble("out.avi", c.frames, c.rate);
    EXPECT_EQ(outcome.hr, E_INVALIDARG);
    EXPECT_EQ(outcome.out, c.line);
    EXPECT_TRUE(platform.calls.Calls().empty());
    EXPECT_EQ(fake::ComDepth(), 1);
  }
}

// One way for the wait to go. Each entry of positions stands for a wait that times out; waitResult
// is what the wait after them returns, and returned is what the job makes of it.
struct WaitCase {
  const char* what;
  REFERENCE_TIME duration;
  std::vector<REFERENCE_TIME> positions;
  // False makes the graph refuse IMediaSeeking.
  bool seeking;
  HRESULT waitResult;
  HRESULT returned;
  std::string out;
};

TEST_F(BitmapsToVideoTest, WaitsWithProgressLines) {
  // Percentages are truncated toward zero: 16666666 of 33333333 is 49.99 and prints 49, and -250
  // of 1000 prints -25. A duration of 0 or less prints no lines, since there is nothing to divide
  // by. S_FALSE from the wait ends the run as a success, and the job turns it into S_OK.
  const WaitCase cases[] = {
      {"done in the first wait", 1000, {}, true, S_OK, S_OK, ""},
      {"progress", 33333333, {16666666, 33333333}, true, S_OK, S_OK, "49% finished\n100% finished\n"},
      {"negative position", 1000, {-250}, true, S_OK, S_OK, "-25% finished\n"},
      {"no duration", 0, {500}, true, S_OK, S_OK, ""},
      {"negative duration", -1000, {500}, true, S_OK, S_OK, ""},
      {"without seeking", 1000, {500}, false, S_OK, S_OK, ""},
      {"a success code ends the wait", 1000, {}, true, S_FALSE, S_OK, ""},
      {"a graph that stops on an error",
       1000,
       {500},
       true,
       E_FAIL,
       E_FAIL,
       "50% finished\n" + fake::FailureLine("FAILED in pEvent->WaitForCompletion(500, &EventCode)", E_FAIL)},
      {"a failed wait without seeking",
       1000,
       {},
       false,
       E_FAIL,
       E_FAIL,
       fake::FailureLine("FAILED in pEvent->WaitForCompletion(INFINITE, &EventCode)", E_FAIL)},
  };
  for (const WaitCase& c : cases) {
    fake::Platform platform;
    platform.duration = c.duration;
    platform.positions = c.positions;
    platform.waitResult = c.waitResult;
    // Seeking is optional, unlike IMediaControl and IMediaEvent, whose absence ends the job with a
    // failure line. Without it the job only loses its progress lines.
    if (!c.seeking) platform.calls.Fail("Graph.QueryInterface(IMediaSeeking)", E_NOINTERFACE, true);
    const Outcome outcome = Assemble("out.avi");
    EXPECT_EQ(outcome.hr, c.returned) << c.what;
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_EQ(platform.calls.WasCalled("Graph.GetDuration"), c.seeking) << c.what;
    if (!c.seeking) {
      // With no position to report there is no reason to wake up, so a single wait without a limit
      // replaces the waits of 500 ms. The failure line of that wait says INFINITE for the same
      // reason.
      EXPECT_EQ(platform.calls.CallsOf("Graph.WaitForCompletion"), Strings{"INFINITE"}) << c.what;
    }
    EXPECT_EQ(fake::LiveObjects(), 0) << c.what;
  }
}

// The lines already printed stay; the failed query ends the job there.
TEST_F(BitmapsToVideoTest, AFailedPositionQueryEndsTheWait) {
  fake::Platform platform;
  platform.duration = 1000;
  platform.positions = {100, 200, 300};
  // The first query succeeds and prints 10%, the second fails, and the third position is never
  // reached.
  platform.calls.FailAfter("Graph.GetCurrentPosition", 1, E_FAIL);
  const Outcome outcome = Assemble("out.avi");
  EXPECT_EQ(outcome.hr, E_FAIL);
  EXPECT_EQ(outcome.out,
            "10% finished\n" + fake::FailureLine("FAILED in pSeeking->GetCurrentPosition(&rtNow)", E_FAIL));
  // No further wait, no Graph.Stop and no ScrapIt follow the failed query, as with the other
  // failed calls.
  EXPECT_EQ(platform.JobCalls().back(), "Graph.GetCurrentPosition");
}

}  // namespace
