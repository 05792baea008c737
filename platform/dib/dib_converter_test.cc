#include "platform/dib/dib_converter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/dib/dib_format.h"

namespace {

// The alignment of 0 leaves the choice to libavutil, so a line may be longer than the width; code
// that fills planes has to step by linesize.
platform::FramePtr MakeFrame(int width, int height) {
  platform::FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(0, av_frame_get_buffer(frame.get(), 0));
  return frame;
}

// Every plane filled with one value.
platform::FramePtr SolidFrame(int width, int height, int y, int u, int v) {
  platform::FramePtr frame = MakeFrame(width, height);
  const int values[3] = {y, u, v};
  for (int plane = 0; plane < 3; ++plane) {
    // Chroma planes have half the rows, rounded up: a height of 3 has 2.
    const int rows = plane == 0 ? height : (height + 1) / 2;
    for (int row = 0; row < rows; ++row) {
      std::fill_n(frame->data[plane] + row * frame->linesize[plane], frame->linesize[plane], values[plane]);
    }
  }
  return frame;
}

// The rows as the scaler writes them into a frame with room to spare, top first.
std::vector<uint8_t> ReferenceRows(const AVFrame& frame) {
  // Source and target sizes are equal, so this pins down the colour conversion without scaling.
  platform::ScalerPtr scaler(sws_getContext(frame.width, frame.height, AV_PIX_FMT_YUV420P, frame.width, frame.height,
                                            AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
  // The width is rounded up to 64 pixels, 17 becoming 64 and so 192 bytes a line, and 64 bytes
  // more follow the last line, so the scaler's whole blocks stay inside the buffer.
  const int linesize = FFALIGN(frame.width, 64) * 3;
  std::vector<uint8_t> rows(static_cast<size_t>(linesize) * frame.height + 64);
  uint8_t* planes[4] = {rows.data(), nullptr, nullptr, nullptr};
  const int linesizes[4] = {linesize, 0, 0, 0};
  sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, linesizes);
  // Dropping the spare end of each line leaves row y at y * width * 3, which the comparison relies
  // on.
  std::vector<uint8_t> packed;
  for (int y = 0; y < frame.height; ++y) {
    packed.insert(packed.end(), rows.begin() + y * linesize, rows.begin() + y * linesize + frame.width * 3);
  }
  return packed;
}

// At widths that are no multiple of 16 a scaler writing straight into the
// DIB leaves black columns or writes past the rows; at the others it does
// write straight into the DIB, bottom row last. The padding is zeroed.
TEST(DibConverterTest, WritesEveryRowBottomUpAndZeroesThePadding) {
  // Widths 16, 1280 and 1920 are multiples of 16 and are written directly; the others go through
  // the aligned picture. The heights include odd ones and a single row.
  const struct {
    int width;
    int height;
  } sizes[] = {{1, 2}, {17, 3}, {642, 31}, {648, 30}, {654, 9}, {1918, 5}, {16, 1}, {1280, 7}, {1920, 64}};
  for (const auto& size : sizes) {
    platform::FramePtr frame = MakeFrame(size.width, size.height);
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane == 0 ? size.height : (size.height + 1) / 2;
      // The values wrap at 256 and differ from byte to byte and between planes, so a shifted
      // column or swapped row doesn't go unnoticed.
      for (int i = 0; i < rows * frame->linesize[plane]; ++i)
        frame->data[plane][i] = static_cast<uint8_t>(i * 7 + plane * 50);
    }
    const std::vector<uint8_t> expected = ReferenceRows(*frame);
    const platform::DibFormat format{size.width, size.height, 24};
    platform::DibConverter converter(format);
    std::vector<BYTE> dib(format.ImageSize(), 0xEE);
    ASSERT_EQ(S_OK, converter.Convert(*frame, {}, dib.data())) << size.width;
    const size_t stride = format.Stride();
    const size_t rowBytes = static_cast<size_t>(size.width) * 3;
    for (int y = 0; y < size.height; ++y) {
      // Picture row 0 is the last row of the DIB, so y counts down from the end of the buffer.
      const BYTE* row = dib.data() + (size.height - 1 - y) * stride;
      EXPECT_TRUE(std::equal(row, row + rowBytes, expected.begin() + y * rowBytes))
          << "width " << size.width << ", picture row " << y;
      // Width 17 has 51 bytes of pixels in a stride of 52, so one byte must have turned from 0xEE
      // to 0.
      for (size_t pad = rowBytes; pad < stride; ++pad) EXPECT_EQ(0, row[pad]) << "width " << size.width;
    }
  }
}

// A frame turned and converted a band of rows at a time holds the bytes of
// the whole frame turned and then converted, at every orientation: sides
// of several bands and a shorter last one, widths the scaler writes past,
// odd chroma widths, and heights of a single band.
TEST(DibConverterTest, TurnsAndConvertsInBandsAsAllAtOnce) {
  const struct {
    int width;
    int height;
  } sizes[] = {{2, 2}, {37, 50}, {100, 34}, {64, 48}, {301, 16}};
  const platform::Orientation turns[] = {
      {},
      {false, true, false},
      {false, false, true},
      {false, true, true},
      {true, false, false},
      {true, true, false},
      {true, false, true},
      {true, true, true},
  };
  for (const auto& size : sizes) {
    for (const auto& turn : turns) {
      // Stored as it is to be turned: its upright sides are size's.
      const int storedWidth = turn.transpose ? size.height : size.width;
      const int storedHeight = turn.transpose ? size.width : size.height;
      platform::FramePtr frame = MakeFrame(storedWidth, storedHeight);
      for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? storedHeight : (storedHeight + 1) / 2;
        for (int i = 0; i < rows * frame->linesize[plane]; ++i)
          frame->data[plane][i] = static_cast<uint8_t>(i * 13 + plane * 70 + (i >> 5));
      }
      platform::FrameOrienter orienter;
      const AVFrame* upright = nullptr;
      ASSERT_EQ(S_OK, orienter.Orient(*frame, turn, &upright));
      platform::FramePtr copy = MakeFrame(size.width, size.height);
      ASSERT_EQ(0, av_frame_copy(copy.get(), upright));
      const std::vector<uint8_t> expected = ReferenceRows(*copy);
      const platform::DibFormat format{size.width, size.height, 24};
      platform::DibConverter converter(format);
      std::vector<BYTE> dib(format.ImageSize(), 0xEE);
      ASSERT_EQ(S_OK, converter.Convert(*frame, turn, dib.data()));
      const size_t stride = format.Stride();
      const size_t rowBytes = static_cast<size_t>(size.width) * 3;
      for (int y = 0; y < size.height; ++y) {
        const BYTE* row = dib.data() + (size.height - 1 - y) * stride;
        ASSERT_TRUE(std::equal(row, row + rowBytes, expected.begin() + y * rowBytes))
            << size.width << "x" << size.height << " turned " << turn.transpose << turn.hflip << turn.vflip << ", row "
            << y;
        for (size_t pad = rowBytes; pad < stride; ++pad) ASSERT_EQ(0, row[pad]) << size.width;
      }
    }
  }
}

// Y 100, U 128, V 200 through each matrix; rounded from the standards' formulas.
TEST(DibConverterTest, ConvertsWithTheFramesColourMatrix) {
  // U at 128 is neutral, so blue is the luma alone. BT.601 in limited range: 1.164 * (100 - 16) is
  // about 98, and red adds 1.596 * (200 - 128), about 115, to reach 213. In full range the luma
  // stays 100 and red adds 1.402 * 72, giving 201.
  const struct {
    const char* what;
    AVColorSpace colorspace;
    AVColorRange range;
    int blue, green, red;
  } cases[] = {
      {"unspecified is BT.601", AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 98, 39, 213},
      {"BT.601", AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 98, 39, 213},
      {"BT.709", AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 98, 59, 227},
      {"BT.601 full range", AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG, 100, 49, 201},
  };
  for (const auto& c : cases) {
    platform::FramePtr frame = SolidFrame(64, 16, 100, 128, 200);
    frame->colorspace = c.colorspace;
    frame->color_range = c.range;
    platform::DibConverter converter({64, 16, 24});
    // 64 pixels are 192 bytes, a multiple of 4, so the rows have no padding.
    std::vector<BYTE> dib(64 * 16 * 3);
    ASSERT_EQ(S_OK, converter.Convert(*frame, {}, dib.data())) << c.what;
    EXPECT_NEAR(c.blue, dib[0], 2) << c.what;
    EXPECT_NEAR(c.green, dib[1], 2) << c.what;
    EXPECT_NEAR(c.red, dib[2], 2) << c.what;
  }
}

TEST(DibConverterTest, ScalesFramesOfAnotherSizeToTheDib) {
  platform::DibConverter converter({32, 20, 24});
  std::vector<BYTE> dib(32 * 20 * 3);
  // Both sources are 40 rows high for a DIB of 20, so both are scaled; the second changes the
  // source width under the same converter.
  for (const int width : {32, 64}) {  // a stream whose pictures grow halfway
    platform::FramePtr frame = SolidFrame(width, 40, 100, 128, 200);
    ASSERT_EQ(S_OK, converter.Convert(*frame, {}, dib.data()));
    // Without padding the last byte is the red of the top row's last pixel, and byte 2 is the red
    // of the bottom row's first.
    EXPECT_NEAR(213, dib[dib.size() - 1], 2) << width;
    EXPECT_NEAR(213, dib[2], 2) << width;
  }
}

}  // namespace

// A picture of another aspect, fitted: scaled inside the DIB at its own
// aspect and centred, the rest black; stretched, it fills the DIB.
TEST(DibConverterTest, FitsAPictureOfAnotherAspectInsideTheDibOnBlack) {
  const struct {
    const char* what;
    int width, height;
    platform::Fitting fitting;
    LONG left, top, right, bottom;  // the picture's place in the DIB, top row 0
  } cases[] = {
      {"portrait", 20, 40, platform::Fitting::kPreserveAspect, 11, 0, 21, 20},
      {"wider", 64, 20, platform::Fitting::kPreserveAspect, 0, 5, 32, 15},
      {"same aspect", 64, 40, platform::Fitting::kPreserveAspect, 0, 0, 32, 20},
      {"portrait stretched", 20, 40, platform::Fitting::kStretch, 0, 0, 32, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::DibConverter converter({32, 20, 24});
    std::vector<BYTE> dib(32 * 20 * 3, 77);
    platform::FramePtr frame = SolidFrame(c.width, c.height, 100, 128, 200);
    ASSERT_EQ(S_OK, converter.Convert(*frame, {}, dib.data(), c.fitting));
    int wrong = 0;
    for (LONG y = 0; y < 20; ++y) {
      for (LONG x = 0; x < 32; ++x) {
        const BYTE* pixel = &dib[((19 - y) * 32 + x) * 3];  // bottom row first
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        wrong += inside ? std::abs(pixel[2] - 213) > 2 : (pixel[0] | pixel[1] | pixel[2]) != 0;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}
