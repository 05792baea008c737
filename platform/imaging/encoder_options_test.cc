#include "platform/imaging/encoder_options.h"

#include <gtest/gtest.h>

#include "host/interface_holder.h"
#include "platform/imaging/codec_writer.h"

namespace platform {
namespace {

HRESULT WriteOne(EncoderOptions* options, const wchar_t* name, VARTYPE type, float value) {
  PROPBAG2 property{};
  property.pstrName = const_cast<LPOLESTR>(name);
  VARIANT variant{};
  variant.vt = type;
  variant.fltVal = value;
  return options->Write(1, &property, &variant);
}

TEST(EncoderOptionsTest, JpegAndWebpTakeImageQualityAsAFractionOfOne) {
  const struct {
    PictureCodec codec;
    const wchar_t* name;
    VARTYPE type;
    float value;
    HRESULT hr;
    int quality;
  } cases[] = {
      {PictureCodec::kJpeg, L"ImageQuality", VT_R4, 0.57f, S_OK, 57},
      {PictureCodec::kWebp, L"ImageQuality", VT_R4, 1.0f, S_OK, 100},
      {PictureCodec::kJpeg, L"ImageQuality", VT_R4, 0.0f, S_OK, 1},
      {PictureCodec::kJpeg, L"ImageQuality", VT_R4, 1.5f, E_INVALIDARG, 0},
      {PictureCodec::kJpeg, L"ImageQuality", VT_I4, 0.5f, E_INVALIDARG, 0},
      {PictureCodec::kJpeg, L"Quality", VT_R4, 0.5f, E_INVALIDARG, 0},
      {PictureCodec::kPng, L"ImageQuality", VT_R4, 0.5f, E_INVALIDARG, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    InterfaceHolder<EncoderOptions> options;
    options.Attach(EncoderOptions::Create(c.codec));
    EXPECT_EQ(WriteOne(options.get(), c.name, c.type, c.value), c.hr);
    EXPECT_EQ(options->Quality(), c.quality);
    EXPECT_EQ(EncoderOptions::From(static_cast<IPropertyBag2*>(options.get())), options.get());
  }
  EXPECT_EQ(EncoderOptions::From(nullptr), nullptr);
}

// jpeg_set_quality's tables: the standard ones at 50, scaled by
// 200 - 2q above and 5000 / q below, held to 1..255.
TEST(EncoderOptionsTest, JpegTablesAreTheIndependentJpegGroupsAtEachQuality) {
  const struct {
    bool chroma;
    int quality;
    uint16_t first, second, last;
  } cases[] = {
      {false, 50, 16, 11, 99},  {true, 50, 17, 18, 99},   {false, 75, 8, 6, 50},
      {true, 75, 9, 9, 50},     {false, 90, 3, 2, 20},    {false, 100, 1, 1, 1},
      {false, 10, 80, 55, 255}, {true, 1, 255, 255, 255}, {false, 25, 32, 22, 198},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.chroma ? "chroma " : "luma ") << c.quality);
    uint16_t table[64];
    JpegQuantTable(c.chroma, c.quality, table);
    EXPECT_EQ(table[0], c.first);
    EXPECT_EQ(table[1], c.second);
    EXPECT_EQ(table[63], c.last);
  }
}

}  // namespace
}  // namespace platform
