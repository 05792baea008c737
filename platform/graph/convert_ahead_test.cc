/*
 * Checks the threaded conversion against a plain DibConverter run on the test's own thread.
 * Striped frames go through Start and Finish one by one, and the bytes handed out before are
 * compared with a copy taken at the time.
 */
#include "platform/graph/convert_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// At 24 bits, 34 pixels take 102 bytes, which is no multiple of four, so the DIB's rows need
// padding.
const platform::DibFormat kFormat = {34, 10, 24};

// A frame of stripes that tell one frame from another.
platform::FramePtr StripedFrame(int seed) {
  platform::FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = kFormat.width;
  frame->height = kFormat.height;
  EXPECT_EQ(0, av_frame_get_buffer(frame.get(), 0));
  for (int plane = 0; plane < 3; ++plane) {
    // The two chroma planes have half the rows, rounded up: 5 for a height of 10.
    const int rows = plane == 0 ? kFormat.height : (kFormat.height + 1) / 2;
    for (int row = 0; row < rows; ++row) {
      uint8_t* line = frame->data[plane] + row * frame->linesize[plane];
      // Fills the whole line, padding included. Values wrap at 256, but seeds 0 to 3 shift them by
      // 0, 37, 74 and 111, so the frames differ.
      for (int x = 0; x < frame->linesize[plane]; ++x) line[x] = static_cast<uint8_t>(seed * 37 + row * 11 + x * 3);
    }
  }
  return frame;
}

std::vector<BYTE> Converted(const AVFrame& frame) {
  std::vector<BYTE> dib(kFormat.ImageSize());
  platform::DibConverter converter(kFormat);
  EXPECT_EQ(S_OK, converter.Convert(frame, platform::Orientation{}, dib.data()));
  return dib;
}

// Each frame's bytes are the converter's own, and those handed out last
// stay as they are while the next frame is converted.
TEST(ConvertAheadTest, ConvertsIntoBuffersThatTakeTurns) {
  std::unique_ptr<platform::ConvertAhead> ahead = platform::ConvertAhead::Create(kFormat, platform::Orientation{});
  ASSERT_NE(nullptr, ahead);
  std::vector<platform::FramePtr> frames;
  // Four frames fill each of the two buffers twice, so reuse is covered too.
  for (int i = 0; i < 4; ++i) frames.push_back(StripedFrame(i));
  BYTE* previous = nullptr;
  std::vector<BYTE> previousBytes;
  for (const platform::FramePtr& frame : frames) {
    ahead->Start(frame.get());
    BYTE* dib = nullptr;
    ASSERT_EQ(S_OK, ahead->Finish(&dib));
    ASSERT_NE(nullptr, dib);
    EXPECT_NE(previous, dib);
    EXPECT_TRUE(std::equal(dib, dib + kFormat.ImageSize(), Converted(*frame).begin()));
    if (previous != nullptr) {
      // `previous` still points into the other buffer, which this frame's conversion must not have
      // written to.
      EXPECT_TRUE(std::equal(previous, previous + kFormat.ImageSize(), previousBytes.begin()));
    }
    previous = dib;
    previousBytes.assign(dib, dib + kFormat.ImageSize());
  }
}

TEST(ConvertAheadTest, AConversionThatFailsSaysSo) {
  std::unique_ptr<platform::ConvertAhead> ahead = platform::ConvertAhead::Create(kFormat, platform::Orientation{});
  ASSERT_NE(nullptr, ahead);
  platform::FramePtr frame(av_frame_alloc());  // no pixels, no format
  ahead->Start(frame.get());
  BYTE* dib = nullptr;
  EXPECT_TRUE(FAILED(ahead->Finish(&dib)));
  // The buffer was allocated and only the conversion failed, so the pointer is given all the same;
  // it is null when memory ran out.
  EXPECT_NE(nullptr, dib);
}

}  // namespace
