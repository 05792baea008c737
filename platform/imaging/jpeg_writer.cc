#include "platform/imaging/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace platform {
namespace {

// libjpeg's errors end its call by a jump back to Compress; its messages
// are not written anywhere (the reason is told by the HRESULT).
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void KeepQuiet(j_common_ptr) {}

// Everything that outlives a jump back: only plain data, as nothing between
// setjmp and longjmp may need destroying.
struct Compression {
  jpeg_compress_struct info;
  ErrorManager errors;
  unsigned char* out = nullptr;
  unsigned long size = 0;
};

// Rows `first` on of one plane into `rows` (count x width, width a whole
// number of MCUs), the picture's last column and row repeated past its
// edges as libjpeg repeats them for its own input.
void CopyRows(const AVFrame& picture, int plane, int first, int count, JDIMENSION width, JSAMPARRAY rows) {
  const int planeWidth = plane == 0 ? picture.width : (picture.width + 1) / 2;
  const int planeHeight = plane == 0 ? picture.height : (picture.height + 1) / 2;
  for (int r = 0; r < count; ++r) {
    const int y = first + r < planeHeight ? first + r : planeHeight - 1;
    const uint8_t* in = picture.data[plane] + static_cast<ptrdiff_t>(picture.linesize[plane]) * y;
    std::memcpy(rows[r], in, planeWidth);
    std::memset(rows[r] + planeWidth, in[planeWidth - 1], width - planeWidth);
  }
}

bool Compress(Compression* c, const AVFrame& picture, int quality) {
  if (setjmp(c->errors.jump) != 0) return false;
  jpeg_compress_struct* info = &c->info;
  jpeg_create_compress(info);
  jpeg_mem_dest(info, &c->out, &c->size);
  info->image_width = static_cast<JDIMENSION>(picture.width);
  info->image_height = static_cast<JDIMENSION>(picture.height);
  info->input_components = 3;
  info->in_color_space = JCS_YCbCr;
  jpeg_set_defaults(info);  // 2x2 luma, 1x1 chroma, islow DCT, standard Huffman codes
  jpeg_set_quality(info, quality, TRUE);
  info->raw_data_in = TRUE;
  jpeg_start_compress(info, TRUE);
  // One row of MCUs at a time: 16 luma rows, 8 of each chroma plane.
  const JDIMENSION mcus = (info->image_width + 15) / 16;
  JSAMPARRAY luma = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, mcus * 16, 16);
  JSAMPARRAY blue = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, mcus * 8, 8);
  JSAMPARRAY red = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, mcus * 8, 8);
  JSAMPARRAY planes[3] = {luma, blue, red};
  for (int row = 0; row < picture.height; row += 16) {
    CopyRows(picture, 0, row, 16, mcus * 16, luma);
    CopyRows(picture, 1, row / 2, 8, mcus * 8, blue);
    CopyRows(picture, 2, row / 2, 8, mcus * 8, red);
    jpeg_write_raw_data(info, planes, 16);
  }
  jpeg_finish_compress(info);
  return true;
}

}  // namespace

HRESULT WriteJpeg(const AVFrame& picture, int quality, std::vector<BYTE>* bytes) {
  if (picture.width <= 0 || picture.height <= 0 || quality < 1 || quality > 100 ||
      !(picture.format == AV_PIX_FMT_YUVJ420P ||
        (picture.format == AV_PIX_FMT_YUV420P && picture.color_range == AVCOL_RANGE_JPEG)))
    return E_INVALIDARG;
  Compression c{};
  c.info.err = jpeg_std_error(&c.errors.base);
  c.errors.base.error_exit = JumpBack;
  c.errors.base.output_message = KeepQuiet;
  const bool written = Compress(&c, picture, quality);
  const bool outOfMemory = c.errors.base.msg_code == JERR_OUT_OF_MEMORY;
  jpeg_destroy_compress(&c.info);
  const std::unique_ptr<unsigned char, decltype(&std::free)> out(c.out, &std::free);
  if (!written) return outOfMemory ? E_OUTOFMEMORY : E_FAIL;
  bytes->assign(out.get(), out.get() + c.size);
  return S_OK;
}

}  // namespace platform
