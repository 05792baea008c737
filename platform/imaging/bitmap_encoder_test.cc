// The picture encoders as any caller of the Imaging Component drives them,
// with a bitmap source of another host (no decoded frame behind it): the
// lossless formats give back its pixels exactly, the lossy ones come close,
// and the steps out of order fail as the component's do.
#include "platform/imaging/bitmap_encoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/identifiers.h"
#include "platform/decode/still_picture.h"
#include "platform/imaging/imaging_factory.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

// Both sizes are odd: the 4:2:0 chroma planes of the lossy formats have to round up to 19 by 11,
// and a 24-bit row is 111 bytes, so code that confuses row length with stride is likely to show.
constexpr UINT kWidth = 37;
constexpr UINT kHeight = 21;

// A gradient in 24bppBGR or 48bppRGB, top-down; CopyPixels gives `result`.
class TestSource final : public host::ComObject<TestSource, IWICBitmapSource> {
 public:
  static TestSource* Create(bool deep, HRESULT result = S_OK) { return new TestSource(deep, result); }

  HRESULT GetSize(UINT* w, UINT* h) override {
    *w = kWidth;
    *h = kHeight;
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    *format = deep_ ? GUID_WICPixelFormat48bppRGB : GUID_WICPixelFormat24bppBGR;
    return S_OK;
  }
  // The rectangle is ignored, because the frame encoder asks for the whole picture with a null
  // one.
  HRESULT CopyPixels(const WICRect*, UINT stride, UINT size, BYTE* buffer) override {
    // The frame encoder passes stride times the frame's height, and it has already checked that
    // this height is the source's.
    EXPECT_GE(size, stride * kHeight);
    // Only failure codes stop here, with the buffer untouched. S_FALSE counts as success, so the
    // pixels are still written and the code is returned at the end.
    if (FAILED(result_)) return result_;
    for (UINT y = 0; y < kHeight; ++y) {
      for (UINT x = 0; x < kWidth; ++x) {
        for (UINT c = 0; c < 3; ++c) {
          const unsigned value = Value(x, y, c);
          if (deep_) {
            // Low byte first, the layout of AV_PIX_FMT_RGB48LE. Channel 1 of pixel (1, 0) is 600 +
            // 8000 = 8600, or 0x2198: 0x98 goes to offset 8 and 0x21 to offset 9.
            buffer[y * stride + (x * 3 + c) * 2] = BYTE(value);
            buffer[y * stride + (x * 3 + c) * 2 + 1] = BYTE(value >> 8);
          } else {
            // The 8-bit source keeps the high byte of the same value: 8600 becomes 33.
            buffer[y * stride + x * 3 + c] = BYTE(value >> 8);
          }
        }
      }
    }
    return result_;
  }

  // Channel c of the pixel at (x, y), in 16 bits, smooth and below 57100:
  // red, green, blue for the
  // deep source, blue, green, red for the other.
  static unsigned Value(UINT x, UINT y, UINT c) { return x * 600 + y * 900 + c * 8000; }

 private:
  friend ComObject;
  TestSource(bool deep, HRESULT result) : deep_(deep), result_(result) {}
  ~TestSource() override = default;

  const bool deep_;
  const HRESULT result_;
};

// Keeps in memory what the encoder's Commit writes, for the tests to read from `bytes`.
class ByteStream final : public host::ComObject<ByteStream, IStream> {
 public:
  static ByteStream* Create() { return new ByteStream; }
  HRESULT Write(const void* pv, ULONG cb, ULONG* written) override {
    // Appended, so a file written in several parts would come out whole and in order.
    bytes.insert(bytes.end(), static_cast<const BYTE*>(pv), static_cast<const BYTE*>(pv) + cb);
    *written = cb;
    return S_OK;
  }
  std::vector<BYTE> bytes;

 private:
  friend ComObject;
  ByteStream() = default;
  ~ByteStream() override = default;
};

// Encodes `source` as the container's file, the steps in their order.
HRESULT Encode(REFGUID container, IWICBitmapSource* source, std::vector<BYTE>* file) {
  InterfaceHolder<ImagingFactory> factory;
  factory.Attach(ImagingFactory::Create());
  InterfaceHolder<ByteStream> stream;
  stream.Attach(ByteStream::Create());
  InterfaceHolder<IWICBitmapEncoder> encoder;
  InterfaceHolder<IWICBitmapFrameEncode> frame;
  // From here each step runs only if the one before succeeded, so hr keeps the first failure.
  HRESULT hr = factory->CreateEncoder(container, nullptr, encoder.put());
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.put(), nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr)) hr = frame->SetSize(kWidth, kHeight);
  WICPixelFormatGUID format;
  if (SUCCEEDED(hr)) hr = source->GetPixelFormat(&format);
  // Offers the source's own format. The call may change `format` to what the encoder will write,
  // but it isn't read again here.
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  // Kept apart from hr, because it can be a success code other than S_OK that the Commit calls
  // would overwrite.
  const HRESULT written = SUCCEEDED(hr) ? frame->WriteSource(source, nullptr) : hr;
  // Nothing is committed after a failed read, and `file` stays as the caller passed it.
  if (FAILED(written)) return written;
  hr = frame->Commit();
  // The frame's Commit hands the encoded file to the encoder, so the encoder's Commit has to come
  // second.
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  *file = stream->bytes;
  return FAILED(hr) ? hr : written;
}

// The file decoded again by libavcodec, converted to `format`.
FramePtr DecodeAs(const kadro_test::TempFolder& folder, const std::string& name, const std::vector<BYTE>& file,
                  AVPixelFormat format) {
  // DecodeStillPicture reads from a path, so the bytes go through a file in the test's folder.
  const std::string path = folder.Path(name);
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
  FramePtr decoded;
  EXPECT_EQ(DecodeStillPicture(path, &decoded), S_OK) << name;
  if (decoded == nullptr) return nullptr;
  EXPECT_EQ(decoded->width, int(kWidth));
  EXPECT_EQ(decoded->height, int(kHeight));
  PictureConverter converter;
  const AVFrame* converted = nullptr;
  EXPECT_EQ(converter.Convert(*decoded, Orientation(), kWidth, kHeight, format, &converted), S_OK);
  // The clone holds its own reference to the pixels, so the result outlives the converter, which
  // is destroyed on return.
  FramePtr copy(av_frame_clone(converted));
  return copy;
}

TEST(BitmapEncoder, LosslessFormatsGiveBackTheSourcesPixels) {
  kadro_test::TempFolder folder;
  const struct {
    const GUID& container;
    const char* name;
    bool deep;
  } cases[] = {
      {GUID_ContainerFormatPng, "p.png", false},      {GUID_ContainerFormatTiff, "t.tif", false},
      {GUID_KadroContainerFormatTga, "t.tga", false}, {GUID_KadroContainerFormatPpm, "p.ppm", false},
      {GUID_ContainerFormatPng, "deep.png", true},    {GUID_ContainerFormatTiff, "deep.tif", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InterfaceHolder<TestSource> source;
    source.Attach(TestSource::Create(c.deep));
    std::vector<BYTE> file;
    ASSERT_EQ(Encode(c.container, source.get(), &file), S_OK);
    // Decoded to the source's own layout, so channels compare by index. Neighbouring channels
    // differ by 8000, about 31 levels in 8 bits, so swapped red and blue can't pass unnoticed.
    FramePtr decoded = DecodeAs(folder, c.name, file, c.deep ? AV_PIX_FMT_RGB48LE : AV_PIX_FMT_BGR24);
    ASSERT_NE(decoded, nullptr);
    // Counted and checked once, so a broken format gives one failure instead of up to 2331.
    int wrong = 0;
    for (UINT y = 0; y < kHeight; ++y) {
      for (UINT x = 0; x < kWidth; ++x) {
        for (UINT ch = 0; ch < 3; ++ch) {
          const BYTE* row = decoded->data[0] + decoded->linesize[0] * int(y);
          const unsigned value = c.deep ? row[(x * 3 + ch) * 2] | (row[(x * 3 + ch) * 2 + 1] << 8) : row[x * 3 + ch];
          const unsigned expected = c.deep ? TestSource::Value(x, y, ch) : TestSource::Value(x, y, ch) >> 8;
          wrong += value != expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The source offers no decoded frame, so WriteSource reads its BGR pixels and converts them to
// planes. Encode passes no options, so quality stays 0 and JPEG goes through EncodeWithCodec
// rather than WriteJpeg.
TEST(BitmapEncoder, LossyFormatsComeCloseFromAnotherHostsPixels) {
  kadro_test::TempFolder folder;
  for (const auto& [container, name] :
       {std::pair{&GUID_ContainerFormatJpeg, "j.jpg"}, std::pair{&GUID_KadroContainerFormatWebp, "w.webp"}}) {
    SCOPED_TRACE(name);
    InterfaceHolder<TestSource> source;
    source.Attach(TestSource::Create(false));
    std::vector<BYTE> file;
    ASSERT_EQ(Encode(*container, source.get(), &file), S_OK);
    FramePtr decoded = DecodeAs(folder, name, file, AV_PIX_FMT_BGR24);
    ASSERT_NE(decoded, nullptr);
    long error = 0;
    for (UINT y = 0; y < kHeight; ++y) {
      // x counts bytes here, not pixels: x = 4 is pixel 1, channel 1. The check below passes while
      // the sum stays under 3 * 2331 = 6993.
      for (UINT x = 0; x < kWidth * 3; ++x)
        error += std::abs(int(decoded->data[0][decoded->linesize[0] * int(y) + x]) -
                          int(TestSource::Value(x / 3, y, x % 3) >> 8));
    }
    // A smooth gradient: off by less than 3 levels on average.
    EXPECT_LT(error / long(kWidth * kHeight * 3), 3);
  }
}

TEST(BitmapEncoder, TheSourcesResultPassesThrough) {
  // S_FALSE must survive a complete encode, while the error must come back unchanged from
  // WriteSource before any Commit.
  for (const HRESULT result : {S_FALSE, HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT)}) {
    InterfaceHolder<TestSource> source;
    source.Attach(TestSource::Create(false, result));
    std::vector<BYTE> file;
    EXPECT_EQ(Encode(GUID_ContainerFormatPng, source.get(), &file), result);
  }
}

TEST(BitmapEncoder, StepsOutOfOrderFail) {
  InterfaceHolder<ImagingFactory> factory;
  factory.Attach(ImagingFactory::Create());
  InterfaceHolder<IWICBitmapEncoder> encoder;
  // BMP is the job's own, written without an encoder.
  EXPECT_EQ(factory->CreateEncoder(GUID_ContainerFormatBmp, nullptr, encoder.put()), WINCODEC_ERR_COMPONENTNOTFOUND);
  ASSERT_EQ(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put()), S_OK);
  InterfaceHolder<IWICBitmapFrameEncode> frame;
  // Refused before the encoder notes that it has a frame, so the same call succeeds once there is
  // a stream.
  EXPECT_EQ(encoder->CreateNewFrame(frame.put(), nullptr), WINCODEC_ERR_NOTINITIALIZED);
  InterfaceHolder<ByteStream> stream;
  stream.Attach(ByteStream::Create());
  ASSERT_EQ(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), S_OK);
  ASSERT_EQ(encoder->CreateNewFrame(frame.put(), nullptr), S_OK);
  InterfaceHolder<IWICBitmapFrameEncode> second;
  EXPECT_EQ(encoder->CreateNewFrame(second.put(), nullptr), WINCODEC_ERR_WRONGSTATE);
  InterfaceHolder<TestSource> source;
  source.Attach(TestSource::Create(false));
  EXPECT_EQ(frame->SetSize(kWidth, kHeight), WINCODEC_ERR_NOTINITIALIZED);
  ASSERT_EQ(frame->Initialize(nullptr), S_OK);
  // No size is set yet, so the width is still 0.
  EXPECT_EQ(frame->WriteSource(source.get(), nullptr), WINCODEC_ERR_WRONGSTATE);
  EXPECT_EQ(frame->Commit(), WINCODEC_ERR_WRONGSTATE);
  // A source of another size than the frame's.
  ASSERT_EQ(frame->SetSize(kWidth + 1, kHeight), S_OK);
  // The mismatch is found before any pixels are read, so the frame holds no picture and can be
  // given the right size and written below.
  EXPECT_EQ(frame->WriteSource(source.get(), nullptr), E_INVALIDARG);
  // No frame has handed over a file yet. The refusal leaves the encoder uncommitted, so the later
  // Commit still works.
  EXPECT_EQ(encoder->Commit(), WINCODEC_ERR_WRONGSTATE);
  ASSERT_EQ(frame->SetSize(kWidth, kHeight), S_OK);
  // SetPixelFormat was never called on this frame, so WriteSource takes the format from the
  // source.
  ASSERT_EQ(frame->WriteSource(source.get(), nullptr), S_OK);
  ASSERT_EQ(frame->Commit(), S_OK);
  ASSERT_EQ(encoder->Commit(), S_OK);
  EXPECT_EQ(encoder->Commit(), WINCODEC_ERR_WRONGSTATE);
  // A PNG's signature alone takes 8 bytes, so a real file must be longer.
  EXPECT_GT(stream->bytes.size(), 8u);
}

}  // namespace
}  // namespace platform
