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
  BYTE pixels_[8] = {1, 2, 3, 4, 5, 6, 0, 0};
};

// Writes "encoded" at its Commit, and notes the sample's references then.
class TestFrame final : public host::ComObject<TestFrame, IWICBitmapFrameEncode> {
 public:
  TestFrame(TestSample* sample, ULONG* referencesAtCommit) : sample_(sample), referencesAtCommit_(referencesAtCommit) {}
  HRESULT Initialize(IPropertyBag2*) override { return S_OK; }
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
};

class TestEncoder final : public host::ComObject<TestEncoder, IWICBitmapEncoder> {
 public:
  TestEncoder(TestSample* sample, ULONG* referencesAtCommit)
      : sample_(sample), referencesAtCommit_(referencesAtCommit) {}
  HRESULT Initialize(IStream* stream, WICBitmapEncoderCacheOption) override {
    stream_ = InterfaceHolder<IStream>(stream);
    return S_OK;
  }
  HRESULT CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2**) override {
    *frame = new TestFrame(sample_, referencesAtCommit_);
    return S_OK;
  }
  HRESULT Commit() override {
    *referencesAtCommit_ = std::min(*referencesAtCommit_, sample_->References());
    return stream_->Write("encoded", 7, nullptr);
  }

 private:
  TestSample* const sample_;
  ULONG* const referencesAtCommit_;
  InterfaceHolder<IStream> stream_;
};

class TestFactory final : public host::ComObject<TestFactory, IWICImagingFactory> {
 public:
  TestFactory(TestSample* sample, ULONG* referencesAtCommit)
      : sample_(sample), referencesAtCommit_(referencesAtCommit) {}
  HRESULT CreateEncoder(REFGUID, const GUID*, IWICBitmapEncoder** encoder) override {
    *encoder = new TestEncoder(sample_, referencesAtCommit_);
    return S_OK;
  }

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

  EXPECT_EQ(WritePictureFile(factory.get(), GUID_ContainerFormatPng, name.c_str(),
                             InterfaceHolder<IMediaSample>(sample.get())),
            S_OK);
  // Only the test's own reference was left while the picture was encoded.
  EXPECT_EQ(referencesAtCommit, 1u);
  EXPECT_EQ(sample->References(), 1u);
  std::ifstream file(name, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "encoded");
}

}  // namespace
