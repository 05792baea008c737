// PNG's row filter, whose sixteen-at-a-time form must give the Paeth
// predictor's own differences for every three bytes it can meet: a wrong
// difference is a wrong pixel in every reader. And the file of a picture,
// which must be the same bytes whatever ran before it.
#include "platform/imaging/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ffmpeg/ffmpeg.h"

namespace platform {
namespace {

// The Paeth predictor computed the plain way, one byte at a time, to check the filter's sixteen-at-a-time form against.
int Predict(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

TEST(PngFilter, PaethGivesThePredictorsDifferencesForEveryThreeBytes) {
  // Pixels of 16 bytes: byte k of the second pixel has on its left a, above
  // it b and above left c + k, and every (a, b, c) comes once. A row of 35
  // bytes leaves three after the block of sixteen, as 8-bit RGB rows do.
  constexpr size_t kBpp = 16;
  constexpr size_t kRow = 35;
  std::vector<BYTE> row(kRow), above(kRow), out(kRow);
  size_t wrong = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c = 0; c < 256; c += 16) {
        for (size_t k = 0; k < kRow; ++k) {
          row[k] = BYTE(k < kBpp ? a : a * 7 + b * 3 + int(k));
          above[k] = BYTE(k < kBpp ? c + int(k) : b);
        }
        FilterPaeth(row.data(), above.data(), kRow, kBpp, out.data());
        for (size_t k = 0; k < kBpp; ++k) wrong += out[k] != BYTE(row[k] - above[k]);
        for (size_t k = kBpp; k < kRow; ++k)
          wrong += out[k] != BYTE(row[k] - Predict(row[k - kBpp], above[k], above[k - kBpp]));
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// A picture of 8-bit RGB whose rows repeat with a drift that `seed` sets,
// so that the deflate finds matches far and near.
FramePtr Picture(uint32_t seed, int width = 320, int height = 240) {
  FramePtr picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_RGB24;
  picture->width = width;
  picture->height = height;
  if (av_frame_get_buffer(picture.get(), 0) < 0) return nullptr;
  uint32_t state = seed;
  for (int y = 0; y < picture->height; ++y) {
    BYTE* row = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
    for (int x = 0; x < picture->width * 3; ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = BYTE((x * 7 + y * 3) / 16 + ((state >> 28) == 0 ? state >> 20 : 0));
    }
  }
  return picture;
}

// Leaves small numbers in the stack below the caller's frame, as another
// call before an encoding may.
__attribute__((noinline)) void DirtyStack(uint16_t fill) {
  volatile uint16_t junk[64 * 1024];
  for (volatile uint16_t& word : junk) word = fill;
}

TEST(PngFile, SameBytesForThePictureWhateverRanBefore) {
  const FramePtr first = Picture(1);
  const FramePtr other = Picture(2, 1920, 1080);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(other, nullptr);
  std::vector<BYTE> before, between, after;
  ASSERT_EQ(WritePng(*first, &before), S_OK);
  ASSERT_EQ(WritePng(*other, &between), S_OK);
  DirtyStack(9);
  ASSERT_EQ(WritePng(*first, &after), S_OK);
  EXPECT_NE(before, between);
  EXPECT_EQ(before, after);
}

}  // namespace
}  // namespace platform
