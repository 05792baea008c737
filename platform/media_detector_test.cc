/*
 * Runs the media detector on small files made for each test and checks what it reports and
 * delivers. A test opens a file, picks a stream, enters grab mode, takes the sample grabber, sets
 * a callback on it and runs the graph that the grabber's filter belongs to. The callbacks gather
 * frame times and lengths on the graph's side, and the test reads them once the graph has
 * completed or its detector has been released. Expected values follow from the size, rate and
 * duration given to the generator, or from a separate frame count for damaged files.
 */
#include "platform/media_detector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <vector>

#include "common/interface_holder.h"
#include "media/dshow.h"
#include "platform/services.h"
#include "platform/win32.h"
#include "testing/media_files.h"

namespace {

// Records what the grabber delivers, and whether two calls ever overlapped.
class Recorder final : public ISampleGrabberCB {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The recorder is a local of the test and isn't counted: these fixed results never reach 0, and
  // nothing deletes it. It must therefore outlive every grabber that it is set on.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double SampleTime, IMediaSample* pSample) override {
    // exchange gives the old value: true means that another call is still between this line and
    // the reset below.
    if (inCall_.exchange(true)) overlapped = true;
    if (released) calledAfterRelease = true;
    times.push_back(SampleTime);
    lengths.push_back(pSample->GetActualDataLength());
    inCall_ = false;
    return S_OK;
  }
  HRESULT BufferCB(double, BYTE*, LONG) override { return S_OK; }

  // Plain vectors without a lock: the tests read them only after WaitForCompletion has returned.
  // Both grow in the same call, so one index names the same frame in each.
  std::vector<double> times;
  std::vector<LONG> lengths;
  std::atomic<bool> overlapped{false};
  std::atomic<bool> released{false};
  std::atomic<bool> calledAfterRelease{false};

 private:
  std::atomic<bool> inCall_{false};
};

class MediaDetectorTest : public testing::Test {
 protected:
  // Once for the whole suite, as COM and the registered services must be there before the first
  // CoCreateInstance.
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    host::RegisterMediaServices();
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  // Makes a detector and puts `path` in; returns what put_Filename did.
  static HRESULT Open(const std::string& path, InterfaceHolder<IMediaDet>* det) {
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, det->put_void()));
    // Widened one char at a time, which keeps ASCII paths as they are.
    std::wstring wide(path.begin(), path.end());
    return (*det)->put_Filename(wide.data());
  }

  // Grabs stream `stream` of `path` into `recorder` and waits for the end.
  static void Grab(const std::string& path, LONG stream, Recorder& recorder, HRESULT* waited, LONG* code) {
    // A failed ASSERT leaves only this function, not the test that called it; `*waited` then keeps
    // the value the caller gave it, which is why callers start it as a failure.
    InterfaceHolder<IMediaDet> det;
    ASSERT_EQ(S_OK, Open(path, &det));
    ASSERT_EQ(S_OK, det->put_CurrentStream(stream));
    // Grab mode comes before GetSampleGrabber, which fails with VFW_E_WRONG_STATE until it is
    // entered, and after the choice of stream that it applies to.
    ASSERT_EQ(S_OK, det->EnterBitmapGrabMode(0.0));
    InterfaceHolder<ISampleGrabber> grabber;
    ASSERT_EQ(S_OK, det->GetSampleGrabber(grabber.put()));
    // 0 asks for SampleCB, 1 would ask for BufferCB, which records nothing here.
    ASSERT_EQ(S_OK, grabber->SetCallback(&recorder, 0));
    InterfaceHolder<IMediaControl> control;
    ASSERT_EQ(S_OK, GraphOf(grabber.get())->QueryInterface(IID_IMediaControl, control.put_void()));
    InterfaceHolder<IMediaEvent> event;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IMediaEvent, event.put_void()));
    ASSERT_EQ(S_OK, control->Run());
    *waited = event->WaitForCompletion(static_cast<LONG>(INFINITE), code);
  }

  // The graph that the grabber's filter names (the reference is dropped at
  // once: the detector keeps the graph alive).
  static IFilterGraph* GraphOf(ISampleGrabber* grabber) {
    InterfaceHolder<IBaseFilter> filter;
    EXPECT_EQ(S_OK, grabber->QueryInterface(IID_IBaseFilter, filter.put_void()));
    FILTER_INFO info{};
    EXPECT_EQ(S_OK, filter->QueryFilterInfo(&info));
    EXPECT_NE(nullptr, info.pGraph);
    info.pGraph->Release();
    return info.pGraph;
  }
};

TEST_F(MediaDetectorTest, FilesThatAreNoMediaFailToOpen) {
  // The missing file must give the HRESULT form of Win32 error 2 (file not found); the other three
  // exist, so they must get as far as the format check.
  const struct {
    const char* what;
    std::string path;
    HRESULT expected;
  } cases[] = {
      {"missing", fake::ScratchFolder() + "/missing.mp4", static_cast<HRESULT>(0x80070002u)},
      {"text", fake::MakeFile("notes.txt", "Not a video at all.\n"), VFW_E_INVALID_FILE_FORMAT},
      {"empty", fake::MakeFile("empty.avi", ""), VFW_E_INVALID_FILE_FORMAT},
      {"garbage", fake::MakeFile("garbage.mkv", std::string(4096, '\x5a')), VFW_E_INVALID_FILE_FORMAT},
  };
  for (const auto& c : cases) {
    InterfaceHolder<IMediaDet> det;
    EXPECT_EQ(c.expected, Open(c.path, &det)) << c.what;
    LONG streams = -1;
    // A failed open must not leave the detector looking as if it held a file.
    EXPECT_TRUE(FAILED(det->get_OutputStreams(&streams))) << c.what;
  }
}

TEST_F(MediaDetectorTest, ListsAudioAndVideoStreamsInFileOrder) {
  // Audio is mapped first, so stream 0 must be the audio; a detector that put video first would
  // fail below.
  const std::string path = fake::MakeMedia(
      "audio_video.mkv", "-f lavfi -i sine=duration=1 -f lavfi -i testsrc2=size=322x240:rate=25:duration=1 "
                         "-map 0:a -map 1:v -c:v libx264 -c:a aac");
  ASSERT_FALSE(path.empty());
  InterfaceHolder<IMediaDet> det;
  ASSERT_EQ(S_OK, Open(path, &det));
  LONG streams = 0;
  ASSERT_EQ(S_OK, det->get_OutputStreams(&streams));
  ASSERT_EQ(2, streams);

  AM_MEDIA_TYPE type{};
  ASSERT_EQ(S_OK, det->get_StreamMediaType(&type));  // stream 0 until set
  EXPECT_EQ(MEDIATYPE_Audio, type.majortype);
  // Audio comes without a format block, so there is nothing to free before `type` is used again.
  EXPECT_EQ(0u, type.cbFormat);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, det->EnterBitmapGrabMode(0.0));

  ASSERT_EQ(S_OK, det->put_CurrentStream(1));
  type = AM_MEDIA_TYPE{};
  ASSERT_EQ(S_OK, det->get_StreamMediaType(&type));
  EXPECT_EQ(MEDIATYPE_Video, type.majortype);
  EXPECT_EQ(FORMAT_VideoInfo, type.formattype);
  // Must hold before pbFormat is read as a VIDEOINFOHEADER.
  ASSERT_EQ(sizeof(VIDEOINFOHEADER), type.cbFormat);
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
  EXPECT_EQ(322, info->bmiHeader.biWidth);
  EXPECT_EQ(240, info->bmiHeader.biHeight);
  // In units of 100 ns: 10,000,000 / 25 frames a second = 400,000.
  EXPECT_EQ(400000, info->AvgTimePerFrame);
  CoTaskMemFree(type.pbFormat);

  // With two streams only 0 and 1 are valid, so 2 is the first index past the end.
  EXPECT_EQ(E_INVALIDARG, det->put_CurrentStream(2));
  EXPECT_EQ(E_INVALIDARG, det->put_CurrentStream(-1));
  InterfaceHolder<ISampleGrabber> grabber;
  // The one attempt to enter grab mode was refused above for the audio stream, and choosing the
  // video stream doesn't enter it.
  EXPECT_EQ(VFW_E_WRONG_STATE, det->GetSampleGrabber(grabber.put()));
}

// The picture is muxed as a video stream marked attached_pic; only the sine may be counted.
TEST_F(MediaDetectorTest, CoverArtIsNoVideoStream) {
  const std::string path = fake::MakeMedia(
      "cover.mp3", "-f lavfi -i sine=duration=1 -f lavfi -i color=c=red:s=64x64:d=1 -map 0:a -map 1:v "
                   "-frames:v 1 -c:v png -disposition:v:0 attached_pic -c:a libmp3lame");
  ASSERT_FALSE(path.empty());
  InterfaceHolder<IMediaDet> det;
  ASSERT_EQ(S_OK, Open(path, &det));
  LONG streams = 0;
  ASSERT_EQ(S_OK, det->get_OutputStreams(&streams));
  EXPECT_EQ(1, streams);
}

TEST_F(MediaDetectorTest, GrabsEveryFrameInOrderAsDibsOfTheConnectedType) {
  // B-frames and frame threading hold frames back until the decoder is drained.
  const std::string path =
      fake::MakeMedia("bframes.mp4", "-f lavfi -i testsrc2=size=642x360:rate=30:duration=3 -c:v libx264 -bf 3");
  ASSERT_FALSE(path.empty());
  Recorder recorder;  // outlives the grabber, which holds it
  InterfaceHolder<IMediaDet> det;
  ASSERT_EQ(S_OK, Open(path, &det));
  ASSERT_EQ(S_OK, det->EnterBitmapGrabMode(0.0));
  InterfaceHolder<ISampleGrabber> grabber;
  ASSERT_EQ(S_OK, det->GetSampleGrabber(grabber.put()));

  AM_MEDIA_TYPE type{};
  ASSERT_EQ(S_OK, grabber->GetConnectedMediaType(&type));
  EXPECT_EQ(MEDIATYPE_Video, type.majortype);
  EXPECT_EQ(MEDIASUBTYPE_RGB24, type.subtype);
  EXPECT_EQ(FORMAT_VideoInfo, type.formattype);
  ASSERT_EQ(sizeof(VIDEOINFOHEADER), type.cbFormat);
  // Copied by value, because the block it lies in is freed on the next line.
  const BITMAPINFOHEADER bmi = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  CoTaskMemFree(type.pbFormat);
  EXPECT_EQ(642, bmi.biWidth);
  // A positive height means a bottom-up DIB.
  EXPECT_EQ(360, bmi.biHeight);
  EXPECT_EQ(24, bmi.biBitCount);
  EXPECT_EQ(BI_RGB, bmi.biCompression);
  EXPECT_EQ(1928u * 360u, bmi.biSizeImage);  // 642 * 3 = 1926, padded to 1928

  ASSERT_EQ(S_OK, grabber->SetCallback(&recorder, 0));
  // Holds no reference, so it is valid only while `det` lives.
  IFilterGraph* graph = GraphOf(grabber.get());
  InterfaceHolder<IMediaSeeking> seeking;
  InterfaceHolder<IMediaControl> control;
  InterfaceHolder<IMediaEvent> event;
  ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaSeeking, seeking.put_void()));
  ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, control.put_void()));
  ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaEvent, event.put_void()));
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
  // 3 s in units of 100 ns; used as the stop below, it makes the range the whole file.
  EXPECT_EQ(30000000, duration);
  LONGLONG start = 0;
  ASSERT_EQ(S_OK, seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &duration,
                                        AM_SEEKING_AbsolutePositioning));
  ASSERT_EQ(S_OK, control->Run());
  LONG code = 0;
  // INFINITE becomes -1 as a LONG, which waits without a time limit.
  EXPECT_EQ(S_OK, event->WaitForCompletion(static_cast<LONG>(INFINITE), &code));
  EXPECT_EQ(EC_COMPLETE, code);

  // 3 s at 30 frames a second. Frames lost at the end, when the decoder is drained, would show
  // here.
  ASSERT_EQ(90u, recorder.times.size());
  for (size_t i = 0; i < recorder.times.size(); ++i) {
    // Frame i must start at i / 30 s, so a swapped, repeated or skipped frame fails even where the
    // count is right.
    EXPECT_NEAR(static_cast<double>(i) / 30.0, recorder.times[i], 1e-9) << "frame " << i;
    EXPECT_EQ(static_cast<LONG>(bmi.biSizeImage), recorder.lengths[i]);
  }
  EXPECT_FALSE(recorder.overlapped);
  LONGLONG now = 0;
  ASSERT_EQ(S_OK, seeking->GetCurrentPosition(&now));
  // The position stays at the start of the last frame, 89 / 30 s or about 29,666,667 units, not at
  // the duration of 30,000,000; the tolerance of one unit allows for rounding.
  EXPECT_NEAR(89.0 / 30.0 * 1e7, static_cast<double>(now), 1.0);
}

// A file that can't be opened gives an empty string, which the caller checks for.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Damaged files end or go on as the command line's own decoder does: every
// frame that ffprobe decodes is delivered, nothing crashes or hangs. The
// transport stream also starts its clock well above 0.
TEST_F(MediaDetectorTest, DeliversWhatDecodesOfDamagedFiles) {
  const std::string clip = "-f lavfi -i testsrc2=size=320x240:rate=30:duration=2 -c:v libx264";
  const std::string ts = ReadFile(fake::MakeMedia("whole.ts", clip));
  // faststart moves the index to the front of the file. Without it the index would come last, and
  // the half kept for cut.mp4 would have none to decode by.
  const std::string mp4 = ReadFile(fake::MakeMedia("whole.mp4", clip + " -movflags +faststart"));
  const std::string mkv = ReadFile(fake::MakeMedia("whole.mkv", clip));
  ASSERT_FALSE(ts.empty() || mp4.empty() || mkv.empty());
  // Takes its own copy, so the whole file stays intact for the other cases. The 3000 bytes are
  // overwritten from the middle on and the length stays the same, which needs a file of at least
  // 6000 bytes.
  const auto withGarbage = [](std::string bytes) {
    std::fill_n(bytes.begin() + bytes.size() / 2, 3000, 'Z');
    return bytes;
  };
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"whole.ts", ts},
      {"cut.ts", ts.substr(0, ts.size() / 2)},
      {"cut.mp4", mp4.substr(0, mp4.size() / 2)},
      {"cut.mkv", mkv.substr(0, mkv.size() / 3)},
      {"garbage.ts", withGarbage(ts)},
      {"garbage.mp4", withGarbage(mp4)},
  };
  for (const auto& c : cases) {
    const std::string path = fake::MakeFile(c.name, c.bytes);
    const int expected = fake::CountFrames(path);
    // With 0 expected, a graph that delivered nothing would pass.
    ASSERT_GT(expected, 0) << c.name;
    Recorder recorder;
    HRESULT waited = E_FAIL;
    LONG code = 0;
    Grab(path, 0, recorder, &waited, &code);
    EXPECT_EQ(S_OK, waited) << c.name;
    EXPECT_EQ(EC_COMPLETE, code) << c.name;
    ASSERT_EQ(static_cast<size_t>(expected), recorder.times.size()) << c.name;
    // Times count from the start of the stream, whatever its first timestamp is.
    EXPECT_EQ(0.0, recorder.times[0]) << c.name;
  }
}

TEST_F(MediaDetectorTest, PlaysOnlyThePlayRange) {
  const std::string path =
      fake::MakeMedia("range.mkv", "-f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -c:v libx264");
  ASSERT_FALSE(path.empty());
  Recorder recorder;
  InterfaceHolder<IMediaDet> det;
  ASSERT_EQ(S_OK, Open(path, &det));
  ASSERT_EQ(S_OK, det->EnterBitmapGrabMode(0.0));
  InterfaceHolder<ISampleGrabber> grabber;
  ASSERT_EQ(S_OK, det->GetSampleGrabber(grabber.put()));
  ASSERT_EQ(S_OK, grabber->SetCallback(&recorder, 0));
  InterfaceHolder<IMediaSeeking> seeking;
  ASSERT_EQ(S_OK, GraphOf(grabber.get())->QueryInterface(IID_IMediaSeeking, seeking.put_void()));
  // From 1 s to 2 s, in units of 100 ns.
  LONGLONG start = 10000000;
  LONGLONG stop = 20000000;
  ASSERT_EQ(S_OK, seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                        AM_SEEKING_AbsolutePositioning));
  InterfaceHolder<IMediaControl> control;
  InterfaceHolder<IMediaEvent> event;
  ASSERT_EQ(S_OK, seeking->QueryInterface(IID_IMediaControl, control.put_void()));
  ASSERT_EQ(S_OK, seeking->QueryInterface(IID_IMediaEvent, event.put_void()));
  ASSERT_EQ(S_OK, control->Run());
  LONG code = 0;
  EXPECT_EQ(S_OK, event->WaitForCompletion(static_cast<LONG>(INFINITE), &code));
  // Frames 30 to 59: the one at exactly 2 s is left out, so the stop is exclusive.
  ASSERT_EQ(30u, recorder.times.size());  // Matroska keeps milliseconds
  EXPECT_NEAR(1.0, recorder.times.front(), 1e-3);
  // Frame 59 starts at 1.96667 s and is stored as 1.967, so the tolerance is a millisecond here,
  // not the 1e-9 used for MP4.
  EXPECT_NEAR(59.0 / 30.0, recorder.times.back(), 1e-3);
}

// A callback that asks for every frame's bytes, and lets the test know when
// the graph is well under way.
class SlowRecorder final : public ISampleGrabberCB {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double, IMediaSample* pSample) override {
    if (released) calledAfterRelease = true;
    BYTE* bytes = nullptr;
    pSample->GetPointer(&bytes);
    // Equality, not >=, as a promise can be set only once and a second set_value throws.
    if (++frames == 5) underWay.set_value();
    return S_OK;
  }
  HRESULT BufferCB(double, BYTE*, LONG) override { return S_OK; }

  int frames = 0;
  std::promise<void> underWay;
  std::atomic<bool> released{false};
  std::atomic<bool> calledAfterRelease{false};
};

// The clip has 120 frames and the release comes after about the fifth, so the graph is normally
// stopped in mid-run rather than at its end.
TEST_F(MediaDetectorTest, ReleasingTheDetectorStopsTheRunningGraph) {
  const std::string path =
      fake::MakeMedia("long.mp4", "-f lavfi -i testsrc2=size=640x360:rate=30:duration=4 -c:v libx264");
  ASSERT_FALSE(path.empty());
  // Outside the block, so that it is still there for callbacks that arrive while the detector is
  // being released.
  SlowRecorder recorder;
  {
    // Declared first, so released last, after the control and the grabber.
    InterfaceHolder<IMediaDet> det;
    ASSERT_EQ(S_OK, Open(path, &det));
    ASSERT_EQ(S_OK, det->EnterBitmapGrabMode(0.0));
    InterfaceHolder<ISampleGrabber> grabber;
    ASSERT_EQ(S_OK, det->GetSampleGrabber(grabber.put()));
    ASSERT_EQ(S_OK, grabber->SetCallback(&recorder, 0));
    InterfaceHolder<IMediaControl> control;
    ASSERT_EQ(S_OK, GraphOf(grabber.get())->QueryInterface(IID_IMediaControl, control.put_void()));
    ASSERT_EQ(S_OK, control->Run());
    recorder.underWay.get_future().wait();
  }
  // Set only after the holders are gone; a callback that starts later sees it and marks itself.
  recorder.released = true;
  EXPECT_FALSE(recorder.calledAfterRelease);
  // How many more frames got through before the stop depends on timing, so only the lower bound is
  // certain.
  EXPECT_GE(recorder.frames, 5);
}

}  // namespace
