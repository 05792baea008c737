/*
 * Checks ParseBitmapHeader on headers built in memory and BitmapFile on files in a temporary
 * folder. Headers builds a BMP of zero pixels, and Parse hands it over as Open does, its first
 * bytes with the full size beside them. The tables pair each BMP with the values or the exact
 * words expected, so rewording a message in the parser breaks them.
 */
#include "platform/dib/bitmap_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/bitmap_bytes.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

using fake::Put16;
using fake::Put32;

// The headers of a BMP and zero pixel bytes, `extra` more or fewer than its
// rows need (at most 4096 of them: the checks read no further).
std::vector<uint8_t> Headers(int32_t width, int32_t height, uint16_t bits, uint32_t compression = BI_RGB,
                             int64_t extra = 0) {
  const uint64_t stride = fake::StoredStride(width, bits);
  // Widened before the sign is turned, since INT32_MIN has no positive 32-bit counterpart.
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -int64_t{height} : height);
  // 4 x 4 pixels of 24 bits give 12 * 4 = 48 bytes, a file of 102 with the 54 of headers; an
  // `extra` of -1 makes it 101, one short of its rows.
  const int64_t pixels = static_cast<int64_t>(std::min<uint64_t>(stride * rows, 4096)) + extra;
  // At least one byte, so a sum of zero or less never becomes an empty or a huge vector.
  return fake::BitmapBytes(width, height, bits, std::vector<uint8_t>(static_cast<size_t>(std::max<int64_t>(pixels, 1))),
                           {}, compression);
}

HRESULT Parse(const std::vector<uint8_t>& b, BitmapHeader* header, std::string* problem = nullptr) {
  std::string said;
  return ParseBitmapHeader(b.data(), std::min(b.size(), kBitmapHeaderBytes), b.size(), header,
                           problem == nullptr ? &said : problem);
}

TEST(BitmapHeaderTest, ReadsSizeDepthAndRowOrder) {
  // Two cases sit at the limits: 32768 is the widest side, and 32768 x 10922 at 24 bits is
  // 1,073,676,288 bytes, just below 1 GiB. The latter passes with only 4096 pixel bytes because
  // run-length data isn't measured against the rows.
  struct Case {
    std::vector<uint8_t> bytes;
    LONG width, height;
    bool topDown;
    WORD bits;
    DibFormat dib;
  } cases[] = {
      {Headers(3, 2, 24), 3, 2, false, 24, {3, 2, 24}},
      {Headers(3, -2, 24), 3, 2, true, 24, {3, 2, 24}},
      {Headers(5, 4, 32), 5, 4, false, 32, {5, 4, 32}},
      {Headers(7, 3, 1), 7, 3, false, 1, {7, 3, 24}},
      {Headers(7, 3, 4, BI_RLE4), 7, 3, false, 4, {7, 3, 24}},
      {Headers(7, 3, 8, BI_RLE8), 7, 3, false, 8, {7, 3, 24}},
      {Headers(6, 2, 16), 6, 2, false, 16, {6, 2, 24}},
      {Headers(32768, 1, 1), 32768, 1, false, 1, {32768, 1, 24}},
      {Headers(32768, 10922, 8, BI_RLE8), 32768, 10922, false, 8, {32768, 10922, 24}},
  };
  for (const Case& c : cases) {
    BitmapHeader header;
    ASSERT_EQ(Parse(c.bytes, &header), S_OK) << c.width << "x" << c.height;
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.topDown, c.topDown);
    EXPECT_EQ(header.bitCount, c.bits);
    EXPECT_EQ(header.Dib(), c.dib);
    // The pixels follow the 14 + 40 bytes of headers at once, as Headers passes no palette even
    // for 1, 4 and 8 bits.
    EXPECT_EQ(header.pixelOffset, 54u);
  }
}

TEST(BitmapHeaderTest, ReadsTheCoreHeader) {
  // 14 + 12 bytes of headers, then two rows of 9 one-byte pixels, each padded to 12.
  std::vector<uint8_t> b(26 + 2 * 12, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, 26);
  Put32(b, 14, 12);
  // Width and height take 16 bits each in this header kind, which puts the depth at byte 24
  // instead of 28.
  Put16(b, 18, 9);
  Put16(b, 20, 2);
  Put16(b, 22, 1);
  Put16(b, 24, 8);
  BitmapHeader header;
  ASSERT_EQ(Parse(b, &header), S_OK);
  EXPECT_EQ(header.Dib(), (DibFormat{9, 2, 24}));
}

TEST(BitmapHeaderTest, RefusesDamagedAndAbsurdHeaders) {
  // Takes its bytes by value, so each case damages its own copy of `good`.
  const auto with = [](std::vector<uint8_t> b, size_t at, uint32_t value) {
    Put32(b, at, value);
    return b;
  };
  const std::vector<uint8_t> good = Headers(4, 4, 24);
  // The first check that fails gives the words, so each case has to pass those before it. One row
  // more than the largest picture accepted above, 10923, makes 1,073,774,592 bytes and goes over 1
  // GiB.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string problem;
  } cases[] = {
      {"no BM", with(good, 0, 0x4D42 << 8), "not a BMP file"},
      {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 40),
       "the file ends inside its BMP header"},
      {"unknown header size", with(good, 14, 41), "a BMP header of no known kind (41 bytes)"},
      {"zero width", Headers(0, 4, 24), "a picture of 0 x 4 pixels, which no picture can be"},
      {"negative width", Headers(-4, 4, 24), "a picture of -4 x 4 pixels, which no picture can be"},
      {"zero height", Headers(4, 0, 24), "a picture of 4 x 0 pixels, which no picture can be"},
      {"too wide", Headers(32769, 1, 24), "a picture of 32769 x 1 pixels, larger than can be read"},
      {"too tall", Headers(1, 32769, 24), "a picture of 1 x 32769 pixels, larger than can be read"},
      {"too tall top-down", Headers(1, -32769, 24), "a picture of 1 x -32769 pixels, larger than can be read"},
      {"most negative height", Headers(1, INT32_MIN, 24),
       "a picture of 1 x -2147483648 pixels, larger than can be read"},
      {"image above 1 GiB", Headers(32768, 10923, 8, BI_RLE8),
       "a picture of 32768 x 10923 pixels, larger than can be read"},
      {"odd depth", Headers(4, 4, 7), "a BMP of 7 bits per pixel in compression 0, which can't be read"},
      {"no depth", Headers(4, 4, 0), "a BMP of 0 bits per pixel in compression 0, which can't be read"},
      {"JPEG inside", Headers(4, 4, 24, 4), "a BMP of 24 bits per pixel in compression 4, which can't be read"},
      {"run lengths of 24 bits", Headers(4, 4, 24, BI_RLE8),
       "a BMP of 24 bits per pixel in compression 1, which can't be read"},
      {"masks on 24 bits", Headers(4, 4, 24, BI_BITFIELDS),
       "a BMP of 24 bits per pixel in compression 3, which can't be read"},
      {"pixels inside the headers", with(good, 10, 40), "the pixels would start at byte 40 of 102"},
      {"pixels past the end", with(good, 10, static_cast<uint32_t>(good.size())),
       "the pixels would start at byte 102 of 102"},
      {"rows cut short", Headers(4, 4, 24, BI_RGB, -1), "the file ends before its picture does (101 of 102 bytes)"},
  };
  for (const Case& c : cases) {
    BitmapHeader header;
    std::string problem;
    EXPECT_EQ(Parse(c.bytes, &header, &problem), VFW_E_INVALID_FILE_FORMAT) << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
  }
}

TEST(BitmapFileTest, OpensFilesAndReportsHostErrors) {
  const kadro_test::TempFolder folder;
  const std::string dir = folder.path();
  std::vector<uint8_t> bmp = Headers(2, 2, 24);
  // Values of 54 to 69 in the 16 pixel bytes show up a read from the wrong offset, which zeros
  // would hide.
  for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<uint8_t>(i);
  folder.MakeFile("a.bmp", fake::FileContent(bmp));
  folder.MakeFile("text.bmp", "hello, not a picture\n");

  // One object is used throughout, so that the last Open also shows the earlier problem being
  // cleared.
  BitmapFile file;
  EXPECT_EQ(file.Open(dir + "/missing.bmp"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(file.Problem(), "No such file or directory");
  EXPECT_EQ(file.Open(dir), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(file.Problem(), "Is a directory");
  EXPECT_EQ(file.Open(dir + "/text.bmp"), VFW_E_INVALID_FILE_FORMAT);
  EXPECT_EQ(file.Problem(), "not a BMP file");
  ASSERT_EQ(file.Open(dir + "/a.bmp"), S_OK);
  EXPECT_EQ(file.Problem(), "");
  std::vector<uint8_t> pixels(16);
  ASSERT_EQ(file.ReadPixels(pixels.data(), pixels.size()), S_OK);
  EXPECT_EQ(pixels, std::vector<uint8_t>(bmp.begin() + 54, bmp.end()));
  // 54 + 8 * 2 = 70, the size of the file, so both limits in WholeSize agree.
  EXPECT_EQ(file.WholeSize(), bmp.size());
}

}  // namespace
}  // namespace platform
