/*
 * Converts names to wide strings with T2W and T2BSTR and back with host::WideToPath, expecting the
 * original bytes again. The fixture provides the UTF-8 locale that the tests run under.
 */
#include "common/conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/utf8_locale.h"

namespace {

using ConversionTest = kadro_test::Utf8LocaleTest;
using kadro_test::kUtf8Name;
using kadro_test::kWideName;

TEST_F(ConversionTest, UtfEightNamesComeBackAsTheSameBytes) {
  const std::string folder = "shots\\";
  const std::string name = folder + kUtf8Name;
  const std::wstring wideName = L"shots\\" + std::wstring(kWideName);

  T2W wide(name.c_str());
  ASSERT_NE(static_cast<WCHAR*>(wide), nullptr);
  EXPECT_EQ(std::wstring(wide), wideName);
  std::string path;
  ASSERT_TRUE(host::WideToPath(wide, &path));
  // The way back also turns the backslash into a slash, so the path differs from the input in that
  // one character.
  EXPECT_EQ(path, "shots/" + std::string(kUtf8Name));

  const BstrHolder text(T2BSTR(name.c_str()));
  ASSERT_NE(text.get(), nullptr);
  // The BSTR's stored length must count the characters without the terminator.
  EXPECT_EQ(SysStringLen(text.get()), wideName.size());
  EXPECT_EQ(std::wstring(text.get()), wideName);
  ASSERT_TRUE(host::WideToPath(text.get(), &path));
  EXPECT_EQ(path, "shots/" + std::string(kUtf8Name));
}

TEST_F(ConversionTest, NullStaysNullAndOtherBytesComeBackAsThemselves) {
  EXPECT_EQ(static_cast<WCHAR*>(T2W(nullptr)), nullptr);
  EXPECT_EQ(T2BSTR(nullptr), nullptr);

  // The literal is split because "\xE9b" would be read as one longer hex escape. The three bytes
  // must give three wide characters, the invalid one included.
  const char* latin1 =
      "a\xE9"
      "b";  // not UTF-8
  std::string path;
  T2W wide(latin1);
  ASSERT_NE(static_cast<WCHAR*>(wide), nullptr);
  EXPECT_EQ(std::wstring(wide).size(), 3u);
  ASSERT_TRUE(host::WideToPath(wide, &path));
  EXPECT_EQ(path, latin1);
  const BstrHolder text(T2BSTR(latin1));
  ASSERT_NE(text.get(), nullptr);
  EXPECT_EQ(SysStringLen(text.get()), 3u);
  ASSERT_TRUE(host::WideToPath(text.get(), &path));
  EXPECT_EQ(path, latin1);

  // An empty input must give an empty string and not null, from which no std::wstring could be
  // made.
  T2W empty("");
  EXPECT_EQ(std::wstring(empty), L"");
}

}  // namespace
