/*
 * Runs ExtractFrames against a scripted fake::Platform and checks the HRESULT, the exact text on
 * standard output, the platform calls and the frame files left behind. A test first fills in the
 * platform's streams, samples, wait positions or failures, then starts the job, usually through
 * Extract, which captures the output. Expected texts are built from the start and completion
 * lines, so a missing start line shows that a run was refused while its arguments were still being
 * checked. The fixture supplies a temporary folder and checks after each test that no fake object
 * is still referenced. Tables of cases drive many of the tests, with a new platform for each row
 * so that no recorded call carries over.
 */
#include "extract/extract_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/fakes/failure_script.h"
#include "testing/fakes/fake_object.h"
#include "testing/fakes/fake_platform.h"
#include "testing/temp_folder.h"

namespace {

using Strings = std::vector<std::string>;

// Printed once the pattern, rate, range, picture format and quality have passed their checks. A
// refusal by one of these leaves it out, while a failure of a platform call comes after it.
const char kStartLine[] = "Frame extraction from in.avi.\r\n";
// Left out when a chosen frame was not written or the run was interrupted. Frames written from
// damaged data do not suppress it, although they make the run fail.
const char kCompleteLine[] = "Frame extraction complete.\r\n";

// The result of one run: the code returned, and the text printed between the start and the end of
// the call.
struct Outcome {
  HRESULT hr;
  std::string out;
};

// The defaults take the whole video at 30 frames per second, which is the spacing of
// DeliverFrames, so that each delivered frame has a slot of its own. The video name is fixed
// because kStartLine spells it out. Only the picture options can be passed; a test of byTime or
// keyframes has to call ExtractFrames itself.
Outcome Extract(const std::string& pattern, LONG start = 0, LONG end = 0, double dFrameRate = 30.0,
                const PictureOptions& picture = {}) {
  // The capture has to end before another can begin, so each start here is paired with the read in
  // the return statement.
  testing::internal::CaptureStdout();
  ExtractionOptions options;
  options.picture = picture;
  const HRESULT hr = ExtractFrames("in.avi", pattern.c_str(), start, end, dFrameRate, options);
  return {hr, testing::internal::GetCapturedStdout()};
}

// `count` frames at 30 per second, the first byte of each its number.
void DeliverFrames(fake::Platform& platform, int count) {
  // Frame 3 gets the time 3 / 30.0 = 0.1 s and the bytes 3, 1, 2, 3. The number is cut to one
  // byte, so it identifies a frame only up to 255.
  for (int i = 0; i < count; ++i) platform.samples.push_back(fake::Frame(i / 30.0, {BYTE(i), 1, 2, 3}));
}

// googletest builds a new fixture for each test, so the folder starts empty for a test but is
// shared by all the runs inside it.
class ExtractFramesTest : public testing::Test {
 protected:
  ExtractFramesTest() { pattern_ = folder_.Path("f%d.bmp"); }
  // Every fake the job obtained is gone: references all released.
  void TearDown() override { EXPECT_EQ(fake::LiveObjects(), 0); }

  // Where files of one run would disturb the check of the next, a loop uses a TempFolder of its
  // own or empties this one.
  kadro_test::TempFolder folder_;
  // The %d takes the frame number, so frame 2 is written as f2.bmp. BMP needs no imaging factory,
  // which keeps CoCreateInstance calls down to the detector's.
  std::string pattern_;
};

// The plain run from end to end: no size, no range, and a rate that is not told to the grabber. It
// fixes the complete order of the platform calls, which the failure rows further down rely on.
TEST_F(ExtractFramesTest, RunsTheDetectorsGraphAndWritesTheFrames) {
  fake::Platform platform;
  platform.width = 3;
  // The sign must survive the way from the connected format to the file: a negative height marks a
  // picture stored from the top row down.
  platform.height = -2;
  platform.bitCount = 8;
  platform.duration = 1000;
  // Each position answers one query after a wait that timed out, so two positions mean three
  // waits, the last of which completes. Against the duration of 1000 they give 50% and 100%.
  platform.positions = {500, 1000};
  DeliverFrames(platform, 3);
  const Outcome outcome = Extract(pattern_);
  EXPECT_EQ(outcome.hr, S_OK);
  EXPECT_EQ(outcome.out, std::string(kStartLine) + "50% finished\n100% finished\n" + kCompleteLine);
  // The order matters in several places. The time format is set before the duration is read, so
  // that the duration counts frames, and the play range is set before Run. SetMediaType does not
  // appear because neither a size nor a low rate asks for it.
  EXPECT_EQ(platform.JobCalls(), (Strings{"CoCreateInstance(MediaDet)",
                                          "MediaDet.put_Filename",
                                          "MediaDet.get_OutputStreams",
                                          "MediaDet.put_CurrentStream",
                                          "MediaDet.get_StreamMediaType",
                                          "MediaDet.EnterBitmapGrabMode",
                                          "MediaDet.GetSampleGrabber",
                                          "SampleGrabber.QueryInterface(IBaseFilter)",
                                          "SampleGrabber.SetCallback",
                                          "SampleGrabber.SetOneShot",
                                          "SampleGrabber.SetBufferSamples",
                                          "SampleGrabber.GetConnectedMediaType",
                                          "SampleGrabber.QueryFilterInfo",
                                          "Graph.QueryInterface(IMediaSeeking)",
                                          "Graph.IsFormatSupported",
                                          "Graph.SetTimeFormat",
                                          "Graph.GetDuration",
                                          "Graph.SetPositions",
                                          "Graph.QueryInterface(IMediaEvent)",
                                          "Graph.QueryInterface(IMediaControl)",
                                          "Graph.Run",
                                          "Graph.WaitForCompletion",
                                          "Graph.GetCurrentPosition",
                                          "Graph.WaitForCompletion",
                                          "Graph.GetCurrentPosition",
                                          "Graph.WaitForCompletion"}));
  EXPECT_EQ(platform.calls.CallsOf("MediaDet.put_Filename"), Strings{"in.avi"});
  EXPECT_EQ(platform.calls.CallsOf("MediaDet.EnterBitmapGrabMode"), Strings{"0"});
  EXPECT_EQ(platform.calls.CallsOf("SampleGrabber.SetCallback"), Strings{"0"});
  EXPECT_EQ(platform.calls.CallsOf("SampleGrabber.SetOneShot"), Strings{"0"});
  EXPECT_EQ(platform.calls.CallsOf("SampleGrabber.SetBufferSamples"), Strings{"0"});
  EXPECT_EQ(platform.calls.CallsOf("Graph.IsFormatSupported"), Strings{"TIME_FORMAT_FRAME"});
  EXPECT_EQ(platform.calls.CallsOf("Graph.SetTimeFormat"), Strings{"TIME_FORMAT_FRAME"});
  // Start, its flag, stop, its flag: 1 is absolute positioning and 0 is no positioning. The stop
  // stays NULL because an end of 0 sets no limit.
  EXPECT_EQ(platform.calls.CallsOf("Graph.SetPositions"), Strings{"0,1,NULL,0"}) << "no end: to the last frame";
  EXPECT_EQ(platform.calls.CallsOf("Graph.WaitForCompletion"), (Strings{"500", "500", "500"}));

  ASSERT_EQ(folder_.Names(), (Strings{"f0.bmp", "f1.bmp", "f2.bmp"}));
  const std::string file = kadro_test::ReadFileBytes(folder_.Path("f2.bmp"));
  // 14 bytes of file header, 40 of BITMAPINFOHEADER and the 4 bytes of the sample make 58.
  ASSERT_EQ(file.size(), 58u);
  EXPECT_EQ(file[18], 3) << "width of the connected format";
  // The height is a little-endian 32-bit field at offset 14 + 8 = 22. For -2 its lowest byte is
  // FE; a height that had lost its sign would give 02.
  EXPECT_EQ(file[22], '\xFE') << "height, sign included";
  EXPECT_EQ(file[28], 8) << "bit count";
  // The picture data starts at 14 + 40 = 54, and its first byte is the frame's number, so this
  // also proves that f2.bmp holds frame 2 and not a neighbour.
  EXPECT_EQ(file.substr(54), std::string("\x02\x01\x02\x03"));
  // The detector goes last: it owns the graph and the grabber.
  EXPECT_EQ(platform.calls.Calls().back(), "~MediaDet");
}

// One range, run on a graph that either counts frames or does not, with the seek it must cause and
// the files it must leave.
struct RangeCase {
  const char* what;
  // Chooses the branch of SetPlayRange: true seeks in frame numbers, false plays the whole
  // duration and leaves the range to the callback.
  bool framePositions;
  LONG start;
  LONG end;
  const char* positions;  // the play range set
  Strings names;
};

// In frame positions the graph plays only the range, and the numbers go on
// from its start; a graph without them plays everything, and the frame
// sink picks the range out. The rate's slots count from the video's first
// frame, not the range's.
TEST_F(ExtractFramesTest, HandsRangeAndRateToTheGraphAndTheFrameSink) {
  // At 10 per second a slot is 0.1 s, or three frames, so whole-video slots begin at frames 0, 3,
  // 6 and 9. A range from 2 takes frame 2 for the rest of the first slot and then 3, 6 and 9.
  // Slots counted from the range's start would give 2, 5 and 8 instead. A negative start is raised
  // to 0 before it reaches SetPositions.
  const RangeCase cases[] = {
      {"frames", true, 2, 11, "2,1,11,1", {"img002.bmp", "img003.bmp", "img006.bmp", "img009.bmp"}},
      {"no end", true, 8, 0, "8,1,NULL,0", {"img008.bmp", "img009.bmp"}},
      {"negative start", true, -4, 4, "0,1,4,1", {"img000.bmp", "img003.bmp"}},
      {"times", false, 2, 11, "0,1,1000,1", {"img002.bmp", "img003.bmp", "img006.bmp", "img009.bmp"}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each row, since the check compares all the names in it and the rows write
    // overlapping numbers.
    kadro_test::TempFolder folder;
    fake::Platform platform;
    platform.framePositions = c.framePositions;
    DeliverFrames(platform, 12);
    EXPECT_EQ(Extract(folder.Path("img%03d.bmp"), c.start, c.end, 10.0).hr, S_OK);
    EXPECT_EQ(folder.Names(), c.names);
    EXPECT_EQ(platform.calls.CallsOf("Graph.SetPositions"), Strings{c.positions});
    // The time format may change only where the graph supports frames; otherwise positions stay in
    // the graph's own units.
    EXPECT_EQ(platform.calls.WasCalled("Graph.SetTimeFormat"), c.framePositions);
  }
}

// A range that can hold no frame number is refused before anything else;
// one that starts after the last frame fails, saying how many there are.
TEST_F(ExtractFramesTest, RefusesARangeThatHoldsNoFrame) {
  // The rule is that a nonzero end must be greater than the start, with a negative start counted
  // as 0. That is why -4 to -2 is refused although -2 is the greater number: max(-4, 0) = 0, and
  // -2 is not above it. Equal bounds are refused too, because the end is not part of the range.
  const struct {
    LONG start;
    LONG end;
    const char* line;
  } refused[] = {
      {6, 3, "The range 6 3 holds no frame: its end must come after its start.\r\n"},
      {5, 5, "The range 5 5 holds no frame: its end must come after its start.\r\n"},
      {0, -1, "The range 0 -1 holds no frame: its end must come after its start.\r\n"},
      {-4, -2, "The range -4 -2 holds no frame: its end must come after its start.\r\n"},
  };
  for (const auto& c : refused) {
    fake::Platform platform;
    DeliverFrames(platform, 12);
    const Outcome outcome = Extract(pattern_, c.start, c.end);
    EXPECT_EQ(outcome.hr, E_INVALIDARG) << c.line;
    EXPECT_EQ(outcome.out, c.line);
    // An empty call list shows that the refusal came before the detector was created.
    EXPECT_TRUE(platform.calls.Calls().empty()) << c.line;
  }
  // Both graphs must report 12 frames but learn the number differently: one from its duration in
  // frames, the other from the callback's count after every frame has been delivered.
  for (const bool framePositions : {true, false}) {
    fake::Platform platform;
    platform.framePositions = framePositions;
    // Without frame positions the duration is a time, so it is given a value other than 12;
    // printing it as the frame count would show up in the expected line.
    platform.duration = framePositions ? 12 : 1000;
    // In frame positions the graph plays from the start on, past its end.
    DeliverFrames(platform, framePositions ? 0 : 12);
    // The range 20 to 30 is well formed and passes the first check. Only the run itself can find
    // out that the video ends before it.
    const Outcome outcome = Extract(pattern_, 20, 30);
    EXPECT_EQ(outcome.hr, HRESULT_FROM_WIN32(ERROR_NO_MORE_FILES)) << framePositions;
    EXPECT_EQ(outcome.out, kStartLine + std::string("No frames in the specified range: in.avi has 12 frames.\r\n"))
        << framePositions;
    EXPECT_TRUE(folder_.Names().empty());
  }
}

// Numbering and slots live in the GrabberCallback that each call of ExtractFrames creates. State
// kept from the first run would make the second begin at g2.
TEST_F(ExtractFramesTest, EveryExtractionStartsFromFrameZero) {
  fake::Platform platform;
  DeliverFrames(platform, 2);
  ASSERT_EQ(Extract(pattern_).hr, S_OK);
  kadro_test::TempFolder second;
  ASSERT_EQ(Extract(second.Path("g%d.bmp")).hr, S_OK);
  EXPECT_EQ(second.Names(), (Strings{"g0.bmp", "g1.bmp"}));
}

TEST_F(ExtractFramesTest, GrabsTheFirstVideoStream) {
  fake::Platform platform;
  // Two video streams, so that a search that ran on to the last one would be noticed. The detector
  // grabs from its current stream, so the loop has to stop with stream 1 selected.
  platform.streams = {MEDIATYPE_Audio, MEDIATYPE_Video, MEDIATYPE_Video};
  DeliverFrames(platform, 1);
  EXPECT_EQ(Extract(pattern_).hr, S_OK);
  EXPECT_EQ(platform.calls.CallsOf("MediaDet.put_CurrentStream"), (Strings{"0", "1"}));
  EXPECT_EQ(folder_.Names(), Strings{"f0.bmp"});
}

TEST_F(ExtractFramesTest, AFileWithoutVideoFails) {
  // Audio alone and no streams at all end the same way. The number of put_CurrentStream calls
  // equals the number of streams: 2 in the first case, 0 in the second.
  for (const std::vector<GUID>& streams : {std::vector<GUID>{MEDIATYPE_Audio, MEDIATYPE_Audio}, std::vector<GUID>{}}) {
    fake::Platform platform;
    platform.streams = streams;
    const Outcome outcome = Extract(pattern_);
    EXPECT_EQ(outcome.hr, VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(outcome.out, std::string(kStartLine) + "Couldn't find a video stream\r\n");
    EXPECT_EQ(platform.calls.CallsOf("MediaDet.put_CurrentStream").size(), streams.size());
    EXPECT_FALSE(platform.calls.WasCalled("MediaDet.EnterBitmapGrabMode"));
    // Checked in each round, while the platform still exists, so that a leak is tied to its case
    // and not only seen at TearDown.
    EXPECT_EQ(fake::LiveObjects(), 0);
  }
  EXPECT_TRUE(folder_.Names().empty());
}

// One platform call made to fail, and what the run must return and print for it. The result
// differs from the scripted code only where a call succeeds without giving its interface.
struct FailureRow {
  const char* call;
  HRESULT scripted;  // S_OK: the call succeeds but gives nothing
  HRESULT returned;
  const char* text;
  // False reaches the calls made for a graph that cannot count frames, which have failure texts of
  // their own.
  bool framePositions = true;
  // A nonzero end reaches the SetPositions call that passes a stop position.
  LONG end = 0;
};

// The same call can appear in several rows: S_OK rows stand for a null interface after success,
// which becomes E_NOINTERFACE or E_POINTER, and the three SetPositions rows tell apart the three
// places that call it. The query for IMediaSeeking has no row because the run goes on without that
// interface.
const FailureRow kFailureRows[] = {
    {"CoCreateInstance(MediaDet)", REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG,
     "FAILED in CoCreateInstance( CLSID_MediaDet, NULL, CLSCTX_INPROC_SERVER, IID_IMediaDet, (void**) &pDet )"},
    {"CoCreateInstance(MediaDet)", S_OK, E_NOINTERFACE,
     "FAILED in CoCreateInstance( CLSID_MediaDet, NULL, CLSCTX_INPROC_SERVER, IID_IMediaDet, (void**) &pDet )"},
    {"MediaDet.put_Filename", VFW_E_INVALID_FILE_FORMAT, VFW_E_INVALID_FILE_FORMAT,
     "FAILED in pDet->put_Filename( T2W( pVideoName ) )"},
    {"MediaDet.get_OutputStreams", E_FAIL, E_FAIL, "FAILED in pDet->get_OutputStreams( &Streams )"},
    {"MediaDet.put_CurrentStream", E_INVALIDARG, E_INVALIDARG, "FAILED in pDet->put_CurrentStream( i )"},
    {"MediaDet.get_StreamMediaType", E_OUTOFMEMORY, E_OUTOFMEMORY, "FAILED in pDet->get_StreamMediaType( &Type )"},
    {"MediaDet.EnterBitmapGrabMode", VFW_E_UNSUPPORTED_STREAM, VFW_E_UNSUPPORTED_STREAM,
     "FAILED in pDet->EnterBitmapGrabMode( 0.0 )"},
    {"MediaDet.GetSampleGrabber", E_FAIL, E_FAIL, "FAILED in pDet->GetSampleGrabber( &pGrabber )"},
    {"MediaDet.GetSampleGrabber", S_OK, E_POINTER, "FAILED in pDet->GetSampleGrabber( &pGrabber )"},
    {"SampleGrabber.QueryInterface(IBaseFilter)", E_NOINTERFACE, E_NOINTERFACE,
     "FAILED in pGrabber->QueryInterface( IID_IBaseFilter, (void**) &pFilter )"},
    {"SampleGrabber.QueryInterface(IBaseFilter)", S_OK, E_NOINTERFACE,
     "FAILED in pGrabber->QueryInterface( IID_IBaseFilter, (void**) &pFilter )"},
    {"SampleGrabber.SetCallback", E_FAIL, E_FAIL, "FAILED in pGrabber->SetCallback( pCB, 0 )"},
    {"SampleGrabber.SetOneShot", E_UNEXPECTED, E_UNEXPECTED, "FAILED in pGrabber->SetOneShot( FALSE )"},
    {"SampleGrabber.SetBufferSamples", E_FAIL, E_FAIL, "FAILED in pGrabber->SetBufferSamples( FALSE )"},
    {"SampleGrabber.GetConnectedMediaType", VFW_E_NOT_CONNECTED, VFW_E_NOT_CONNECTED,
     "FAILED in pGrabber->GetConnectedMediaType( &mt )"},
    {"SampleGrabber.QueryFilterInfo", E_FAIL, E_FAIL, "FAILED in pFilter->QueryFilterInfo( &fi )"},
    {"SampleGrabber.QueryFilterInfo", S_OK, E_POINTER, "FAILED in pFilter->QueryFilterInfo( &fi )"},
    {"Graph.IsFormatSupported", E_POINTER, E_POINTER, "FAILED in pSeeking->IsFormatSupported( &TIME_FORMAT_FRAME )"},
    {"Graph.SetTimeFormat", VFW_E_NOT_STOPPED, VFW_E_NOT_STOPPED,
     "FAILED in pSeeking->SetTimeFormat( &TIME_FORMAT_FRAME )"},
    {"Graph.GetDuration", E_NOTIMPL, E_NOTIMPL, "FAILED in pSeeking->GetDuration( &Duration )"},
    {"Graph.SetPositions", E_INVALIDARG, E_INVALIDARG,
     "FAILED in pSeeking->SetPositions( &Start, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning )"},
    {"Graph.SetPositions", E_INVALIDARG, E_INVALIDARG,
     "FAILED in pSeeking->SetPositions( &Start, AM_SEEKING_AbsolutePositioning, &Stop, "
     "AM_SEEKING_AbsolutePositioning )",
     true, 10},
    {"Graph.GetDuration", E_NOTIMPL, E_NOTIMPL, "FAILED in pSeeking->GetDuration( &Duration )", false},
    {"Graph.SetPositions", E_INVALIDARG, E_INVALIDARG,
     "FAILED in pSeeking->SetPositions( &Start, AM_SEEKING_AbsolutePositioning, &Duration, "
     "AM_SEEKING_AbsolutePositioning )",
     false},
    {"Graph.QueryInterface(IMediaEvent)", E_NOINTERFACE, E_NOINTERFACE,
     "FAILED in pGraph->QueryInterface( IID_IMediaEvent, (void**) &pEvent )"},
    {"Graph.QueryInterface(IMediaEvent)", S_OK, E_NOINTERFACE,
     "FAILED in pGraph->QueryInterface( IID_IMediaEvent, (void**) &pEvent )"},
    {"Graph.QueryInterface(IMediaControl)", E_NOINTERFACE, E_NOINTERFACE,
     "FAILED in pGraph->QueryInterface( IID_IMediaControl, (void**) &pControl )"},
    {"Graph.QueryInterface(IMediaControl)", S_OK, E_NOINTERFACE,
     "FAILED in pGraph->QueryInterface( IID_IMediaControl, (void**) &pControl )"},
    {"Graph.Run", VFW_E_WRONG_STATE, VFW_E_WRONG_STATE, "FAILED in pControl->Run( )"},
    // A graph that stops on an error: its code, in place of the completion line.
    {"Graph.WaitForCompletion", VFW_E_INVALID_FILE_FORMAT, VFW_E_INVALID_FILE_FORMAT,
     "FAILED in pEvent->WaitForCompletion( 500, &EventCode )"},
};

// Each row must print one failure line, return its code and make no further platform call. Release
// of everything obtained up to that point is checked as well, which covers the early returns
// throughout RunExtraction.
TEST_F(ExtractFramesTest, AFailedCallPrintsItsLineAndEndsTheJob) {
  for (const FailureRow& row : kFailureRows) {
    SCOPED_TRACE(row.call + std::string(row.scripted == S_OK ? " giving nothing" : " failing") +
                 (row.framePositions ? "" : " without frame positions"));
    {
      fake::Platform platform;
      platform.framePositions = row.framePositions;
      fake::FailOrGiveNothing(platform.calls, row.call, row.scripted);
      // One frame is enough for the rows that get as far as running the graph.
      platform.samples.push_back(fake::Frame(0.0));
      const Outcome outcome = Extract(pattern_, 0, row.end);
      EXPECT_EQ(outcome.hr, row.returned);
      // The whole output is compared, so a second report of the same failure by a caller higher up
      // would fail the test.
      EXPECT_EQ(outcome.out, kStartLine + fake::FailureLine(row.text, row.returned));
      EXPECT_EQ(platform.JobCalls().back(), row.call) << "no call after the failed one";
      EXPECT_EQ(fake::LiveObjects(), 0);
      // The rows in which CoCreateInstance fails or gives nothing never have a detector to
      // destroy. In the others it must go last, because it owns the graph.
      if (platform.calls.WasCalled("~MediaDet")) {
        EXPECT_EQ(platform.calls.Calls().back(), "~MediaDet");
      }
    }
    // Empties the shared folder so that no row starts with files of the one before. remove_all
    // takes the folder itself too, so it is created again.
    std::filesystem::remove_all(folder_.path());
    std::filesystem::create_directory(folder_.path());
  }
}

TEST_F(ExtractFramesTest, AConnectedTypeWithoutAFormatBlockIsRefused) {
  fake::Platform platform;
  // The media type arrives without the VIDEOINFOHEADER that FillCallback copies from it. The
  // length and pointer check turns this into E_POINTER, reported under the text of the call that
  // delivered the type.
  platform.connectedFormat = false;
  const Outcome outcome = Extract(pattern_);
  EXPECT_EQ(outcome.hr, E_POINTER);
  EXPECT_EQ(outcome.out, kStartLine + fake::FailureLine("FAILED in pGrabber->GetConnectedMediaType( &mt )", E_POINTER));
  EXPECT_EQ(platform.JobCalls().back(), "SampleGrabber.GetConnectedMediaType");
}

TEST_F(ExtractFramesTest, WithoutSeekingItWaitsOnceWithoutProgress) {
  fake::Platform platform;
  // A graph without IMediaSeeking is allowed: the holder stays null, SetPlayRange is skipped and
  // nothing is reported.
  platform.calls.Fail("Graph.QueryInterface(IMediaSeeking)", E_NOINTERFACE, true);
  // These positions would cause two timeouts and two progress lines if the wait were still done in
  // steps of 500 ms. With nothing to ask for a position, the wait has no timeout.
  platform.positions = {10, 20};
  DeliverFrames(platform, 2);
  const Outcome outcome = Extract(pattern_);
  EXPECT_EQ(outcome.hr, S_OK);
  EXPECT_EQ(outcome.out, std::string(kStartLine) + kCompleteLine);
  EXPECT_EQ(platform.calls.CallsOf("Graph.WaitForCompletion"), Strings{"INFINITE"});
  EXPECT_FALSE(platform.calls.WasCalled("Graph.GetDuration"));
  EXPECT_FALSE(platform.calls.WasCalled("Graph.SetPositions"));
  EXPECT_FALSE(platform.calls.WasCalled("Graph.GetCurrentPosition"));
  EXPECT_EQ(folder_.Names(), (Strings{"f0.bmp", "f1.bmp"}));
}

// The wait without a timeout has a failure text of its own in kExtractionWait, which names
// INFINITE in place of 500.
TEST_F(ExtractFramesTest, AFailedWaitWithoutTimeoutIsReported) {
  fake::Platform platform;
  platform.calls.Fail("Graph.QueryInterface(IMediaSeeking)", E_NOINTERFACE, true);
  platform.waitResult = E_FAIL;
  const Outcome outcome = Extract(pattern_);
  EXPECT_EQ(outcome.hr, E_FAIL);
  EXPECT_EQ(outcome.out,
            kStartLine + fake::FailureLine("FAILED in pEvent->WaitForCompletion( INFINITE, &EventCode )", E_FAIL));
}

// A script of timed-out waits and the progress lines it must produce. The range defaults to the
// whole video.
struct ProgressCase {
  const char* what;
  REFERENCE_TIME duration;
  // One entry for each timed-out wait, in the graph's units; an empty list means that the first
  // wait already completes.
  std::vector<REFERENCE_TIME> positions;
  // The failed query uses up the first entry, so its position is never seen.
  bool failFirstPosition;
  // What the last wait returns. S_FALSE is a success code and ends the run like S_OK.
  HRESULT waitResult;
  std::string lines;
  LONG start = 0;
  LONG end = 0;
};

// From 0 to 100 over the play range (in frames here, as the graph offers them).
TEST_F(ExtractFramesTest, PrintsProgressAfterEachTimedOutWait) {
  // The percentage is (position - start) * 100 / (stop - start), cut to a whole number: 16666666
  // of 33333333 is 49.99 and prints 49. From 100 to 200, position 150 gives 50. Without an end the
  // stop is the duration, so 750 in 500 to 1000 is also 50. Before any query has succeeded the
  // position counts as the start, which prints 0%. A range that is empty or negative prints
  // nothing.
  const ProgressCase cases[] = {
      {"done in the first wait", 1000, {}, false, S_OK, ""},
      {"truncated", 33333333, {16666666}, false, S_OK, "49% finished\n"},
      {"whole", 33333333, {0, 33333333}, false, S_OK, "0% finished\n100% finished\n"},
      {"negative position", 1000, {-500}, false, S_OK, "-50% finished\n"},
      {"a failed position query keeps the last one",
       1000,
       {300, 600, 900},
       true,
       S_OK,
       "0% finished\n60% finished\n90% finished\n"},
      {"no duration", 0, {300, 600}, false, S_OK, ""},
      {"negative duration", -1000, {300}, false, S_OK, ""},
      {"a success code ends the wait", 1000, {300}, false, S_FALSE, "30% finished\n"},
      {"over the range", 1000, {100, 150, 200}, false, S_OK, "0% finished\n50% finished\n100% finished\n", 100, 200},
      {"from the start to the last frame", 1000, {750}, false, S_OK, "50% finished\n", 500},
      {"a failed first query is at the start", 1000, {0, 150}, true, S_OK, "0% finished\n50% finished\n", 100, 200},
  };
  // Each run needs at least one chosen frame; without it the result would be ERROR_NO_MORE_FILES
  // and not the completion line.
  for (const ProgressCase& c : cases) {
    fake::Platform platform;
    // Through the range's first frame (the graph plays from 0 here).
    DeliverFrames(platform, c.start + 1);
    platform.duration = c.duration;
    platform.positions = c.positions;
    platform.waitResult = c.waitResult;
    if (c.failFirstPosition) platform.calls.Fail("Graph.GetCurrentPosition", E_FAIL);
    const Outcome outcome = Extract(pattern_, c.start, c.end);
    EXPECT_EQ(outcome.hr, S_OK) << c.what;
    EXPECT_EQ(outcome.out, kStartLine + c.lines + kCompleteLine) << c.what;
    // The position is asked for after every timeout, even in the rows without a usable duration,
    // where no line is printed.
    EXPECT_EQ(platform.calls.CallsOf("Graph.GetCurrentPosition").size(), c.positions.size()) << c.what;
  }
}

// A frame that can't be written is a failure, reported instead of the
// completion line; a reason particular to its name lets the run go on.
TEST_F(ExtractFramesTest, FramesNotWrittenAreReported) {
  fake::Platform platform;
  // A folder that already has the frame's name blocks the file. The cause lies in that one name,
  // so frame 3 can still be written.
  folder_.MakeFolder("f1.bmp");
  folder_.MakeFolder("f2.bmp");
  DeliverFrames(platform, 4);
  const Outcome outcome = Extract(pattern_);
  const HRESULT denied = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  EXPECT_EQ(outcome.hr, denied);
  // The count covers both frames, but only the first is named and only its error is given.
  // 0x80070005 is ERROR_ACCESS_DENIED, 5, as an HRESULT. It is also the return value, since the
  // graph itself ended well.
  EXPECT_EQ(outcome.out, std::string(kStartLine) + "Frame files not written: 2, the first " + folder_.Path("f1.bmp") +
                             "! hr=0x80070005\r\n");
  // Names lists folders too: f1.bmp and f2.bmp here are the folders made above.
  EXPECT_EQ(folder_.Names(), (Strings{"f0.bmp", "f1.bmp", "f2.bmp", "f3.bmp"}));
  EXPECT_FALSE(platform.calls.WasCalled("Graph.Stop"));
}

// A reason that the next frame would meet too ends the run at the first
// frame: the graph is stopped. The missing folder is named.
TEST_F(ExtractFramesTest, AMissingFolderEndsTheRunAtItsFirstFrame) {
  fake::Platform platform;
  DeliverFrames(platform, 3);
  const Outcome outcome = Extract(folder_.Path("missing/f%d.bmp"));
  EXPECT_EQ(outcome.hr, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // One frame is counted, not three, because the graph stops after the first. The last line is the
  // reason kept from that failure, which ExtractFrames sets again before it reports. 0x80070003 is
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(outcome.out, std::string(kStartLine) + "Frame files not written: 1, the first " +
                             folder_.Path("missing/f0.bmp") + "! hr=0x80070003\r\n" + folder_.Path("missing/f0.bmp") +
                             ": the folder " + folder_.Path("missing/") + " does not exist\r\n");
  EXPECT_TRUE(platform.calls.WasCalled("Graph.Stop"));
}

TEST_F(ExtractFramesTest, AFailedWaitComesBeforeTheFramesNotWritten) {
  fake::Platform platform;
  folder_.MakeFolder("f0.bmp");
  DeliverFrames(platform, 1);
  // Two failures in one run. Both are printed, but a later one replaces the result only while that
  // is still a success, so E_FAIL from the wait is returned and not the write error.
  platform.waitResult = E_FAIL;
  const Outcome outcome = Extract(pattern_);
  EXPECT_EQ(outcome.hr, E_FAIL);
  EXPECT_EQ(outcome.out, kStartLine +
                             fake::FailureLine("FAILED in pEvent->WaitForCompletion( 500, &EventCode )", E_FAIL) +
                             "Frame files not written: 1, the first " + folder_.Path("f0.bmp") + "! hr=0x80070005\r\n");
}

// Interrupted after two frames: the graph is stopped, the two files stay,
// and one line says so instead of the completion line.
TEST_F(ExtractFramesTest, AnInterruptedRunKeepsTheFramesWrittenAndSaysSo) {
  // The row with 0 matters most: no frame was written, yet the run must not claim that the range
  // holds no frames, so that message is held back after an interruption. The row with 1 checks the
  // singular.
  const struct {
    size_t after;
    const char* line;
  } cases[] = {
      {2, "Interrupted: 2 frame files kept.\r\n"},
      {1, "Interrupted: 1 frame file kept.\r\n"},
      {0, "Interrupted: 0 frame files kept.\r\n"},
  };
  for (const auto& c : cases) {
    kadro_test::TempFolder folder;
    fake::Platform platform;
    DeliverFrames(platform, 4);
    platform.interruptAfter = c.after;
    const Outcome outcome = Extract(folder.Path("f%d.bmp"));
    EXPECT_EQ(outcome.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED)) << c.after;
    EXPECT_EQ(outcome.out, std::string(kStartLine) + c.line) << c.after;
    // Files finished before the interruption stay, and no partly written one may be left beside
    // them.
    EXPECT_EQ(folder.Names().size(), c.after) << c.after;
    EXPECT_TRUE(platform.calls.WasCalled("Graph.Stop")) << c.after;
  }
}

// Frames lost to damaged data are frames not written, with the reason of
// the first; frames written from damaged data have a line of their own.
// Either fails the run.
TEST_F(ExtractFramesTest, FramesLostOrDamagedFailTheRunWithTheirLines) {
  const HRESULT lost = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
  {
    fake::Platform platform;
    DeliverFrames(platform, 4);
    // A failure code in place of the frame's data loses the frame: f1.bmp is not written, and the
    // reason is printed below the failure line.
    platform.samples[1].pointer = lost;
    platform.samples[1].reason = "in.avi: the frame at 0.033 s could not be decoded";
    // S_FALSE means that the data is there but damaged: the file is written and counted apart from
    // the lost ones.
    platform.samples[2].pointer = S_FALSE;
    const Outcome outcome = Extract(folder_.Path("f%d.bmp"));
    EXPECT_EQ(outcome.hr, lost);
    EXPECT_EQ(outcome.out, std::string(kStartLine) + "Frame files not written: 1, the first " + folder_.Path("f1.bmp") +
                               "! hr=0x80070570\r\n" + "in.avi: the frame at 0.033 s could not be decoded\r\n" +
                               "Frame files written from damaged data: 1, the first " + folder_.Path("f2.bmp") +
                               "\r\n");
    // Frame 3 keeps its own number; a lost frame leaves a gap in the names.
    EXPECT_EQ(folder_.Names(), (Strings{"f0.bmp", "f2.bmp", "f3.bmp"}));
  }
  // Damage alone, without a lost frame. Every chosen frame was written, so the completion line
  // appears, and still the run returns ERROR_FILE_CORRUPT.
  fake::Platform platform;
  DeliverFrames(platform, 2);
  platform.samples[1].pointer = S_FALSE;
  const Outcome outcome = Extract(folder_.Path("d%d.bmp"));
  EXPECT_EQ(outcome.hr, lost);
  EXPECT_EQ(outcome.out, std::string(kStartLine) + kCompleteLine +
                             "Frame files written from damaged data: 1, the first " + folder_.Path("d1.bmp") + "\r\n");
}

// The platform's reason for a failure, where it gives one, is the line
// after the failure line.
TEST_F(ExtractFramesTest, AFailedWaitSaysWhyWhereThePlatformKnows) {
  fake::Platform platform;
  DeliverFrames(platform, 1);
  // The table of failed calls uses this same code without a reason and expects a single line. The
  // second line here therefore comes from waitReason alone.
  platform.waitResult = VFW_E_INVALID_FILE_FORMAT;
  platform.waitReason = "clip.mp4: the file ends before its index does (1 of 300 frames)";
  const Outcome outcome = Extract(folder_.Path("f%d.bmp"));
  EXPECT_EQ(outcome.hr, VFW_E_INVALID_FILE_FORMAT);
  EXPECT_EQ(outcome.out,
            kStartLine +
                fake::FailureLine("FAILED in pEvent->WaitForCompletion( 500, &EventCode )", VFW_E_INVALID_FILE_FORMAT) +
                "clip.mp4: the file ends before its index does (1 of 300 frames)\r\n");
}

// As the assembly does: no frame is decoded for a rate that no frame can
// meet, nor one that lets every frame through.
TEST_F(ExtractFramesTest, ARateThatIsNoFiniteNumberAboveZeroIsRefusedBeforeAnything) {
  // NaN needs a row of its own: it compares false with every number, so a plain test for rate <= 0
  // would let it through.
  const struct {
    double rate;
    const char* line;
  } cases[] = {
      {0.0, "The frame rate 0 is not a finite number above 0.\r\n"},
      {-2.0, "The frame rate -2 is not a finite number above 0.\r\n"},
      {std::nan(""), "The frame rate nan is not a finite number above 0.\r\n"},
      {HUGE_VAL, "The frame rate inf is not a finite number above 0.\r\n"},
  };
  for (const auto& c : cases) {
    fake::Platform platform;
    DeliverFrames(platform, 1);
    const Outcome outcome = Extract(folder_.Path("f%d.bmp"), 0, 0, c.rate);
    EXPECT_EQ(outcome.hr, E_INVALIDARG);
    // The refusal stands alone, without the start line, because the rate is checked before that is
    // printed.
    EXPECT_EQ(outcome.out, c.line);
    EXPECT_TRUE(platform.calls.Calls().empty());
  }
  EXPECT_TRUE(folder_.Names().empty());
}

// A rate of 2 or less goes to the grabber as its type's AvgTimePerFrame,
// the size it has left alone, and so does a higher one whose slots are
// longer than the stream's frames; another rate, or one that -time or
// -keyframes chooses inside of, is not told. (The graph, which plays no
// frame positions here, numbers no frame: the e2e tests show a real
// graph's positions numbering the frames it seeks to or passes over.)
TEST_F(ExtractFramesTest, TellsTheGrabberALowRate) {
  // A slot is 10000000 / rate in units of 100 ns, and above a rate of 2 it must be strictly longer
  // than the stream's frame. 24 gives 416667, longer than 333333, and is told. 29.97 gives 333667,
  // which is told for frames of 333333 but not for frames of 333667. With an unknown frame time,
  // 2.5 is not told although its slots are long.
  const struct {
    double rate;
    bool byTime;
    bool keyframes;
    REFERENCE_TIME frameTime;  // the stream's, 0 unknown
    REFERENCE_TIME asked;      // 0: no SetMediaType
  } cases[] = {
      {0.1, false, false, 0, 100000000},
      {2.0, false, false, 0, 5000000},
      {2.5, false, false, 0, 0},
      {30.0, false, false, 0, 0},
      {0.1, true, false, 0, 0},
      {0.1, false, true, 0, 0},
      {10.0, false, false, 333667, 1000000},
      {24.0, false, false, 333333, 416667},
      {29.97, false, false, 333667, 0},
      {29.97, false, false, 333333, 333667},
      {30.0, false, false, 333333, 0},
      {30.0, false, false, 166667, 333333},
      {10.0, true, false, 333333, 0},
      {10.0, false, true, 333333, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " of " << c.frameTime << (c.byTime ? " -time" : "")
                                    << (c.keyframes ? " -keyframes" : ""));
    fake::Platform platform;
    platform.framePositions = false;
    platform.frameTime = c.frameTime;
    DeliverFrames(platform, 1);
    // Built by hand because Extract has no parameters for byTime and keyframes.
    ExtractionOptions options;
    options.byTime = c.byTime;
    options.keyframes = c.keyframes;
    testing::internal::CaptureStdout();
    const HRESULT hr = ExtractFrames("in.avi", pattern_.c_str(), 0, 0, c.rate, options);
    // The text is thrown away, but the capture must be closed before the next round opens one.
    testing::internal::GetCapturedStdout();
    // The fake's frame is no keyframe, nor does -time find it.
    if (!c.byTime && !c.keyframes) {
      EXPECT_EQ(hr, S_OK);
    }
    EXPECT_EQ(platform.frameTimeAsked, c.asked);
    // The type sent is the connected one with only its frame time changed, so it still describes 4
    // by 2 pixels at 24 bits.
    EXPECT_EQ(platform.calls.CallsOf("SampleGrabber.SetMediaType"), c.asked != 0 ? Strings{"video 4x2x24"} : Strings{});
    EXPECT_EQ(platform.width, 4);
  }
}

// The size goes to the grabber as the VIDEOINFOHEADER of its media type,
// before the callback learns the connected format; a side of 0 follows
// the stream's aspect. Without a size the grabber's type is left alone.
TEST_F(ExtractFramesTest, AsksTheGrabberForTheSizeAskedFor) {
  // The stream is 4 by 2, an aspect of 2 : 1. A height of 3 alone gives the width 3 * 4 / 2 = 6,
  // and a width of 9 alone gives 9 * 2 / 4 = 4.5, rounded up to 5. With both sides given, 6 by 5,
  // the aspect is not kept.
  const struct {
    PictureOptions picture;
    const char* type;  // null: no SetMediaType
    char width;        // of the BMP written
  } cases[] = {
      {{}, nullptr, 4},
      {{6, 5, 0}, "video 6x5x24", 6},
      {{0, 3, 0}, "video 6x3x24", 6},
      {{9, 0, 0}, "video 9x5x24", 9},  // 4.5 to the nearest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    fake::Platform platform;
    platform.width = 4;
    platform.height = 2;
    DeliverFrames(platform, 1);
    const Outcome outcome = Extract(pattern_, 0, 0, 30.0, c.picture);
    ASSERT_EQ(outcome.hr, S_OK);
    // Held in a variable because the iterators compared below must come from the same vector.
    const Strings calls = platform.JobCalls();
    const auto set = std::find(calls.begin(), calls.end(), "SampleGrabber.SetMediaType");
    if (c.type == nullptr) {
      EXPECT_EQ(set, calls.end());
    } else {
      EXPECT_EQ(platform.calls.CallsOf("SampleGrabber.SetMediaType"), Strings{c.type});
      // FillCallback reads width and height from the connected type. If the size were set after
      // that, the files would be described with the old dimensions.
      EXPECT_LT(set, std::find(calls.begin(), calls.end(), "SampleGrabber.GetConnectedMediaType"));
    }
    // Offset 18 is the lowest byte of the BMP's width, which is the whole value for widths this
    // small.
    EXPECT_EQ(kadro_test::ReadFileBytes(folder_.Path("f0.bmp"))[18], c.width);
  }
}

TEST_F(ExtractFramesTest, AQualityForAFormatWithoutOneIsRefusedBeforeAnything) {
  const char* const patterns[] = {"f%d.bmp", "f%d.png", "f%d.tif", "f%d.ppm"};
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    fake::Platform platform;
    DeliverFrames(platform, 1);
    // Sizes of 0 leave the picture as it is, so the quality of 50 is the only thing to refuse. The
    // patterns name no folder because no file is ever written.
    const Outcome outcome = Extract(pattern, 0, 0, 30.0, {0, 0, 50});
    EXPECT_EQ(outcome.hr, E_INVALIDARG);
    EXPECT_EQ(outcome.out,
              std::string("-quality applies only to frames written as JPEG or WebP, not to ") + pattern + ".\r\n");
    EXPECT_TRUE(platform.calls.Calls().empty());
  }
}

TEST_F(ExtractFramesTest, AFailedSetMediaTypeEndsTheJob) {
  fake::Platform platform;
  DeliverFrames(platform, 1);
  platform.calls.Fail("SampleGrabber.SetMediaType", VFW_E_TYPE_NOT_ACCEPTED);
  // At 30 per second with an unknown frame time the rate is not told to the grabber, so the 8 by 8
  // size is what makes SetMediaType run.
  const Outcome outcome = Extract(pattern_, 0, 0, 30.0, {8, 8, 0});
  EXPECT_EQ(outcome.hr, VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(outcome.out, std::string(kStartLine) +
                             fake::FailureLine("FAILED in pGrabber->SetMediaType( &mt )", VFW_E_TYPE_NOT_ACCEPTED));
  // The job ends before the callback is filled and before the graph runs, which is why the folder
  // stays empty.
  EXPECT_EQ(platform.JobCalls().back(), "SampleGrabber.SetMediaType");
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(ExtractFramesTest, AnUnsafePatternIsRefusedBeforeAnything) {
  fake::Platform platform;
  DeliverFrames(platform, 1);
  // In printf-style formatting %s expects a pointer to text, while a frame number is an integer.
  // The pattern is the first thing ExtractFrames checks, ahead of rate and range.
  const Outcome outcome = Extract("f%s.bmp");
  EXPECT_EQ(outcome.hr, E_INVALIDARG);
  EXPECT_EQ(outcome.out,
            "The name pattern \"f%s.bmp\" has a conversion other than d, i, o, u, x or X (write a plain % as %%).\r\n");
  EXPECT_TRUE(platform.calls.Calls().empty());
}

}  // namespace
