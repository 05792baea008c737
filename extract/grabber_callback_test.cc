/*
 * Drives a GrabberCallback with fake samples, as the sample grabber would, and checks the files it
 * leaves in a temporary folder against its counts and the failures it names. A file's name carries
 * its frame number, which ties each result back to a delivery. Most tests go through Deliver,
 * which waits for the writers after each sample; the side-by-side test delivers without waiting
 * and drains once at the end. The table-driven tests make a new callback for each case and empty
 * the folder in between.
 */
#include "extract/grabber_callback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/identifiers.h"
#include "media/media_types.h"
#include "testing/error_reason.h"
#include "testing/fakes/call_script.h"
#include "testing/fakes/fake_media_sample.h"
#include "testing/temp_folder.h"

namespace {

using fake::Frame;
using fake::Sample;

// Sample times of `count` frames at `fps` frames per second.
std::vector<double> Times(int count, double fps) {
  std::vector<double> times;
  // Each time is divided out anew, so rounding errors don't add up over a long run: frame 3 at 25
  // fps is at 3 / 25 = 0.12 s.
  for (int i = 0; i < count; ++i) times.push_back(i / fps);
  return times;
}

class GrabberCallbackTest : public testing::Test {
 protected:
  GrabberCallbackTest() {
    SetPattern(folder_.Path("f%d.bmp"));
    callback_.width = 2;
    callback_.height = 1;
    callback_.bitCount = 24;
  }

  // A function of its own because gtest's ASSERT macros return from the enclosing function, which
  // a constructor doesn't allow. A failed ASSERT leaves only this function, not the test.
  void SetPattern(const std::string& pattern) {
    // Strictly less, to leave room for the terminator that the copy takes along: at most 255
    // characters fit the 256.
    ASSERT_LT(pattern.size(), sizeof callback_.outPattern);
    std::memcpy(callback_.outPattern, pattern.c_str(), pattern.size() + 1);
  }

  void Deliver(const Sample& sample) {
    fake::FakeMediaSample delivered(calls_, sample);
    EXPECT_EQ(callback_.SampleCB(sample.time, &delivered), S_OK);
    // The fake lives on this stack frame, so the writer has to be done with it before Deliver
    // returns. Draining here also keeps frames from overlapping, so failures come in frame order.
    callback_.Drain();
    // Whatever references the callback and its work item took are given back, for a frame that was
    // written, failed or passed over alike.
    EXPECT_EQ(delivered.References(), 0u);
  }

  void DeliverAt(const std::vector<double>& times) {
    for (double time : times) Deliver(Frame(time));
  }

  // The frame numbers of the files written, in order.
  std::vector<int> Written() const {
    std::vector<int> numbers;
    // Needs names of the form f%d.bmp: substr drops the "f" and stoi stops at the dot. A folder
    // made under such a name would be counted as well.
    for (const std::string& name : folder_.Names()) numbers.push_back(std::stoi(name.substr(1)));
    // Sorted as numbers, because by name f10 comes before f2.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

  // The order matters: members are destroyed last to first, so the callback drains its writers
  // while the call script and the folder still exist.
  kadro_test::TempFolder folder_;
  fake::CallScript calls_;
  GrabberCallback callback_;
};

TEST_F(GrabberCallbackTest, StartsFromFrameZero) {
  EXPECT_EQ(callback_.start, 0);
  EXPECT_EQ(callback_.end, 0);
  EXPECT_EQ(callback_.dFrameRate, 30.0);
  EXPECT_EQ(callback_.frameNumber, 0);
  const GrabberCallback fresh;
  EXPECT_EQ(fresh.outPattern[0], '\0');
  EXPECT_EQ(std::memcmp(fresh.outPattern, std::string(256, '\0').data(), 256), 0);
}

TEST_F(GrabberCallbackTest, AnswersItsInterfacesWithoutCounting) {
  void* answer = nullptr;
  EXPECT_EQ(callback_.QueryInterface(IID_ISampleGrabberCB, &answer), S_OK);
  EXPECT_EQ(answer, static_cast<ISampleGrabberCB*>(&callback_));
  answer = nullptr;
  EXPECT_EQ(callback_.QueryInterface(IID_IUnknown, &answer), S_OK);
  EXPECT_EQ(answer, static_cast<ISampleGrabberCB*>(&callback_));
  // Starts out non-null, so that the null below shows the refusal itself clearing the pointer.
  answer = &callback_.width;
  EXPECT_EQ(callback_.QueryInterface(IID_IMediaSample, &answer), E_NOINTERFACE);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(callback_.AddRef(), 2u);
  // The same answer twice: nothing is counted, so no Release can ever end the callback's life.
  EXPECT_EQ(callback_.AddRef(), 2u);
  EXPECT_EQ(callback_.Release(), 1u);
  EXPECT_EQ(callback_.BufferCB(0.0, nullptr, 0), S_OK);
}

struct ThinningCase {
  const char* what;
  double dFrameRate;
  std::vector<double> times;
  std::vector<int> written;
};

// At 24 from 30 fps, 24 / 30 of the frames stay: 8 of the 10, without frames 1 and 6. With byTime
// off, InTimeRange is not asked, so a NaN time isn't turned away there; the table expects that
// frame written, and the 0.0 after it too, though frame 0 had the same time.
TEST_F(GrabberCallbackTest, ThinsToTheTargetRate) {
  const double nan = std::nan("");
  const ThinningCase cases[] = {
      {"30 fps at 30", 30.0, Times(10, 30.0), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"25 fps at 30", 30.0, Times(5, 25.0), {0, 1, 2, 3, 4}},
      {"60 fps at 30", 30.0, Times(10, 60.0), {0, 2, 4, 6, 8}},
      {"30 fps at 10", 10.0, Times(10, 30.0), {0, 3, 6, 9}},
      {"30 fps at 24", 24.0, Times(10, 30.0), {0, 2, 3, 4, 5, 7, 8, 9}},
      {"30 fps at 1", 1.0, Times(61, 30.0), {0, 30, 60}},
      {"equal times", 30.0, {0.0, 0.0, 0.5, 0.5}, {0, 2}},
      {"times going back", 30.0, {1.0, 0.5, 1.01, 1.1}, {0, 3}},
      {"NaN times", 30.0, {0.0, nan, 0.0, 5.0}, {0, 1, 2, 3}},
  };
  for (const ThinningCase& c : cases) {
    // A new callback for each case: the slots are made from dFrameRate at the first frame and
    // kept, and the numbering never goes back to 0.
    GrabberCallback callback;
    std::memcpy(callback.outPattern, callback_.outPattern, sizeof callback.outPattern);
    callback.dFrameRate = c.dFrameRate;
    for (double time : c.times) {
      const Sample sample = Frame(time);
      fake::FakeMediaSample delivered(calls_, sample);
      callback.SampleCB(time, &delivered);
      // The sample dies at the end of this pass, so its writer must finish first.
      callback.Drain();
    }
    EXPECT_EQ(Written(), c.written) << c.what;
    // Frames passed over are numbered too; otherwise the names of later files would shift.
    EXPECT_EQ(callback.frameNumber, static_cast<LONG>(c.times.size())) << c.what;
    // Removes the folder itself along with its files, hence the new one. Files left over would
    // show up in the next case's Written.
    std::filesystem::remove_all(folder_.path());
    std::filesystem::create_directory(folder_.path());
  }
}

// The range is half open: start is written and end is not, except that an end of 0 sets no limit.
struct RangeCase {
  LONG start;
  LONG end;
  std::vector<int> written;
};

TEST_F(GrabberCallbackTest, WritesOnlyTheRange) {
  // A negative start cuts nothing off. An end of -1 is not 0, so it is a real limit, and frame 0
  // is already past it: nothing is written.
  const RangeCase cases[] = {
      {0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
      {3, 6, {3, 4, 5}},
      {5, 0, {5, 6, 7}},
      {-5, 2, {0, 1}},
      {4, 4, {}},
      {6, 3, {}},
      {0, -1, {}},
  };
  for (const RangeCase& c : cases) {
    GrabberCallback callback;
    std::memcpy(callback.outPattern, callback_.outPattern, sizeof callback.outPattern);
    callback.start = c.start;
    callback.end = c.end;
    for (double time : Times(8, 30.0)) {
      const Sample sample = Frame(time);
      fake::FakeMediaSample delivered(calls_, sample);
      callback.SampleCB(time, &delivered);
      callback.Drain();
    }
    EXPECT_EQ(Written(), c.written) << c.start << ".." << c.end;
    EXPECT_EQ(callback.frameNumber, 8);
    std::filesystem::remove_all(folder_.path());
    std::filesystem::create_directory(folder_.path());
  }
}

// Frames cut off by the range take no slot, so the first frame in the
// range is written whatever its time, and its slot counts from there.
TEST_F(GrabberCallbackTest, RangeCutsTakeNoSlot) {
  // Frame 1 comes only 1 ms after frame 0 and is still written, because IsWanted turns frame 0
  // away before the slots are even made.
  callback_.start = 1;
  DeliverAt({0.0, 0.001, 0.002, 0.03, 0.04});
  EXPECT_EQ(Written(), (std::vector<int>{1, 3}));
}

TEST_F(GrabberCallbackTest, NamesFilesByFrameNumber) {
  // The precision pads with zeros, 50 becoming "050", so that the order of the names is the order
  // of the numbers.
  SetPattern(folder_.Path("test%3.3d.bmp"));
  callback_.start = 50;
  callback_.end = 150;
  DeliverAt(Times(160, 30.0));
  const std::vector<std::string> names = folder_.Names();
  // 150 - 50 = 100 files, the last one 149. An ASSERT, since names[99] is read below.
  ASSERT_EQ(names.size(), 100u);
  EXPECT_EQ(names[0], "test050.bmp");
  EXPECT_EQ(names[1], "test051.bmp");
  EXPECT_EQ(names[99], "test149.bmp");
}

TEST_F(GrabberCallbackTest, AnEmptyPatternOnlyCounts) {
  callback_.outPattern[0] = '\0';
  DeliverAt(Times(4, 30.0));
  EXPECT_EQ(callback_.frameNumber, 4);
  EXPECT_TRUE(folder_.Names().empty());
  // IsWanted looks at the pattern before anything else, so not even IsSyncPoint is called.
  EXPECT_TRUE(calls_.Calls().empty()) << "a frame not written is not touched";
}

TEST_F(GrabberCallbackTest, WritesTheSampleAsTheBitmapOfTheFormat) {
  callback_.width = 3;
  callback_.height = -2;
  callback_.bitCount = 8;
  Sample sample = Frame(0.0, {10, 20, 30, 40, 50, 60, 70, 80});
  // A row of 3 bytes is padded to 4 in a BMP, so two rows make the 8 bytes of the buffer; only 6
  // are declared valid, and the file is 54 + 6 = 60 bytes long.
  sample.length = 6;  // the valid bytes only
  Deliver(sample);
  const std::string file = kadro_test::ReadFileBytes(folder_.Path("f0.bmp"));
  ASSERT_EQ(file.size(), 60u);
  EXPECT_EQ(file[2], 60);
  EXPECT_EQ(file[18], 3);
  // The height -2, little-endian in two's complement: the sign reaches the header unchanged.
  EXPECT_EQ(file.substr(22, 4), "\xFE\xFF\xFF\xFF");
  EXPECT_EQ(file[28], 8);
  EXPECT_EQ(file.substr(54), "\x0A\x14\x1E\x28\x32\x3C");
  // The exact list also shows that times and the sync point aren't read while listFiles and
  // keyframesOnly are off.
  EXPECT_EQ(calls_.Calls(), (std::vector<std::string>{"Sample.GetPointer", "Sample.GetActualDataLength"}));
}

// A frame that can't be written leaves no file; it still takes its slot
// (0.31 s shares 0.3 s's), numbering goes on, and the first failure is kept.
TEST_F(GrabberCallbackTest, KeepsCountOfFramesNotWritten) {
  // A folder that already has the frame's name makes the write fail with access denied. That is
  // not a lasting failure: frame 2 is still chosen and written.
  folder_.MakeFolder("f1.bmp");
  folder_.MakeFolder("f3.bmp");
  DeliverAt({0.0, 0.1, 0.2, 0.3, 0.31});
  // f1.bmp and f3.bmp are the folders made above, not pictures.
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"f0.bmp", "f1.bmp", "f2.bmp", "f3.bmp"}));
  EXPECT_EQ(callback_.framesNotWritten, 2);
  EXPECT_EQ(std::string(callback_.firstFailedName), folder_.Path("f1.bmp"));
  EXPECT_EQ(callback_.firstWriteError, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(callback_.frameNumber, 5);
}

// A sample without its bytes (a frame lost to damaged data) takes its
// number and is not written: its buffer may still hold the frame before.
// The first one's reason is kept; one with bytes from damaged data is
// written and counted.
TEST_F(GrabberCallbackTest, FramesLostOrDamagedAreCounted) {
  const HRESULT lost = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
  std::vector<Sample> samples;
  for (int i = 0; i < 6; ++i) samples.push_back(Frame(i / 10.0));
  samples[1].pointer = lost;
  samples[1].reason = "clip.mp4: the frame at 0.100 s could not be decoded";
  samples[2].pointer = lost;
  samples[2].reason = "clip.mp4: the frame at 0.200 s could not be decoded";
  // S_FALSE counts as success, so the bytes are written, and WriteFrame keeps it as the mark of a
  // damaged frame.
  samples[3].pointer = S_FALSE;
  samples[5].pointer = S_FALSE;
  for (const Sample& sample : samples) Deliver(sample);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"f0.bmp", "f3.bmp", "f4.bmp", "f5.bmp"}));
  EXPECT_EQ(callback_.framesNotWritten, 2);
  EXPECT_EQ(std::string(callback_.firstFailedName), folder_.Path("f1.bmp"));
  EXPECT_EQ(callback_.firstWriteError, lost);
  ASSERT_TRUE(callback_.firstFailureReason);
  // Puts the kept reason back as this thread's error information, for TakeReason to read.
  SetErrorInfo(0, callback_.firstFailureReason.get());
  EXPECT_EQ(kadro_test::TakeReason(), "clip.mp4: the frame at 0.100 s could not be decoded");
  EXPECT_EQ(callback_.framesDamaged, 2);
  EXPECT_EQ(std::string(callback_.firstDamagedName), folder_.Path("f3.bmp"));
}

// Frames handed to the writers without waiting are written side by side;
// the results are those of the frames in order: the lowest-numbered
// failure and damaged frame are named, whichever came first, and every
// sample is released.
TEST_F(GrabberCallbackTest, FramesWrittenSideBySideAreReportedAsInOrder) {
  std::vector<Sample> samples;
  // Each frame is filled with its own number, so a file holding another frame's bytes would show.
  // The 3000 bytes don't match the 2 by 1 picture: the sample's length decides how much is
  // written.
  for (int i = 0; i < 120; ++i) samples.push_back(Frame(i / 30.0, std::vector<BYTE>(3000, static_cast<BYTE>(i))));
  std::vector<int> written;
  for (int i = 0; i < 120; ++i) {
    // Folders block 7, 14 ... 119, which is 17 frames. Of the nine multiples of 12 from 12 to 108,
    // 84 is blocked too, and a failed write is not counted as damaged: 8 remain.
    if (i >= 7 && i % 7 == 0) {
      folder_.MakeFolder("f" + std::to_string(i) + ".bmp");
    } else if (i >= 12 && i % 12 == 0) {
      samples[i].pointer = S_FALSE;
      written.push_back(i);
    } else {
      written.push_back(i);
    }
  }
  // Holds all the fakes until the drain below, as writers may still be using any of them.
  std::vector<std::unique_ptr<fake::FakeMediaSample>> delivered;
  for (const Sample& sample : samples) {
    delivered.push_back(std::make_unique<fake::FakeMediaSample>(calls_, sample));
    EXPECT_EQ(callback_.SampleCB(sample.time, delivered.back().get()), S_OK);
  }
  // The counts and names are final only after this.
  callback_.Drain();
  for (const auto& sample : delivered) EXPECT_EQ(sample->References(), 0u);
  EXPECT_EQ(callback_.framesWritten, static_cast<LONG>(written.size()));
  EXPECT_EQ(callback_.framesNotWritten, 17);
  EXPECT_EQ(std::string(callback_.firstFailedName), folder_.Path("f7.bmp"));
  EXPECT_EQ(callback_.framesDamaged, 8);
  EXPECT_EQ(std::string(callback_.firstDamagedName), folder_.Path("f12.bmp"));
  for (int i : written) {
    EXPECT_EQ(kadro_test::ReadFileBytes(folder_.Path("f" + std::to_string(i) + ".bmp")).substr(54),
              std::string(3000, static_cast<char>(i)))
        << i;
  }
}

TEST_F(GrabberCallbackTest, AFailedWriteLeavesNoFile) {
  Sample sample = Frame(0.0);
  // As the first chosen frame, this one is written inside SampleCB, not by a work item; a failure
  // there is counted in the same way.
  sample.nullBuffer = true;
  Deliver(sample);
  EXPECT_TRUE(folder_.Names().empty());
  EXPECT_EQ(callback_.framesNotWritten, 1);
  EXPECT_EQ(callback_.firstWriteError, HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
}

}  // namespace
