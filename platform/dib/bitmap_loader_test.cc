/*
 * Runs BitmapLoader on real files and compares the frames byte for byte where the source is
 * lossless. Small BMPs are built in memory with pixel values that count upwards, so a swapped row,
 * pixel or channel shows in the result. The other formats are made with ffmpeg options and loaded
 * through the same public method. Refusals are checked by their exact error codes.
 */
#include "platform/dib/bitmap_loader.h"

#include <gtest/gtest.h>

#include "testing/bitmap_bytes.h"
#include "testing/media_files.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

// One loader serves every load of a test, so later cases also check that nothing left by an
// earlier file or format leaks into the next frame.
class BitmapLoaderTest : public testing::Test {
 protected:
  // The frame that `bytes`, written to a file, loads as in `format`.
  std::vector<uint8_t> Load(const std::vector<uint8_t>& bytes, const DibFormat& format, HRESULT expected = S_OK) {
    // The name is the same on every call: the loader meets new contents under an unchanged path.
    const std::string path = folder_.Path("image.bmp");
    folder_.MakeFile("image.bmp", fake::FileContent(bytes));
    // Filled with 0xEE so that a byte the loader fails to write, padding included, differs from
    // the expected frame.
    std::vector<uint8_t> frame(format.ImageSize(), 0xEE);
    EXPECT_EQ(loader_.Load(path, format, Fitting::kStretch, frame.data()), expected);
    return frame;
  }

  kadro_test::TempFolder folder_;
  BitmapLoader loader_;
};

// 3x2 pictures, bottom row first, rows padded to 4 bytes.
const std::vector<uint8_t> kBottomUp24 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xA1, 0xA2, 0xA3,
                                          10, 11, 12, 13, 14, 15, 16, 17, 18, 0xB1, 0xB2, 0xB3};

TEST_F(BitmapLoaderTest, CopiesAPictureOfTheFormatAsItIs) {
  // The row padding is copied too: nothing is decoded.
  EXPECT_EQ(Load(fake::BitmapBytes(3, 2, 24, kBottomUp24), {3, 2, 24}), kBottomUp24);
  // Two 4-byte pixels fill the row with no padding. The fourth bytes, 4 and 8, must come through
  // unchanged, where a conversion from 24 bits gives 255.
  const std::vector<uint8_t> bgrx = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(Load(fake::BitmapBytes(2, 1, 32, bgrx), {2, 1, 32}), bgrx);
}

TEST_F(BitmapLoaderTest, ConvertsOtherDepthsAndRowOrders) {
  // The same pixels as kBottomUp24, but with zeroed padding: a 3-pixel row is 9 bytes, padded to
  // 12, and a converted frame has zeros where a copied one keeps the file's bytes.
  const std::vector<uint8_t> frame24 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,
                                        10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
  // The picture's top row comes first here, which the height of -2 in the file's header announces;
  // the loader has to swap the rows.
  const std::vector<uint8_t> topDown = {10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0,
                                        1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0};
  // Each entry holds blue in its lowest byte: 0x030201 gives the bytes 1, 2, 3, the first pixel of
  // frame24.
  const std::vector<uint32_t> palette = {0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x121110};
  // One byte a pixel, so a row of 3 indices takes one padding byte. At 4 bits the same row is
  // 0x01, 0x20: the indices 0, 1, 2 and an unused half byte.
  const std::vector<uint8_t> indices = {0, 1, 2, 0, 3, 4, 5, 0};
  // The fourth byte, 99, must vanish without changing the colours beside it.
  const std::vector<uint8_t> bgra = {1,  2,  3,  99, 4,  5,  6,  99, 7,  8,  9,  99,
                                     10, 11, 12, 99, 13, 14, 15, 99, 16, 17, 18, 99};
  // The format changes from 24 to 32 bits and then to another size along the list, which makes the
  // loader replace its converter. In the scaled case a row of 2 pixels is 6 bytes, so two zeros
  // pad it to 8.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    DibFormat format;
    std::vector<uint8_t> frame;
  } cases[] = {
      {"top-down", fake::BitmapBytes(3, -2, 24, topDown), {3, 2, 24}, frame24},
      {"palettised", fake::BitmapBytes(3, 2, 8, indices, palette), {3, 2, 24}, frame24},
      {"4 bits a pixel",
       fake::BitmapBytes(3, 2, 4, {0x01, 0x20, 0, 0, 0x34, 0x50, 0, 0}, palette),
       {3, 2, 24},
       frame24},
      // Each row in absolute mode (3 indices, padded), an end of line, then the end.
      {"run lengths",
       fake::BitmapBytes(3, 2, 8, {0, 3, 0, 1, 2, 0, 0, 0, 0, 3, 3, 4, 5, 0, 0, 0, 0, 1}, palette, BI_RLE8),
       {3, 2, 24},
       frame24},
      {"32 bits to 24", fake::BitmapBytes(3, 2, 32, bgra), {3, 2, 24}, frame24},
      {"24 bits to 32", fake::BitmapBytes(3, 2, 24, kBottomUp24), {3, 2, 32}, {1,  2,  3,  255, 4,  5,  6,  255,
                                                                               7,  8,  9,  255, 10, 11, 12, 255,
                                                                               13, 14, 15, 255, 16, 17, 18, 255}},
      {"scaled",
       fake::BitmapBytes(1, 1, 24, {50, 60, 70, 0}),
       {2, 2, 24},
       {50, 60, 70, 50, 60, 70, 0, 0, 50, 60, 70, 50, 60, 70, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.file, c.format), c.frame) << c.what;
}

TEST_F(BitmapLoaderTest, RefusesWhatItCannotRead) {
  std::vector<uint8_t> cut = fake::BitmapBytes(3, 2, 24, kBottomUp24);
  // One byte short at the end. The file is asked for in its own format and then at twice the size,
  // since those two requests differ in whether the stored pixels could be copied as they are.
  cut.pop_back();
  Load(cut, {3, 2, 24}, VFW_E_INVALID_FILE_FORMAT);
  Load(cut, {6, 4, 24}, VFW_E_INVALID_FILE_FORMAT);
  // Colour masks that the decoder knows no layout for.
  Load(fake::BitmapBytes(2, 1, 16, {1, 2, 3, 4}, {0x1, 0x2, 0x4}, BI_BITFIELDS), {2, 1, 24}, VFW_E_INVALID_FILE_FORMAT);
  std::vector<uint8_t> frame(DibFormat{3, 2, 24}.ImageSize());
  // A missing file keeps the system's own error code, distinct from that of a file that can't be
  // read as a picture.
  EXPECT_EQ(loader_.Load(folder_.Path("missing.bmp"), {3, 2, 24}, Fitting::kStretch, frame.data()),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The loader is still fine after a refusal.
  EXPECT_EQ(Load(fake::BitmapBytes(3, 2, 24, kBottomUp24), {3, 2, 24}), kBottomUp24);
}

// Pictures of the other formats that libavcodec decodes: lossless ones in
// their exact colour, whatever their depth.
TEST_F(BitmapLoaderTest, ReadsPicturesOfOtherFormats) {
  const struct {
    const char* name;
    const char* options;
  } cases[] = {
      {"solid.png", ""},
      {"solid16.png", "-pix_fmt rgb48be"},
      {"alpha.png", "-pix_fmt rgba"},
      {"solid.tif", ""},
      {"solid.tga", ""},
      {"lossless.webp", "-c:v libwebp -lossless 1"},
      {"named.bmp.png", ""},  // a name's extension says nothing: the bytes do
  };
  // The colour 0x102030 is red 0x10, green 0x20, blue 0x30, so in BGR order each pixel reads 0x30,
  // 0x20, 0x10.
  const std::vector<uint8_t> solid = {0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0, 0, 0,
                                      0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0, 0, 0};
  for (const auto& c : cases) {
    const std::string path = fake::MakeMedia(
        c.name, std::string("-f lavfi -i color=c=0x102030:s=3x2,format=rgb24 -frames:v 1 ") + c.options);
    ASSERT_FALSE(path.empty()) << c.name;
    std::vector<uint8_t> frame(solid.size(), 0xEE);
    EXPECT_EQ(S_OK, loader_.Load(path, {3, 2, 24}, Fitting::kStretch, frame.data())) << c.name;
    EXPECT_EQ(solid, frame) << c.name;
  }
}

// A photo is shown as its orientation tag says: red left, blue right,
// turned a quarter clockwise, is red on top.
TEST_F(BitmapLoaderTest, TurnsPhotosAsTheirOrientationSays) {
  const std::string stored = fake::MakeMedia(
      "stored.jpg", "-filter_complex \"color=c=red:s=8x8[l];color=c=blue:s=8x8[r];[l][r]hstack\" -frames:v 1");
  ASSERT_FALSE(stored.empty());
  const std::string turned = fake::MakeFile("turned.jpg", fake::WithOrientation(kadro_test::ReadFileBytes(stored), 6));
  // The stored picture is 16x8; turned, it is 8x16, so the frame has its exact upright size and no
  // scaling blurs the halves.
  std::vector<uint8_t> frame(DibFormat{8, 16, 24}.ImageSize());
  ASSERT_EQ(S_OK, loader_.Load(turned, {8, 16, 24}, Fitting::kStretch, frame.data()));
  // A row is 24 bytes and the last one in memory is the picture's top. Going back 12 bytes from
  // the end lands on its fifth pixel, clear of the edges. JPEG is lossy, so the channels are
  // compared with wide limits.
  const uint8_t* top = &frame[frame.size() - 3 * 4];  // a pixel of the last row in memory
  const uint8_t* bottom = &frame[3 * 4];
  EXPECT_GT(top[2], 200);
  EXPECT_LT(top[0], 60);
  EXPECT_GT(bottom[0], 200);
  EXPECT_LT(bottom[2], 60);
}

// Covers a real video with a picture's extension inside its name, plain text named as a PNG, and
// an empty file.
TEST_F(BitmapLoaderTest, RefusesFilesThatAreNoPicture) {
  const std::string video =
      fake::MakeMedia("clip.jpg.mp4", "-f lavfi -i testsrc2=size=32x24:rate=25:duration=0.2 -c:v libx264");
  ASSERT_FALSE(video.empty());
  std::vector<uint8_t> frame(DibFormat{32, 24, 24}.ImageSize());
  for (const std::string& path :
       {video, fake::MakeFile("notes.png", "Not a picture.\n"), fake::MakeFile("empty.jpg", "")}) {
    EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, loader_.Load(path, {32, 24, 24}, Fitting::kStretch, frame.data())) << path;
  }
}

}  // namespace
}  // namespace platform
