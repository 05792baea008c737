/*
 * Checks how a display matrix is read as an Orientation and how FrameOrienter moves pixels to
 * match one. The first tests build matrices with FFmpeg's own functions, in an array and then as
 * side data of a frame. The pixel tests fill frames with known bytes, call Orient and compare the
 * result with rows written by hand or with the input position each pixel must come from. The last
 * one covers formats that cannot be turned directly.
 */
#include "platform/picture/frame_orientation.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// The flips apply after the transpose: rows 1 2 3 / 4 5 6 transposed are 1 4 / 2 5 / 3 6, and
// mirroring those gives 4 1 / 5 2 / 6 3, the quarter turn {true, true, false}.
struct Turn {
  const char* what;
  Orientation orientation;
};
// Every orientation by its name: the quarter turns are clockwise.
const Turn kTurns[] = {
    {"upright", {}},
    {"mirrored", {false, true, false}},
    {"upside down mirrored", {false, false, true}},
    {"half a turn", {false, true, true}},
    {"transposed", {true, false, false}},
    {"a quarter turn", {true, true, false}},
    {"three quarter turns", {true, false, true}},
    {"transposed across the other diagonal", {true, true, true}},
};

// Matrices as av_display_rotation_set and av_display_matrix_flip write them
// (and the command line's -display_rotation and -display_hflip), read as
// the command line's own turns: rotation 90 is shown a quarter clockwise.
TEST(FrameOrientationTest, ReadsTheDisplayMatrixAsTheCommandLineDoes) {
  const struct {
    double rotation;
    bool hflip, vflip;
    Orientation expected;
  } cases[] = {
      {0, false, false, {}},
      {90, false, false, {true, true, false}},
      {180, false, false, {false, true, true}},
      {270, false, false, {true, false, true}},
      {-90, false, false, {true, false, true}},
      {0, true, false, {false, true, false}},
      {0, false, true, {false, false, true}},
      {90, true, false, {true, false, false}},
      {270, true, false, {true, true, true}},
      {180, true, false, {false, false, true}},
      {45, false, false, {}},  // no quarter turn: left alone
      {89.7, false, false, {true, true, false}},
  };
  for (const auto& c : cases) {
    int32_t matrix[9];
    av_display_rotation_set(matrix, c.rotation);
    // av_display_rotation_set writes the whole matrix, so the flip has to follow it and acts on
    // the turned picture. With 90 and hflip, 4 1 / 5 2 / 6 3 becomes 1 4 / 2 5 / 3 6, the plain
    // transpose expected above.
    av_display_matrix_flip(matrix, c.hflip, c.vflip);
    EXPECT_EQ(c.expected, OrientationOf(matrix)) << c.rotation << " " << c.hflip << " " << c.vflip;
  }
  // No matrix, or one of zeros that maps the whole picture to a point, names no turn and reads as
  // upright.
  EXPECT_EQ(Orientation{}, OrientationOf(nullptr));
  const int32_t point[9] = {};
  EXPECT_EQ(Orientation{}, OrientationOf(point));
}

TEST(FrameOrientationTest, FindsTheMatrixOfAFrame) {
  FramePtr frame(av_frame_alloc());
  EXPECT_EQ(nullptr, DisplayMatrix(*frame));
  AVFrameSideData* side = av_frame_new_side_data(frame.get(), AV_FRAME_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
  ASSERT_NE(nullptr, side);
  av_display_rotation_set(reinterpret_cast<int32_t*>(side->data), 180);
  EXPECT_EQ((Orientation{false, true, true}), OrientationOf(DisplayMatrix(*frame)));
}

// Format and sizes must be set before av_frame_get_buffer, which lays out the planes from them.
// Alignment 0 leaves the choice to FFmpeg, so linesize can exceed the bytes of a row. The samples
// are left uninitialised.
FramePtr MakeFrame(AVPixelFormat format, int width, int height) {
  FramePtr frame(av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(0, av_frame_get_buffer(frame.get(), 0));
  return frame;
}

// Steps by linesize but copies only rowBytes, which keeps the undefined padding out of the
// comparison.
std::vector<uint8_t> Rows(const AVFrame& frame, int plane, int rowBytes, int rows) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = frame.data[plane] + static_cast<ptrdiff_t>(frame.linesize[plane]) * y;
    bytes.insert(bytes.end(), row, row + rowBytes);
  }
  return bytes;
}

TEST(FrameOrientationTest, TurnsAPictureEveryWay) {
  // 1 2 3
  // 4 5 6
  FramePtr frame = MakeFrame(AV_PIX_FMT_GRAY8, 3, 2);
  for (int i = 0; i < 6; ++i) frame->data[0][i / 3 * frame->linesize[0] + i % 3] = static_cast<uint8_t>(i + 1);
  const std::vector<uint8_t> expected[] = {
      {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}, {4, 5, 6, 1, 2, 3}, {6, 5, 4, 3, 2, 1},
      {1, 4, 2, 5, 3, 6}, {4, 1, 5, 2, 6, 3}, {3, 6, 2, 5, 1, 4}, {6, 3, 5, 2, 4, 1},
  };
  // One orienter makes all the turns in the order of kTurns, so its output has to change from 3x2
  // to 2x3 at the fifth. Each result is compared before the next call.
  FrameOrienter orienter;
  for (size_t i = 0; i < std::size(kTurns); ++i) {
    const AVFrame* upright = nullptr;
    ASSERT_EQ(S_OK, orienter.Orient(*frame, kTurns[i].orientation, &upright)) << kTurns[i].what;
    const int width = kTurns[i].orientation.transpose ? 2 : 3;
    EXPECT_EQ(width, upright->width) << kTurns[i].what;
    EXPECT_EQ(expected[i], Rows(*upright, 0, width, 6 / width)) << kTurns[i].what;
  }
}

// Past one tile of pixels, at odd sides, in every plane of each format; the
// chroma planes of 4:2:0 turn with their own rounded-up sides.
TEST(FrameOrientationTest, TurnsEveryPlaneAQuarterClockwise) {
  const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB24,    AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_BGRA,
                                   AV_PIX_FMT_RGB48BE, AV_PIX_FMT_RGBA64LE, AV_PIX_FMT_NV12};
  for (const AVPixelFormat format : formats) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // The 4:2:0 chroma planes are 36x19 here and 19x36 once turned.
    const int width = 71, height = 37;
    FramePtr frame = MakeFrame(format, width, height);
    frame->colorspace = AVCOL_SPC_BT709;
    int steps[4];
    av_image_fill_max_pixsteps(steps, nullptr, desc);
    const int planes = av_pix_fmt_count_planes(format);
    for (int plane = 0; plane < planes; ++plane) {
      const int rows = AV_CEIL_RSHIFT(height, plane == 1 || plane == 2 ? desc->log2_chroma_h : 0);
      for (int i = 0; i < frame->linesize[plane] * rows; ++i) {
        // The i / 251 term breaks the 256-byte period of i * 13: bytes 0 and 256 of plane 0 become
        // 0 and 1, not both 0, so a pixel taken from the wrong place is likelier to show.
        frame->data[plane][i] = static_cast<uint8_t>(i * 13 + plane * 71 + i / 251);
      }
    }
    FrameOrienter orienter;
    const AVFrame* upright = nullptr;
    ASSERT_EQ(S_OK, orienter.Orient(*frame, {true, true, false}, &upright)) << desc->name;
    EXPECT_EQ(height, upright->width);
    EXPECT_EQ(width, upright->height);
    EXPECT_EQ(AVCOL_SPC_BT709, upright->colorspace);
    for (int plane = 0; plane < planes; ++plane) {
      const bool chroma = plane == 1 || plane == 2;
      const int inHeight = AV_CEIL_RSHIFT(height, chroma ? desc->log2_chroma_h : 0);
      const int outWidth = AV_CEIL_RSHIFT(height, chroma ? desc->log2_chroma_w : 0);
      const int outHeight = AV_CEIL_RSHIFT(width, chroma ? desc->log2_chroma_h : 0);
      // The mapping below counts x back from inHeight, which fits only where chroma is reduced
      // alike in both directions.
      ASSERT_EQ(inHeight, outWidth);
      const int step = steps[plane];
      for (int y = 0; y < outHeight; ++y) {
        // x = 0 reads the bottom input row and the last x the top one, while y picks the input
        // column. The whole step is compared, so the bytes inside a pixel, such as NV12's U and V,
        // must keep their order.
        for (int x = 0; x < outWidth; ++x) {
          // Clockwise: the output's top row is the input's left column, read upwards.
          const uint8_t* in = frame->data[plane] + frame->linesize[plane] * (inHeight - 1 - x) + y * step;
          const uint8_t* out = upright->data[plane] + upright->linesize[plane] * y + x * step;
          ASSERT_TRUE(std::equal(in, in + step, out)) << desc->name << " plane " << plane << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(FrameOrientationTest, LeavesFormatsItCannotTurnToAConversionFirst) {
  const Orientation quarter{true, true, false};
  const Orientation half{false, true, true};
  EXPECT_TRUE(FrameOrienter::Turns(AV_PIX_FMT_YUV420P, quarter));
  EXPECT_TRUE(FrameOrienter::Turns(AV_PIX_FMT_YUV422P, half));
  EXPECT_FALSE(FrameOrienter::Turns(AV_PIX_FMT_YUV422P, quarter));  // its chroma would be halved the wrong way
  EXPECT_FALSE(FrameOrienter::Turns(AV_PIX_FMT_YUVJ411P, quarter));
  // Refused even for a half turn: two YUYV pixels share one pair of chroma samples, and MONOBLACK
  // packs eight pixels in a byte, so pixels cannot be moved as whole bytes.
  EXPECT_FALSE(FrameOrienter::Turns(AV_PIX_FMT_YUYV422, half));
  EXPECT_FALSE(FrameOrienter::Turns(AV_PIX_FMT_PAL8, half));
  EXPECT_FALSE(FrameOrienter::Turns(AV_PIX_FMT_MONOBLACK, half));

  FramePtr frame = MakeFrame(AV_PIX_FMT_YUV422P, 4, 2);
  FrameOrienter orienter;
  const AVFrame* upright = nullptr;
  EXPECT_EQ(VFW_E_UNSUPPORTED_STREAM, orienter.Orient(*frame, quarter, &upright));
  // Upright needs no pixel moved, so the format just refused passes, and the result is the input
  // frame itself, not a copy.
  ASSERT_EQ(S_OK, orienter.Orient(*frame, {}, &upright));
  EXPECT_EQ(frame.get(), upright);
}

}  // namespace
}  // namespace platform
