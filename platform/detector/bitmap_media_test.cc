/*
 * Checks, through the media detector as a client would call it, which media type a BMP file gets,
 * and that looking for a BMP leaves a FIFO alone. Picture builds the bytes of a file in memory,
 * and Detect writes them to the test's folder, opens them with a new detector and returns the
 * first error or the type of stream 0. The FIFO test instead calls Recognizes directly and watches
 * the path with inotify.
 */
#include "platform/detector/bitmap_media.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/media_type.h"
#include "host/com_library.h"
#include "host/interface_holder.h"
#include "media/dshow.h"
#include "platform/detector/media_detector.h"
#include "testing/bitmap_bytes.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

class BitmapMediaTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    // Detect makes its detector with CoCreateInstance, which needs the class registered first.
    host::RegisterClass(CLSID_MediaDet, host::FactoryOf<MediaDetector>());
  }
  void TearDown() override { CoUninitialize(); }

  // What the media detector makes of `bytes` written to a file.
  HRESULT Detect(const std::vector<uint8_t>& bytes, AM_MEDIA_TYPE* mt) {
    const std::string path = folder_.Path("image.bmp");
    folder_.MakeFile("image.bmp", fake::FileContent(bytes));
    InterfaceHolder<IMediaDet> det;
    EXPECT_EQ(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, det.put_void()), S_OK);
    // Widens byte by byte, so the folder's path has to be plain ASCII.
    const std::wstring name(path.begin(), path.end());
    HRESULT hr = det->put_Filename(const_cast<WCHAR*>(name.c_str()));
    // A refused file returns here with mt untouched, before the stream count is checked.
    if (FAILED(hr)) return hr;
    LONG streams = 0;
    EXPECT_EQ(det->get_OutputStreams(&streams), S_OK);
    EXPECT_EQ(streams, 1);
    return det->get_StreamMediaType(mt);
  }

  kadro_test::TempFolder folder_;
};

// The pixels are all zero, which is enough because these tests read types and grab no picture. A
// negative height is passed on as it is for a top-down file, while the pixel buffer takes its
// absolute value: -5 still gives five rows.
std::vector<uint8_t> Picture(int32_t width, int32_t height, uint16_t bits, uint32_t compression = BI_RGB,
                             std::vector<uint32_t> palette = {}) {
  const size_t stride = fake::StoredStride(width, bits);
  return fake::BitmapBytes(width, height, bits, std::vector<uint8_t>(stride * static_cast<size_t>(std::abs(height))),
                           palette, compression);
}

TEST_F(BitmapMediaTest, EveryDepthBecomesAnUncompressedBottomUpDib) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    GUID subtype;
    LONG width, height;
    WORD bits;
  } cases[] = {
      {"1 bit", Picture(9, 5, 1, BI_RGB, {0, 0xFFFFFF}), MEDIASUBTYPE_RGB24, 9, 5, 24},
      {"4 bits", Picture(9, 5, 4, BI_RGB, std::vector<uint32_t>(16)), MEDIASUBTYPE_RGB24, 9, 5, 24},
      {"8 bits", Picture(9, 5, 8, BI_RGB, std::vector<uint32_t>(256)), MEDIASUBTYPE_RGB24, 9, 5, 24},
      {"8-bit run lengths", Picture(9, 5, 8, BI_RLE8, std::vector<uint32_t>(256)), MEDIASUBTYPE_RGB24, 9, 5, 24},
      {"16 bits", Picture(9, 5, 16), MEDIASUBTYPE_RGB24, 9, 5, 24},
      {"24 bits", Picture(9, 5, 24), MEDIASUBTYPE_RGB24, 9, 5, 24},
      {"24 bits top-down", Picture(9, -5, 24), MEDIASUBTYPE_RGB24, 9, 5, 24},
      {"32 bits", Picture(9, 5, 32), MEDIASUBTYPE_RGB32, 9, 5, 32},
  };
  for (const Case& c : cases) {
    MediaTypeHolder held;
    AM_MEDIA_TYPE& mt = *held;
    ASSERT_EQ(Detect(c.file, &mt), S_OK) << c.what;
    EXPECT_TRUE(mt.majortype == MEDIATYPE_Video) << c.what;
    EXPECT_TRUE(mt.subtype == c.subtype) << c.what;
    EXPECT_TRUE(mt.formattype == FORMAT_VideoInfo) << c.what;
    // An assertion, since the cast below reads pbFormat as a whole VIDEOINFOHEADER.
    ASSERT_EQ(mt.cbFormat, sizeof(VIDEOINFOHEADER));
    const BITMAPINFOHEADER& header = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    EXPECT_EQ(header.biWidth, c.width) << c.what;
    EXPECT_EQ(header.biHeight, c.height) << c.what;
    EXPECT_EQ(header.biBitCount, c.bits) << c.what;
    EXPECT_EQ(header.biCompression, BI_RGB) << c.what;
    // Rows are padded to a multiple of four bytes: 9 pixels of 24 bits take 27 bytes, stored as
    // 28, so five rows make 140; at 32 bits a row is 36 already and the picture 180.
    EXPECT_EQ(header.biSizeImage, (static_cast<DWORD>(c.width) * c.bits / 8 + 3) / 4 * 4 * c.height) << c.what;
  }
}

TEST_F(BitmapMediaTest, ADamagedHeaderIsRefusedAsInvalid) {
  std::vector<uint8_t> damaged = Picture(9, 5, 24);
  // Offset 14, just after the file header, holds the size of the info header, and 99 is the size
  // of no known one.
  fake::Put32(damaged, 14, 99);
  AM_MEDIA_TYPE mt{};
  EXPECT_EQ(Detect(damaged, &mt), VFW_E_INVALID_FILE_FORMAT);
  EXPECT_EQ(Detect(Picture(40000, 1, 1), &mt), VFW_E_INVALID_FILE_FORMAT);
  // Still null from the initialisation above, as neither refusal got as far as filling in a type.
  EXPECT_EQ(mt.pbFormat, nullptr);
}

#ifndef _WIN32
// (FIFOs in folders are Linux's.)
TEST_F(BitmapMediaTest, AFifoIsNotOpenedToLookForABitmap) {
  // A FIFO opened and closed again leaves its writer with no reader, and
  // the writer may end before the stream opens it.
  const std::string path = folder_.Path("pipe.bmp");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Both ends held here: an open for reading would not wait.
  const int ends = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(ends, 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Added after the test's own open, which would otherwise be reported as an event.
  ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
  EXPECT_FALSE(BitmapMedia::Recognizes(path));
  // Room for one event with the longest file name: a read into too small a buffer fails as well,
  // and would pass for no event.
  alignas(inotify_event) char events[sizeof(inotify_event) + 256];
  // The watch doesn't block, so with no event queued the read fails at once instead of waiting.
  EXPECT_LT(read(watch, events, sizeof events), 0) << "the FIFO was opened";
  close(watch);
  close(ends);
}
#endif

}  // namespace
}  // namespace platform
