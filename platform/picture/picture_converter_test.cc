/*
 * Holds PictureConverter's table-driven range stretch to the bytes that FrameScaler writes for the
 * same frame. EveryValue supplies the samples, Convert and Scale each make a full-range picture of
 * the same size, and the visible samples of the three planes are compared.
 */
#include "platform/picture/picture_converter.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A 4:2:0 frame holding every sample value in every plane, at sizes with
// odd chroma planes.
FramePtr EveryValue(int width, int height, AVColorRange range) {
  FramePtr frame;
  EXPECT_EQ(AllocatePicture(width, height, AV_PIX_FMT_YUV420P, &frame), S_OK);
  frame->color_range = range;
  for (int plane = 0; plane < 3; ++plane) {
    const int w = plane == 0 ? width : (width + 1) / 2;
    const int h = plane == 0 ? height : (height + 1) / 2;
    // 7 shares no factor with 256, so 256 neighbours in a row hold every value; in narrower rows,
    // such as the 66 chroma samples of width 131, the shift of 13 per row fills in the rest.
    // Values outside the limited range are included, so clamping is tested too.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) frame->data[plane][frame->linesize[plane] * y + x] = uint8_t((x * 7 + y * 13) % 256);
  }
  return frame;
}

// The range stretch to JPEG's full-range planes gives the scaler's own bytes.
TEST(PictureConverter, FullRangePlanesEqualTheScalers) {
  for (const auto& [width, height] : {std::pair{642, 362}, std::pair{131, 75}}) {
    // MPEG and unspecified range take the table; JPEG range is no stretch and goes through the
    // converter's own scaler.
    for (const AVColorRange range : {AVCOL_RANGE_MPEG, AVCOL_RANGE_UNSPECIFIED, AVCOL_RANGE_JPEG}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << " range " << range);
      FramePtr frame = EveryValue(width, height, range);
      PictureConverter converter;
      const AVFrame* converted = nullptr;
      ASSERT_EQ(converter.Convert(*frame, Orientation(), width, height, AV_PIX_FMT_YUVJ420P, &converted), S_OK);
      FramePtr expected;
      ASSERT_EQ(AllocatePicture(width, height, AV_PIX_FMT_YUVJ420P, &expected), S_OK);
      FrameScaler scaler;
      ASSERT_EQ(scaler.Scale(*frame, width, height, AV_PIX_FMT_YUVJ420P, expected->data, expected->linesize), S_OK);
      int wrong = 0;
      for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? width : (width + 1) / 2;
        const int h = plane == 0 ? height : (height + 1) / 2;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            wrong += converted->data[plane][converted->linesize[plane] * y + x] !=
                     expected->data[plane][expected->linesize[plane] * y + x];
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
}  // namespace platform
