/*
 * Writes a single option to a fresh object for each table row, then checks the result code, the
 * stored quality and the way back from the interface pointer. The rows cover the scaling, the
 * floor of 1 and the refusals for range, type, name and format.
 */
#include "platform/imaging/encoder_options.h"

#include <gtest/gtest.h>

#include "host/interface_holder.h"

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
    // Refused rows expect 0, the value before a first write.
    EXPECT_EQ(options->Quality(), c.quality);
    EXPECT_EQ(EncoderOptions::From(static_cast<IPropertyBag2*>(options.get())), options.get());
  }
  EXPECT_EQ(EncoderOptions::From(nullptr), nullptr);
}

}  // namespace
}  // namespace platform
