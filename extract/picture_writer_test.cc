// A picture file through the Imaging Component's encoder: the sample goes
// back to its owner as soon as the encoder has read it, before the
// encoding and the write, which take far longer; the file holds what the
// encoder gave.
#include "extract/picture_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host/com_object.h"
#include "media/identifiers.h"
#include "media/media_types.h"
#include "testing/temp_folder.h"

namespace {

// A picture of 2 x 1 pixels.
class TestSample final : public host::ComObject<TestSample, IMediaSample, IWICBitmapSource> {
 public:
  HRESULT GetPointer(BYTE** ppBuffer) override {
    *ppBuffer = pixels_;
    return S_OK;
  }
  HRESULT GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return VFW_E_SAMPLE_TIME_NOT_SET; }
  HRESULT IsSyncPoint() override { return S_OK; }
  LONG GetActualDataLength() override { return sizeof pixels_; }
  HRESULT GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
  HRESULT GetSize(UINT* w, UINT* h) override {
    *w = 2;
    *h = 1;
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    *format = GUID_WICPixelFormat24bppBGR;
    return S_OK;
  }
  HRESULT CopyPixels(const WICRect*, UINT, UINT size, BYTE* buffer) override {
    for (UINT i = 0; i < size && i < sizeof pixels_; ++i) buffer[i] = pixels_[i];
    return S_OK;
  }
  // The references held now.
  ULONG References() {
    AddRef();
    return Release();
  }

 private:
  // Two pixels of 24 bits take 6 bytes; the two zeros fill the row up to 8, a multiple of 4.
  BYTE pixels_[8] = {1, 2, 3, 4, 5, 6, 0, 0};
};

// What the writer did with the frame encoder's options.
struct OptionsSeen {
  bool asked = false;                // CreateNewFrame was asked for them
  std::wstring written;              // "name=value" for each one written
  IPropertyBag2* initializedWith{};  // what Initialize was given
};

class TestOptions final : public host::ComObject<TestOptions, IPropertyBag2> {
 public:
  explicit TestOptions(OptionsSeen* seen) : seen_(seen) {}
  HRESULT Write(ULONG count, PROPBAG2* names, VARIANT* values) override {
    for (ULONG i = 0; i < count; ++i) {
      seen_->written += std::wstring(names[i].pstrName) + L"=" +
                        (values[i].vt == VT_R4 ? std::to_wstring(values[i].fltVal) : L"not VT_R4") + L";";
    }
    return S_OK;
  }

 private:
  OptionsSeen* const seen_;
};

// Writes "encoded" at its Commit, and notes the sample's references then.
class TestFrame final : public host::ComObject<TestFrame, IWICBitmapFrameEncode> {
 public:
  TestFrame(TestSample* sample, ULONG* referencesAtCommit, OptionsSeen* seen)
      : sample_(sample), referencesAtCommit_(referencesAtCommit), seen_(seen) {}
  HRESULT Initialize(IPropertyBag2* options) override {
    seen_->initializedWith = options;
    return S_OK;
  }
  HRESULT SetSize(UINT, UINT) override { return S_OK; }
  HRESULT SetPixelFormat(WICPixelFormatGUID*) override { return S_OK; }
  HRESULT WriteSource(IWICBitmapSource* source, WICRect*) override {
    BYTE pixels[6];
    return source->CopyPixels(nullptr, 6, sizeof pixels, pixels);
  }
  HRESULT Commit() override {
    *referencesAtCommit_ = sample_->References();
    return S_OK;
  }

 private:
  TestSample* const sample_;
  ULONG* const referencesAtCommit_;
  OptionsSeen* const seen_;
};

class TestEncoder final : public host::ComObject<TestEncoder, IWICBitmapEncoder> {
 public:
  TestEncoder(TestSample* sample, ULONG* referencesAtCommit, OptionsSeen* seen)
      : sample_(sample), referencesAtCommit_(referencesAtCommit), seen_(seen) {}
  HRESULT Initialize(IStream* stream, WICBitmapEncoderCacheOption) override {
    stream_ = InterfaceHolder<IStream>(stream);
    return S_OK;
  }
  HRESULT CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) override {
    *frame = new TestFrame(sample_, referencesAtCommit_, seen_);
    seen_->asked = options != nullptr;
    if (options != nullptr) *options = new TestOptions(seen_);
    return S_OK;
  }
  HRESULT Commit() override {
    *referencesAtCommit_ = std::min(*referencesAtCommit_, sample_->References());
    return stream_->Write("encoded", 7, nullptr);
  }

 private:
  TestSample* const sample_;
  ULONG* const referencesAtCommit_;
  OptionsSeen* const seen_;
  InterfaceHolder<IStream> stream_;
};

class TestFactory final : public host::ComObject<TestFactory, IWICImagingFactory> {
 public:
  TestFactory(TestSample* sample, ULONG* referencesAtCommit)
      : sample_(sample), referencesAtCommit_(referencesAtCommit) {}
  HRESULT CreateEncoder(REFGUID, const GUID*, IWICBitmapEncoder** encoder) override {
    *encoder = new TestEncoder(sample_, referencesAtCommit_, &seen);
    return S_OK;
  }

  OptionsSeen seen;

 private:
  TestSample* const sample_;
  ULONG* const referencesAtCommit_;
};

TEST(PictureWriterTest, LetsTheSampleGoOnceReadAndWritesTheEncodersFile) {
  kadro_test::TempFolder folder;
  InterfaceHolder<TestSample> sample;
  sample.Attach(new TestSample);
  ULONG referencesAtCommit = 0;
  InterfaceHolder<TestFactory> factory;
  factory.Attach(new TestFactory(sample.get(), &referencesAtCommit));
  const std::string name = folder.Path("f1.png");

  EXPECT_EQ(WritePictureFile(factory.get(), GUID_ContainerFormatPng, 0, name.c_str(),
                             InterfaceHolder<IMediaSample>(sample.get())),
            S_OK);
  // Only the test's own reference was left while the picture was encoded.
  EXPECT_EQ(referencesAtCommit, 1u);
  EXPECT_EQ(sample->References(), 1u);
  std::ifstream file(name, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "encoded");
}

}  // namespace

// Without a quality the encoder is given no options, so that its own
// settings hold; with one, ImageQuality = quality / 100 goes in the options
// that CreateNewFrame gave, and those go to the frame's Initialize.
TEST(PictureWriterTest, GivesAQualityAsTheFrameEncodersImageQuality) {
  kadro_test::TempFolder folder;
  const struct {
    LONG quality;
    bool asked;
    std::wstring written;
  } cases[] = {{0, false, L""}, {57, true, L"ImageQuality=0.570000;"}, {100, true, L"ImageQuality=1.000000;"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    InterfaceHolder<TestSample> sample;
    sample.Attach(new TestSample);
    ULONG referencesAtCommit = 0;
    InterfaceHolder<TestFactory> factory;
    factory.Attach(new TestFactory(sample.get(), &referencesAtCommit));
    ASSERT_EQ(WritePictureFile(factory.get(), GUID_ContainerFormatJpeg, c.quality, folder.Path("f1.jpg").c_str(),
                               InterfaceHolder<IMediaSample>(sample.get())),
              S_OK);
    const OptionsSeen& seen = factory->seen;
    EXPECT_EQ(seen.asked, c.asked);
    EXPECT_EQ(seen.written, c.written);
    EXPECT_EQ(seen.initializedWith != nullptr, c.asked);
  }
}
