#include "extract/bmp_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/posix/reading_lease.h"
#include "testing/temp_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes FileBytes(const std::string& path) {
  const std::string content = kadro_test::ReadFileBytes(path);
  return Bytes(content.begin(), content.end());
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A 3 x -2 picture at 8 bits (odd width, top-down rows, no colour table):
// every header field at its offset, little-endian.
TEST(BmpWriter, WritesHeadersAndPixelsByteForByte) {
  kadro_test::TempFolder folder;
  const Bytes pixels = {0x00, 0xFF, 0x10, 0x80, 0x7F, 0x01, 0x02, 0x03};
  ASSERT_EQ(WriteBitmapFile(folder.Path("f.bmp").c_str(), 3, -2, 8, pixels.data(), 8), S_OK);
  const Bytes headers = {
      'B',  'M',               // bfType
      62,   0,    0,    0,     // bfSize: 8 + 54
      0,    0,    0,    0,     // bfReserved1, bfReserved2
      54,   0,    0,    0,     // bfOffBits
      40,   0,    0,    0,     // biSize
      3,    0,    0,    0,     // biWidth
      0xFE, 0xFF, 0xFF, 0xFF,  // biHeight: -2
      1,    0,                 // biPlanes
      8,    0,                 // biBitCount
      0,    0,    0,    0,     // biCompression
      0,    0,    0,    0,     // biSizeImage
      0,    0,    0,    0,     // biXPelsPerMeter
      0,    0,    0,    0,     // biYPelsPerMeter
      0,    0,    0,    0,     // biClrUsed
      0,    0,    0,    0,     // biClrImportant
  };
  EXPECT_EQ(FileBytes(folder.Path("f.bmp")), Concat(headers, pixels));
}

TEST(BmpWriter, FieldsAboveOneByteAndTheLowBitsOfTheBitCount) {
  kadro_test::TempFolder folder;
  const Bytes pixels(0x10203, 0x5A);
  ASSERT_EQ(WriteBitmapFile(folder.Path("f.bmp").c_str(), 0x1234, 0x0304, 0x10018, pixels.data(), 0x10203), S_OK);
  const Bytes file = FileBytes(folder.Path("f.bmp"));
  ASSERT_EQ(file.size(), 0x10203u + 54);
  EXPECT_EQ(Bytes(file.begin() + 2, file.begin() + 6), (Bytes{0x39, 0x02, 0x01, 0x00}));
  EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 26), (Bytes{0x34, 0x12, 0, 0, 0x04, 0x03, 0, 0}));
  EXPECT_EQ(Bytes(file.begin() + 28, file.begin() + 30), (Bytes{24, 0}));
  EXPECT_EQ(Bytes(file.begin() + 54, file.end()), pixels);
}

TEST(BmpWriter, ReplacesAnExistingFile) {
  kadro_test::TempFolder folder;
  folder.MakeFile("f.bmp", std::string(500, '\xEE'));
  const Bytes pixels = {9, 8, 7};
  ASSERT_EQ(WriteBitmapFile(folder.Path("f.bmp").c_str(), 1, 1, 24, pixels.data(), 3), S_OK);
  const Bytes file = FileBytes(folder.Path("f.bmp"));
  ASSERT_EQ(file.size(), 57u);
  EXPECT_EQ(Bytes(file.begin() + 54, file.end()), pixels);
}

TEST(BmpWriter, AnEmptyFrameIsHeadersOnly) {
  kadro_test::TempFolder folder;
  ASSERT_EQ(WriteBitmapFile(folder.Path("f.bmp").c_str(), 1, 1, 24, nullptr, 0), S_OK);
  EXPECT_EQ(FileBytes(folder.Path("f.bmp")).size(), 54u);
}

// A link in the place of the temporary name is not written through.
// The start time of this process, as its temporary names hold it.
#ifndef _WIN32
// Linux's: symbolic links, which Windows gives only to administrators.
std::string OwnStartTime() {
  const std::string stat = kadro_test::ReadFileBytes("/proc/self/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int n = 3; n <= 22; ++n) fields >> field;
  return field;
}

// Links put where the next temporary names of this process would be (they
// are easy to guess) are passed over, never written through.
TEST(BmpWriter, NeverWritesThroughWhatHasATemporaryName) {
  kadro_test::TempFolder folder;
  folder.MakeFile("target", "kept");
  std::vector<std::string> names = {"f.bmp", "target"};
  for (int n = 0; n < 200; ++n) {
    const std::string name =
        ".kadro-" + std::to_string(getpid()) + "-" + OwnStartTime() + "-" + std::to_string(n) + ".tmp";
    ASSERT_EQ(symlink(folder.Path("target").c_str(), folder.Path(name).c_str()), 0);
    names.push_back(name);
  }
  const BYTE pixels[3] = {9, 8, 7};
  ASSERT_EQ(WriteBitmapFile(folder.Path("f.bmp").c_str(), 1, 1, 24, pixels, 3), S_OK);
  EXPECT_EQ(kadro_test::ReadFileBytes(folder.Path("target")), "kept");
  EXPECT_EQ(FileBytes(folder.Path("f.bmp")).size(), 57u);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(folder.Names(), names);
}
#endif

struct RefusedCase {
  const char* what;
  std::string name;
  const BYTE* pixels;
  LONG length;
  HRESULT hr;
};

// A file that can't be made or written whole leaves nothing behind, not
// even its temporary file, and what had the name keeps it.
TEST(BmpWriter, LeavesNoFileBehindWhenItFails) {
  kadro_test::TempFolder folder;
  folder.MakeFolder("taken.bmp");
  folder.MakeFile("clip.bmp", "the video being read");
#ifdef _WIN32
  // Windows has no pipes in folders: its device is the null device.
  const std::string device = "NUL";
  folder.MakeFile("pipe.bmp", "");
#else
  ASSERT_EQ(mkfifo(folder.Path("pipe.bmp").c_str(), 0666), 0);
  const std::string device = folder.Path("pipe.bmp");
#endif
  host::ReadingLease reading(folder.Path("clip.bmp"));
  const BYTE pixels[4] = {1, 2, 3, 4};
  const RefusedCase cases[] = {
      {"missing folder", folder.Path("missing/f.bmp"), pixels, 4, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {"name of a folder", folder.Path("taken.bmp"), pixels, 4, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"name of a pipe", device, pixels, 4, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"name of the file being read", folder.Path("clip.bmp"), pixels, 4, HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)},
      {"write fails", folder.Path("f.bmp"), nullptr, 4, HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER)},
      {"negative length", folder.Path("f.bmp"), pixels, -1, HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER)},
  };
  for (const RefusedCase& c : cases) {
    EXPECT_EQ(WriteBitmapFile(c.name.c_str(), 2, 2, 8, c.pixels, c.length), c.hr) << c.what;
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"clip.bmp", "pipe.bmp", "taken.bmp"})) << c.what;
    EXPECT_EQ(kadro_test::ReadFileBytes(folder.Path("clip.bmp")), "the video being read") << c.what;
  }
}

}  // namespace
