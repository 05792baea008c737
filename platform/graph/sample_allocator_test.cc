/*
 * Checks the sample allocator through its public calls: striped frames are bound to samples, and
 * the bytes a sample delivers are compared with a direct conversion of the same frame. The
 * fixture's Commit has to run before Take, which draws one sample. Calls expected to block run on
 * a second thread, so that the test can see them wait and then end the wait by returning a sample
 * or decommitting.
 */
#include "platform/graph/sample_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "host/interface_holder.h"

namespace {

using platform::SampleAllocator;

// A row of 34 pixels at 24 bits is 102 bytes, which a DIB pads to 104, so row padding takes part
// in the comparisons.
const platform::DibFormat kFormat = {34, 10, 24};

// A frame of stripes that tell one frame from another.
platform::FramePtr StripedFrame(int seed) {
  platform::FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = kFormat.width;
  frame->height = kFormat.height;
  EXPECT_EQ(0, av_frame_get_buffer(frame.get(), 0));
  for (int plane = 0; plane < 3; ++plane) {
    // The chroma planes of YUV420P have half the rows, rounded up: 5 for a height of 10.
    const int rows = plane == 0 ? kFormat.height : (kFormat.height + 1) / 2;
    for (int row = 0; row < rows; ++row) {
      uint8_t* line = frame->data[plane] + row * frame->linesize[plane];
      // The whole line is filled, alignment padding included, so no byte is left undefined. Values
      // wrap at 256; seed 1, row 1, x 2 gives 37 + 11 + 6 = 54.
      for (int x = 0; x < frame->linesize[plane]; ++x) line[x] = static_cast<uint8_t>(seed * 37 + row * 11 + x * 3);
    }
  }
  return frame;
}

// The expected bytes of a frame. It has to run before Bind, which takes the frame's data away.
std::vector<BYTE> Converted(const AVFrame& frame) {
  std::vector<BYTE> dib(kFormat.ImageSize());
  platform::DibConverter converter(kFormat);
  EXPECT_EQ(S_OK, converter.Convert(frame, platform::Orientation{}, dib.data()));
  return dib;
}

class SampleAllocatorTest : public testing::Test {
 protected:
  // Starts over with a new allocator, whatever the fixture held before. The request leaves
  // cbBuffer at 0, and the allocator answers with the image size of its format.
  void Commit(LONG buffers) {
    allocator_.Attach(SampleAllocator::Create(kFormat, platform::Orientation{}));
    ALLOCATOR_PROPERTIES request = {buffers, 0, 1, 0};
    ALLOCATOR_PROPERTIES actual = {};
    ASSERT_EQ(S_OK, allocator_->SetProperties(&request, &actual));
    EXPECT_EQ(actual.cBuffers, buffers);
    EXPECT_EQ(actual.cbBuffer, static_cast<LONG>(kFormat.ImageSize()));
    ASSERT_EQ(S_OK, allocator_->Commit());
  }

  // Blocks while all samples are out, so a test that takes more than it committed has to do so on
  // another thread.
  InterfaceHolder<IMediaSample> Take() {
    InterfaceHolder<IMediaSample> sample;
    EXPECT_EQ(S_OK, allocator_->GetBuffer(sample.put(), nullptr, nullptr, 0));
    return sample;
  }

  InterfaceHolder<SampleAllocator> allocator_;
};

// Samples held by other threads are converted there, each into a DIB of
// its own that stays as it is while the others are filled.
TEST_F(SampleAllocatorTest, HeldSamplesKeepTheirOwnBytes) {
  Commit(3);
  std::vector<InterfaceHolder<IMediaSample>> held;
  std::vector<std::vector<BYTE>> expected;
  for (int i = 0; i < 3; ++i) {
    platform::FramePtr frame = StripedFrame(i);
    expected.push_back(Converted(*frame));
    held.push_back(Take());
    SampleAllocator::SampleOf(held.back().get())->Bind(frame.get(), "");
    EXPECT_EQ(frame->buf[0], nullptr) << "the sample takes the frame's data";
  }
  std::vector<std::future<std::vector<BYTE>>> converted;
  for (auto& sample : held) {
    // The reference into `held` stays good because the vector no longer grows once the threads
    // start.
    converted.push_back(std::async(std::launch::async, [&sample] {
      BYTE* bytes = nullptr;
      EXPECT_EQ(S_OK, sample->GetPointer(&bytes));
      return std::vector<BYTE>(bytes, bytes + sample->GetActualDataLength());
    }));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(converted[i].get(), expected[i]) << i;
  BYTE* first = nullptr;
  // Asked again after the other samples were converted, the first one must still show its own
  // frame.
  ASSERT_EQ(S_OK, held[0]->GetPointer(&first));
  EXPECT_TRUE(std::equal(expected[0].begin(), expected[0].end(), first));
}

TEST_F(SampleAllocatorTest, GetBufferWaitsUntilASampleComesBack) {
  Commit(2);
  InterfaceHolder<IMediaSample> one = Take();
  InterfaceHolder<IMediaSample> two = Take();
  std::future<InterfaceHolder<IMediaSample>> third = std::async(std::launch::async, [this] { return Take(); });
  EXPECT_EQ(third.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Kept only to compare addresses. With both samples out, the one released next is the only one
  // the waiting thread can get.
  IMediaSample* const returned = two.get();
  two.reset();
  ASSERT_EQ(third.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(third.get().get(), returned);
}

TEST_F(SampleAllocatorTest, DecommitEndsAWaitAndHeldSamplesOutliveTheAllocator) {
  Commit(1);
  InterfaceHolder<IMediaSample> held = Take();
  platform::FramePtr frame = StripedFrame(5);
  const std::vector<BYTE> expected = Converted(*frame);
  SampleAllocator::SampleOf(held.get())->Bind(frame.get(), "");
  std::future<HRESULT> waiting = std::async(std::launch::async, [this] {
    InterfaceHolder<IMediaSample> none;
    return allocator_->GetBuffer(none.put(), nullptr, nullptr, 0);
  });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_EQ(S_OK, allocator_->Decommit());
  // The waiting thread uses allocator_, so its result is collected before the fixture lets go of
  // the allocator.
  EXPECT_EQ(waiting.get(), VFW_E_NOT_COMMITTED);
  allocator_.reset();
  // The sample keeps the allocator until its last reference goes (the
  // sanitizer's build sees a use after the release).
  BYTE* bytes = nullptr;
  ASSERT_EQ(S_OK, held->GetPointer(&bytes));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes));
}

TEST_F(SampleAllocatorTest, TakesPropertiesOnlyOfItsFormatWhileDecommitted) {
  allocator_.Attach(SampleAllocator::Create(kFormat, platform::Orientation{}));
  InterfaceHolder<IMediaSample> none;
  // Without properties cBuffers is still 0, which Commit refuses, and GetBuffer then fails at once
  // instead of waiting.
  EXPECT_EQ(VFW_E_SIZENOTSET, allocator_->Commit());
  EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator_->GetBuffer(none.put(), nullptr, nullptr, 0));
  ALLOCATOR_PROPERTIES actual = {};
  // One wrong field each: no buffers, a size that is neither 0 nor the image size, an alignment
  // above 1, and a prefix.
  for (ALLOCATOR_PROPERTIES wrong : {ALLOCATOR_PROPERTIES{0, 0, 1, 0}, ALLOCATOR_PROPERTIES{2, 100, 1, 0},
                                     ALLOCATOR_PROPERTIES{2, 0, 16, 0}, ALLOCATOR_PROPERTIES{2, 0, 1, 8}}) {
    EXPECT_EQ(E_INVALIDARG, allocator_->SetProperties(&wrong, &actual));
  }
  Commit(2);
  ALLOCATOR_PROPERTIES more = {4, 0, 1, 0};
  // The refused request must leave the properties alone, so the count read back is still 2 and not
  // 4.
  EXPECT_EQ(VFW_E_ALREADY_COMMITTED, allocator_->SetProperties(&more, &actual));
  EXPECT_EQ(S_OK, allocator_->GetProperties(&actual));
  EXPECT_EQ(actual.cBuffers, 2);
}

TEST(SampleAllocatorBuffersTest, AsManyAsTheCoresWithinTheMemoryOfTheDibs) {
  const LONG small = SampleAllocator::BuffersFor({64, 48, 24});
  // A DIB here is 1920 * 1080 * 3 = 6220800 bytes, so 40 MiB holds 6 of them; fewer cores lower
  // the count further.
  const LONG large = SampleAllocator::BuffersFor({1920, 1080, 24});
  EXPECT_GE(small, 2);
  EXPECT_LE(large, small);
  const platform::DibFormat fullHd = {1920, 1080, 24};
  EXPECT_LE(static_cast<size_t>(large) * fullHd.ImageSize(), size_t{64} << 20);
  // One such DIB is 3 GiB, so the division gives 0 and the lower bound raises it to 2.
  EXPECT_EQ(SampleAllocator::BuffersFor({32768, 32768, 24}), 2);
}

}  // namespace
