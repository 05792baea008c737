#include "platform/detector/media_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/media_type.h"
#include "host/interface_holder.h"
#include "host/win32.h"
#include "media/dshow.h"
#include "testing/error_reason.h"
#include "testing/media_files.h"

namespace {

// Records what the grabber delivers, and whether two calls ever overlapped
// or came after the graph's owner was released.
class Recorder final : public ISampleGrabberCB {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double SampleTime, IMediaSample* pSample) override {
    if (inCall_.exchange(true)) overlapped = true;
    if (released) calledAfterRelease = true;
    if (fetchBytes) {
      BYTE* bytes = nullptr;
      pointers.push_back(pSample->GetPointer(&bytes));
    }
    times.push_back(SampleTime);
    lengths.push_back(pSample->GetActualDataLength());
    if (times.size() == 5) underWay.set_value();
    std::this_thread::sleep_for(delay);
    inCall_ = false;
    return S_OK;
  }
  HRESULT BufferCB(double, BYTE*, LONG) override { return S_OK; }

  bool fetchBytes = false;
  std::chrono::milliseconds delay{0};  // a slow writer
  std::vector<double> times;
  std::vector<LONG> lengths;
  std::vector<HRESULT> pointers;  // what GetPointer said, when asked
  std::promise<void> underWay;    // the fifth frame has come
  std::atomic<bool> overlapped{false};
  std::atomic<bool> released{false};
  std::atomic<bool> calledAfterRelease{false};

 private:
  std::atomic<bool> inCall_{false};
};

// Takes the only reference to a detector and lets it go from its first
// frame, on the graph's thread, once the test has let go of the rest.
class ReleasingCallback final : public ISampleGrabberCB {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double, IMediaSample*) override {
    if (det) {
      threadEnded.set_value_at_thread_exit();
      alone.get_future().wait();
      det.reset();
    }
    return S_OK;
  }
  HRESULT BufferCB(double, BYTE*, LONG) override { return S_OK; }

  InterfaceHolder<IMediaDet> det;
  std::promise<void> alone;
  std::promise<void> threadEnded;  // ready once the graph's thread is over
};

// A detector in bitmap-grab mode with its grabber and graph.
struct GrabGraph {
  InterfaceHolder<IMediaDet> det;
  InterfaceHolder<ISampleGrabber> grabber;
  InterfaceHolder<IMediaSeeking> seeking;
  InterfaceHolder<IMediaControl> control;
  InterfaceHolder<IMediaEvent> event;
};

class MediaDetectorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    host::RegisterClass(CLSID_MediaDet, host::FactoryOf<platform::MediaDetector>());
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  static HRESULT PutName(IMediaDet* det, const std::string& path) {
    std::wstring wide(path.begin(), path.end());
    return det->put_Filename(wide.data());
  }

  // Makes a detector and puts `path` in; returns what put_Filename did.
  static HRESULT Open(const std::string& path, InterfaceHolder<IMediaDet>* det) {
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, det->put_void()));
    return PutName(det->get(), path);
  }

  // Grab mode on stream `stream` of `path`, frames to `recorder`, the
  // graph found as the driver finds it: through the grabber's filter.
  static void Build(const std::string& path, LONG stream, ISampleGrabberCB* recorder, GrabGraph* graph) {
    ASSERT_EQ(S_OK, Open(path, &graph->det));
    ASSERT_EQ(S_OK, graph->det->put_CurrentStream(stream));
    ASSERT_EQ(S_OK, graph->det->EnterBitmapGrabMode(0.0));
    ASSERT_EQ(S_OK, graph->det->GetSampleGrabber(graph->grabber.put()));
    ASSERT_EQ(S_OK, graph->grabber->SetCallback(recorder, 0));
    InterfaceHolder<IBaseFilter> filter;
    ASSERT_EQ(S_OK, graph->grabber.QueryTo(&filter));
    FILTER_INFO info{};
    ASSERT_EQ(S_OK, filter->QueryFilterInfo(&info));
    ASSERT_NE(nullptr, info.pGraph);
    info.pGraph->Release();  // the detector keeps the graph alive
    ASSERT_EQ(S_OK, QueryTo(info.pGraph, &graph->seeking));
    ASSERT_EQ(S_OK, QueryTo(info.pGraph, &graph->control));
    ASSERT_EQ(S_OK, QueryTo(info.pGraph, &graph->event));
  }

  // Runs the graph and waits for its end.
  static void RunToEnd(GrabGraph& graph, HRESULT* waited, LONG* code) {
    ASSERT_EQ(S_OK, graph.control->Run());
    *waited = graph.event->WaitForCompletion(static_cast<LONG>(INFINITE), code);
  }
};

// Each says why in words, naming the file: libavformat's own text where it
// logged one, else the text of its error.
TEST_F(MediaDetectorTest, FilesThatAreNoMediaFailToOpen) {
  const std::string moovAtEnd =
      kadro_test::ReadFileBytes(fake::MakeMedia("end.mp4", "-f lavfi -i testsrc2=size=64x48:rate=30:duration=1"));
  ASSERT_FALSE(moovAtEnd.empty());
  const std::string bmp = kadro_test::ReadFileBytes(
      fake::MakeMedia("whole.bmp", "-f lavfi -i testsrc2=size=64x48 -frames:v 1 -pix_fmt bgr24"));
  ASSERT_EQ(bmp.size(), 54u + 64 * 48 * 3);
  const struct {
    const char* what;
    std::string path;
    HRESULT expected;
    std::string reason;
  } cases[] = {
      {"missing", fake::Scratch().Path("missing.mp4"), static_cast<HRESULT>(0x80070002u),
       ": No such file or directory"},
      {"text", fake::MakeFile("notes.txt", "Not a video at all.\n"), VFW_E_INVALID_FILE_FORMAT,
       ": Invalid data found when processing input"},
      {"empty", fake::MakeFile("empty.avi", ""), VFW_E_INVALID_FILE_FORMAT,
       ": Invalid data found when processing input"},
      {"garbage", fake::MakeFile("garbage.mkv", std::string(4096, '\x5a')), VFW_E_INVALID_FILE_FORMAT,
       ": EBML header parsing failed"},
      {"index at the end, cut", fake::MakeFile("cut.mp4", moovAtEnd.substr(0, moovAtEnd.size() / 2)),
       VFW_E_INVALID_FILE_FORMAT, ": moov atom not found"},
      {"BMP cut", fake::MakeFile("cut.bmp", bmp.substr(0, 1000)), VFW_E_INVALID_FILE_FORMAT,
       ": the file ends before its picture does (1000 of 9270 bytes)"},
  };
  for (const auto& c : cases) {
    InterfaceHolder<IMediaDet> det;
    EXPECT_EQ(c.expected, Open(c.path, &det)) << c.what;
    EXPECT_EQ(kadro_test::TakeReason(), c.path + c.reason) << c.what;
    LONG streams = -1;
    EXPECT_TRUE(FAILED(det->get_OutputStreams(&streams))) << c.what;
  }
}

TEST_F(MediaDetectorTest, ListsAudioAndVideoStreamsInFileOrder) {
  const std::string path =
      fake::MakeMedia("audio_video.mkv",
                      "-f lavfi -i sine=duration=1 -f lavfi -i testsrc2=size=322x240:rate=25:duration=1 "
                      "-map 0:a -map 1:v -c:v libx264 -c:a aac");
  ASSERT_FALSE(path.empty());
  InterfaceHolder<IMediaDet> det;
  ASSERT_EQ(S_OK, Open(path, &det));
  LONG streams = 0;
  ASSERT_EQ(S_OK, det->get_OutputStreams(&streams));
  ASSERT_EQ(2, streams);

  MediaTypeHolder audio;
  ASSERT_EQ(S_OK, det->get_StreamMediaType(audio.get()));  // stream 0 until set
  EXPECT_EQ(MEDIATYPE_Audio, audio->majortype);
  EXPECT_EQ(0u, audio->cbFormat);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, det->EnterBitmapGrabMode(0.0));

  ASSERT_EQ(S_OK, det->put_CurrentStream(1));
  MediaTypeHolder video;
  ASSERT_EQ(S_OK, det->get_StreamMediaType(video.get()));
  EXPECT_EQ(MEDIATYPE_Video, video->majortype);
  EXPECT_EQ(FORMAT_VideoInfo, video->formattype);
  ASSERT_EQ(sizeof(VIDEOINFOHEADER), video->cbFormat);
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(video->pbFormat);
  EXPECT_EQ(322, info->bmiHeader.biWidth);
  EXPECT_EQ(240, info->bmiHeader.biHeight);
  EXPECT_EQ(400000, info->AvgTimePerFrame);

  EXPECT_EQ(E_INVALIDARG, det->put_CurrentStream(2));
  EXPECT_EQ(E_INVALIDARG, det->put_CurrentStream(-1));
  InterfaceHolder<ISampleGrabber> grabber;
  EXPECT_EQ(VFW_E_WRONG_STATE, det->GetSampleGrabber(grabber.put()));

  // The cover art of a music file is a picture, not a video stream.
  const std::string music =
      fake::MakeMedia("cover.mp3",
                      "-f lavfi -i sine=duration=1 -f lavfi -i color=c=red:s=64x64:d=1 -map 0:a -map 1:v "
                      "-frames:v 1 -c:v png -disposition:v:0 attached_pic -c:a libmp3lame");
  ASSERT_FALSE(music.empty());
  ASSERT_EQ(S_OK, PutName(det.get(), music));
  ASSERT_EQ(S_OK, det->get_OutputStreams(&streams));
  EXPECT_EQ(1, streams);
}

// A phone's video, stored sideways with a display rotation: the stream's
// type and the grabbed frames have the sides of the picture as shown.
TEST_F(MediaDetectorTest, GivesTheSidesOfTurnedVideosAsShown) {
  const struct {
    int rotate;
    LONG width, height;
  } cases[] = {{0, 322, 240}, {90, 240, 322}, {180, 322, 240}, {270, 240, 322}};
  // The rotation is kept when copied, not when encoded.
  const std::string stored =
      fake::MakeMedia("stored.mp4", "-f lavfi -i testsrc2=size=322x240:rate=25:duration=0.2 -c:v libx264");
  ASSERT_FALSE(stored.empty());
  for (const auto& c : cases) {
    const std::string path = fake::MakeTurnedMedia("turned" + std::to_string(c.rotate) + ".mp4", stored, c.rotate);
    ASSERT_FALSE(path.empty());
    Recorder recorder;
    recorder.fetchBytes = true;
    GrabGraph graph;
    Build(path, 0, &recorder, &graph);
    MediaTypeHolder stored;
    ASSERT_EQ(S_OK, graph.det->get_StreamMediaType(stored.get()));
    const BITMAPINFOHEADER coded = reinterpret_cast<const VIDEOINFOHEADER*>(stored->pbFormat)->bmiHeader;
    EXPECT_EQ(c.width, coded.biWidth) << c.rotate;
    EXPECT_EQ(c.height, coded.biHeight) << c.rotate;
    MediaTypeHolder connected;
    ASSERT_EQ(S_OK, graph.grabber->GetConnectedMediaType(connected.get()));
    const BITMAPINFOHEADER grabbed = reinterpret_cast<const VIDEOINFOHEADER*>(connected->pbFormat)->bmiHeader;
    EXPECT_EQ(c.width, grabbed.biWidth) << c.rotate;
    EXPECT_EQ(c.height, grabbed.biHeight) << c.rotate;
    HRESULT waited = E_FAIL;
    LONG code = 0;
    RunToEnd(graph, &waited, &code);
    ASSERT_EQ(5u, recorder.lengths.size()) << c.rotate;
    EXPECT_EQ(static_cast<LONG>(grabbed.biSizeImage), recorder.lengths[0]) << c.rotate;
  }
}

// A still picture of any format is one video stream whose type is the
// RGB24 DIB it becomes, with the sides it is shown with: a photo's turn
// comes from its orientation tag. One that doesn't decode fails to open.
TEST_F(MediaDetectorTest, GivesPicturesAsTheDibsTheyBecome) {
  const std::string stored = fake::MakeMedia("stored.jpg", "-f lavfi -i testsrc=size=66x42 -frames:v 1");
  ASSERT_FALSE(stored.empty());
  const std::string bytes = kadro_test::ReadFileBytes(stored);
  const struct {
    std::string path;
    LONG width, height;
  } cases[] = {
      {stored, 66, 42},
      {fake::MakeMedia("deep.png", "-f lavfi -i testsrc=size=66x42 -frames:v 1 -pix_fmt rgb48be"), 66, 42},
      {fake::MakeMedia("photo.tif", "-f lavfi -i testsrc=size=66x42 -frames:v 1"), 66, 42},
      {fake::MakeFile("upright.jpg", fake::WithOrientation(bytes, 6)), 42, 66},
      {fake::MakeFile("mirrored.jpg", fake::WithOrientation(bytes, 2)), 66, 42},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.path.empty());
    Recorder recorder;
    recorder.fetchBytes = true;
    GrabGraph graph;
    Build(c.path, 0, &recorder, &graph);
    LONG streams = 0;
    ASSERT_EQ(S_OK, graph.det->get_OutputStreams(&streams));
    EXPECT_EQ(1, streams);
    MediaTypeHolder held;
    AM_MEDIA_TYPE& type = *held;
    ASSERT_EQ(S_OK, graph.det->get_StreamMediaType(&type));
    EXPECT_EQ(MEDIATYPE_Video, type.majortype) << c.path;
    EXPECT_EQ(MEDIASUBTYPE_RGB24, type.subtype) << c.path;
    ASSERT_EQ(sizeof(VIDEOINFOHEADER), type.cbFormat) << c.path;
    const BITMAPINFOHEADER bmi = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    EXPECT_EQ(c.width, bmi.biWidth) << c.path;
    EXPECT_EQ(c.height, bmi.biHeight) << c.path;
    EXPECT_EQ(24, bmi.biBitCount) << c.path;
    EXPECT_EQ(BI_RGB, bmi.biCompression) << c.path;
    // A grab of it, as an extraction makes one, gives the one picture.
    HRESULT waited = E_FAIL;
    LONG code = 0;
    RunToEnd(graph, &waited, &code);
    ASSERT_EQ(1u, recorder.lengths.size()) << c.path;
    EXPECT_EQ((c.width * 3 + 3) / 4 * 4 * c.height, recorder.lengths[0]) << c.path;
  }
  InterfaceHolder<IMediaDet> det;
  // Its headers alone: a picture cut short still decodes, as the command line decodes it.
  EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, Open(fake::MakeFile("cut.jpg", bytes.substr(0, 120)), &det));
}

TEST_F(MediaDetectorTest, GrabsEveryFrameInOrderAsDibsOfTheConnectedType) {
  // B-frames and frame threading hold frames back until the decoder is drained.
  const std::string path =
      fake::MakeMedia("bframes.mp4", "-f lavfi -i testsrc2=size=642x360:rate=30:duration=3 -c:v libx264 -bf 3");
  ASSERT_FALSE(path.empty());
  Recorder recorder;  // outlives the grabber, which holds it
  GrabGraph graph;
  Build(path, 0, &recorder, &graph);

  MediaTypeHolder held;
  AM_MEDIA_TYPE& type = *held;
  ASSERT_EQ(S_OK, graph.grabber->GetConnectedMediaType(&type));
  EXPECT_EQ(MEDIATYPE_Video, type.majortype);
  EXPECT_EQ(MEDIASUBTYPE_RGB24, type.subtype);
  EXPECT_EQ(FORMAT_VideoInfo, type.formattype);
  ASSERT_EQ(sizeof(VIDEOINFOHEADER), type.cbFormat);
  const BITMAPINFOHEADER bmi = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  EXPECT_EQ(642, bmi.biWidth);
  EXPECT_EQ(360, bmi.biHeight);
  EXPECT_EQ(24, bmi.biBitCount);
  EXPECT_EQ(BI_RGB, bmi.biCompression);
  EXPECT_EQ(1928u * 360u, bmi.biSizeImage);  // 642 * 3 = 1926, padded to 1928

  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, graph.seeking->GetDuration(&duration));
  EXPECT_EQ(30000000, duration);
  LONGLONG start = 0;
  ASSERT_EQ(S_OK, graph.seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &duration,
                                              AM_SEEKING_AbsolutePositioning));
  HRESULT waited = E_FAIL;
  LONG code = 0;
  RunToEnd(graph, &waited, &code);
  EXPECT_EQ(S_OK, waited);
  EXPECT_EQ(EC_COMPLETE, code);

  ASSERT_EQ(90u, recorder.times.size());
  for (size_t i = 0; i < recorder.times.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(i) / 30.0, recorder.times[i], 1e-9) << "frame " << i;
    EXPECT_EQ(static_cast<LONG>(bmi.biSizeImage), recorder.lengths[i]);
  }
  EXPECT_FALSE(recorder.overlapped);
  LONGLONG now = 0;
  ASSERT_EQ(S_OK, graph.seeking->GetCurrentPosition(&now));
  EXPECT_NEAR(89.0 / 30.0 * 1e7, static_cast<double>(now), 1.0);
}

// Damaged files keep every frame's number: the sample numbered n is the
// source's frame n (its time n / 30 s), and a frame lost to the damage
// comes as a sample without bytes. A file that ends before its container
// says so fails after its last frame, saying why; the transport stream,
// which says nothing of its length, does not. Its clock starts well above
// 0, and two of them joined start it again: the times go on.
TEST_F(MediaDetectorTest, DamagedFilesKeepEveryFrameInItsPlace) {
  const std::string clip = "-f lavfi -i testsrc2=size=320x240:rate=30:duration=2 -c:v libx264";
  const std::string ts = kadro_test::ReadFileBytes(fake::MakeMedia("whole.ts", clip));
  const std::string mp4 = kadro_test::ReadFileBytes(fake::MakeMedia("whole.mp4", clip + " -movflags +faststart"));
  const std::string mkv = kadro_test::ReadFileBytes(fake::MakeMedia("whole.mkv", clip));
  ASSERT_FALSE(ts.empty() || mp4.empty() || mkv.empty());
  const auto withGarbage = [](std::string bytes) {
    std::fill_n(bytes.begin() + bytes.size() / 2, 3000, 'Z');
    return bytes;
  };
  const HRESULT lost = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
  const struct {
    std::string name;
    std::string bytes;
    HRESULT waited;
    std::string reason;  // after the file's name
    bool losesFrames;
  } cases[] = {
      {"whole.ts", ts, S_OK, "", false},
      {"joined.ts", ts + ts, S_OK, "", false},
      {"cut.ts", ts.substr(0, ts.size() / 2), S_OK, "", true},  // its last frame cut short
      {"cut.mp4", mp4.substr(0, mp4.size() / 2), VFW_E_FILE_TOO_SHORT, ": the file ends before its index does", true},
      {"cut.mkv", mkv.substr(0, mkv.size() / 3), VFW_E_FILE_TOO_SHORT, ": File ended prematurely", true},
      {"garbage.ts", withGarbage(ts), S_OK, "", true},
      {"garbage.mp4", withGarbage(mp4), S_OK, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = fake::MakeFile(c.name, c.bytes);
    Recorder recorder;
    recorder.fetchBytes = true;
    GrabGraph graph;
    Build(path, 0, &recorder, &graph);
    HRESULT waited = E_FAIL;
    LONG code = 0;
    RunToEnd(graph, &waited, &code);
    EXPECT_EQ(c.waited, waited);
    const std::string reason = kadro_test::TakeReason();
    if (c.reason.empty()) {
      EXPECT_EQ("none", reason);
    } else {
      EXPECT_EQ(path + c.reason, reason.substr(0, path.size() + c.reason.size()));
    }
    const size_t whole = c.name == "joined.ts" ? 120 : 60;
    if (SUCCEEDED(c.waited) && c.name != "cut.ts") {
      EXPECT_EQ(whole, recorder.times.size());
    } else {
      EXPECT_GT(recorder.times.size(), 10u);
      EXPECT_LT(recorder.times.size(), whole);
    }
    for (size_t i = 0; i < recorder.times.size(); ++i) {
      ASSERT_NEAR(static_cast<double>(i) / 30.0, recorder.times[i], 1e-3) << "sample " << i;
    }
    const size_t without = std::count(recorder.pointers.begin(), recorder.pointers.end(), lost);
    EXPECT_EQ(c.losesFrames, without > 0) << without << " lost";
  }
}

TEST_F(MediaDetectorTest, PlaysOnlyThePlayRange) {
  const std::string path =
      fake::MakeMedia("range.mkv", "-f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -c:v libx264");
  ASSERT_FALSE(path.empty());
  Recorder recorder;
  GrabGraph graph;
  Build(path, 0, &recorder, &graph);
  LONGLONG start = 10000000;
  LONGLONG stop = 20000000;
  ASSERT_EQ(S_OK,
            graph.seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning));
  HRESULT waited = E_FAIL;
  LONG code = 0;
  RunToEnd(graph, &waited, &code);
  EXPECT_EQ(S_OK, waited);
  ASSERT_EQ(30u, recorder.times.size());  // Matroska keeps milliseconds
  EXPECT_NEAR(1.0, recorder.times.front(), 1e-3);
  EXPECT_NEAR(59.0 / 30.0, recorder.times.back(), 1e-3);
}

// Frame positions: frame N is the Nth frame a decode from the start gives,
// and the times are those of that decode.
TEST_F(MediaDetectorTest, PlaysTheFramesOfAFrameRange) {
  const std::string path =
      fake::MakeMedia("frames.mp4", "-f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -c:v libx264 -bf 2");
  ASSERT_FALSE(path.empty());
  Recorder recorder;
  GrabGraph graph;
  Build(path, 0, &recorder, &graph);
  EXPECT_EQ(S_OK, graph.seeking->IsFormatSupported(&TIME_FORMAT_FRAME));
  EXPECT_EQ(S_OK, graph.seeking->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME));
  EXPECT_EQ(S_FALSE, graph.seeking->IsFormatSupported(&FORMAT_VideoInfo));
  EXPECT_EQ(E_INVALIDARG, graph.seeking->SetTimeFormat(&FORMAT_VideoInfo));
  ASSERT_EQ(S_OK, graph.seeking->SetTimeFormat(&TIME_FORMAT_FRAME));
  LONGLONG frames = 0;
  ASSERT_EQ(S_OK, graph.seeking->GetDuration(&frames));
  EXPECT_EQ(90, frames);
  LONGLONG start = 10;
  LONGLONG stop = 25;
  ASSERT_EQ(S_OK,
            graph.seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning));
  HRESULT waited = E_FAIL;
  LONG code = 0;
  RunToEnd(graph, &waited, &code);
  EXPECT_EQ(S_OK, waited);
  EXPECT_EQ(EC_COMPLETE, code);
  ASSERT_EQ(15u, recorder.times.size());
  for (size_t i = 0; i < recorder.times.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(i + 10) / 30.0, recorder.times[i], 1e-9) << "frame " << i + 10;
  }
  LONGLONG now = 0;
  ASSERT_EQ(S_OK, graph.seeking->GetCurrentPosition(&now));
  EXPECT_EQ(25, now) << "the frame after the last one delivered";
  EXPECT_EQ(VFW_E_NOT_STOPPED, graph.seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
}

TEST_F(MediaDetectorTest, ReleasingTheDetectorStopsTheRunningGraph) {
  const std::string path =
      fake::MakeMedia("long.mp4", "-f lavfi -i testsrc2=size=320x240:rate=30:duration=2 -c:v libx264");
  ASSERT_FALSE(path.empty());
  Recorder recorder;
  recorder.fetchBytes = true;
  // 60 frames at 20 ms each: a graph that ignored the stop would run for
  // over a second and deliver them all.
  recorder.delay = std::chrono::milliseconds(20);
  {
    GrabGraph graph;
    Build(path, 0, &recorder, &graph);
    ASSERT_EQ(S_OK, graph.control->Run());
    recorder.underWay.get_future().wait();
  }
  recorder.released = true;
  EXPECT_FALSE(recorder.calledAfterRelease);
  EXPECT_LT(recorder.times.size(), 30u);
}

// The grabber's callback can hold the detector, which owns the graph: its
// last release on the graph's thread stops the graph from there.
TEST_F(MediaDetectorTest, ADetectorReleasedLastByItsCallbackEndsItsGraphOnTheGraphsThread) {
  const std::string path =
      fake::MakeMedia("range.mkv", "-f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -c:v libx264");
  ASSERT_FALSE(path.empty());
  ReleasingCallback callback;
  std::future<void> ended = callback.threadEnded.get_future();
  {
    GrabGraph graph;
    Build(path, 0, &callback, &graph);
    callback.det = std::move(graph.det);
    ASSERT_EQ(S_OK, graph.control->Run());
  }
  callback.alone.set_value();
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

}  // namespace
