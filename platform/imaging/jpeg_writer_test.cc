// libjpeg's files at a quality: its tables at that quality, the DC ones
// included; the planes as they are at any size, whatever lies in the
// frame's padding past the picture's edges.
#include "platform/imaging/jpeg_writer.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace platform {
namespace {

// A gradient with a step in it, 4:2:0 in full range; `padding` fills the
// bytes of each row past the picture's width.
FramePtr Picture(int width, int height, uint8_t padding) {
  FramePtr picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_YUVJ420P;
  picture->width = width;
  picture->height = height;
  if (av_frame_get_buffer(picture.get(), 0) < 0) return nullptr;
  for (int plane = 0; plane < 3; ++plane) {
    const int w = plane == 0 ? width : (width + 1) / 2;
    const int h = plane == 0 ? height : (height + 1) / 2;
    for (int y = 0; y < h; ++y) {
      uint8_t* row = picture->data[plane] + static_cast<ptrdiff_t>(picture->linesize[plane]) * y;
      for (int x = 0; x < picture->linesize[plane]; ++x)
        row[x] = x < w ? static_cast<uint8_t>(plane == 0 ? 40 + x + y + (x > w / 2 ? 60 : 0) : 100 + x + plane * 20)
                       : padding;
    }
  }
  return picture;
}

struct Read {
  int width = 0, height = 0;
  int lumaDc = 0, chromaDc = 0, lumaLast = 0;
  std::vector<uint8_t> luma;  // the decoded Y plane
};

struct ReadErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

bool ReadBack(const std::vector<BYTE>& file, Read* read) {
  jpeg_decompress_struct info{};
  ReadErrors errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<ReadErrors*>(common->err)->jump, 1);
  };
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_YCbCr;
  jpeg_start_decompress(&info);
  read->width = static_cast<int>(info.output_width);
  read->height = static_cast<int>(info.output_height);
  read->lumaDc = info.quant_tbl_ptrs[0]->quantval[0];
  read->chromaDc = info.quant_tbl_ptrs[1]->quantval[0];
  read->lumaLast = info.quant_tbl_ptrs[0]->quantval[63];
  std::vector<uint8_t> row(info.output_width * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (size_t x = 0; x < info.output_width; ++x) read->luma.push_back(row[3 * x]);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

TEST(JpegWriter, TablesAreLibjpegsAtTheQualityAndThePlanesAreWrittenAsTheyAre) {
  const struct {
    int width, height, quality;
    int lumaDc, chromaDc, lumaLast;  // jpeg_set_quality's, DC included
    int error;                       // the most a luma sample may be off
  } cases[] = {
      {64, 32, 50, 16, 17, 99, 40},
      {35, 19, 95, 2, 2, 10, 12},
      {17, 33, 10, 80, 85, 255, 120},
      {1, 1, 100, 1, 1, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.quality);
    const FramePtr picture = Picture(c.width, c.height, 0);
    ASSERT_NE(picture, nullptr);
    std::vector<BYTE> file;
    ASSERT_EQ(WriteJpeg(*picture, c.quality, &file), S_OK);
    Read read;
    ASSERT_TRUE(ReadBack(file, &read));
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.height, c.height);
    EXPECT_EQ(read.lumaDc, c.lumaDc);
    EXPECT_EQ(read.chromaDc, c.chromaDc);
    EXPECT_EQ(read.lumaLast, c.lumaLast);
    int worst = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        worst = std::max(worst, std::abs(read.luma[y * c.width + x] - picture->data[0][y * picture->linesize[0] + x]));
    EXPECT_LE(worst, c.error);

    // The bytes past the edges are never read: the picture's own edge is
    // repeated in their place.
    std::vector<BYTE> again;
    ASSERT_EQ(WriteJpeg(*Picture(c.width, c.height, 255), c.quality, &again), S_OK);
    EXPECT_EQ(again, file);
  }
}

TEST(JpegWriter, RefusesWhatIsNotFullRange420) {
  std::vector<BYTE> file;
  FramePtr picture = Picture(16, 16, 0);
  picture->format = AV_PIX_FMT_YUV420P;  // limited range
  EXPECT_EQ(WriteJpeg(*picture, 75, &file), E_INVALIDARG);
  picture->color_range = AVCOL_RANGE_JPEG;
  EXPECT_EQ(WriteJpeg(*picture, 75, &file), S_OK);
  EXPECT_EQ(WriteJpeg(*picture, 0, &file), E_INVALIDARG);
  picture->format = AV_PIX_FMT_YUVJ422P;
  EXPECT_EQ(WriteJpeg(*picture, 75, &file), E_INVALIDARG);
}

}  // namespace
}  // namespace platform
