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
  EXPECT_EQ(path, "shots/" + std::string(kUtf8Name));

  BSTR text = T2BSTR(name.c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), wideName.size());
  EXPECT_EQ(std::wstring(text), wideName);
  ASSERT_TRUE(host::WideToPath(text, &path));
  EXPECT_EQ(path, "shots/" + std::string(kUtf8Name));
  SysFreeString(text);
}

TEST_F(ConversionTest, NullStaysNullAndOtherBytesComeBackAsThemselves) {
  EXPECT_EQ(static_cast<WCHAR*>(T2W(nullptr)), nullptr);
  EXPECT_EQ(T2BSTR(nullptr), nullptr);

  const char* latin1 = "a\xE9" "b";  // not UTF-8
  std::string path;
  T2W wide(latin1);
  ASSERT_NE(static_cast<WCHAR*>(wide), nullptr);
  EXPECT_EQ(std::wstring(wide).size(), 3u);
  ASSERT_TRUE(host::WideToPath(wide, &path));
  EXPECT_EQ(path, latin1);
  BSTR text = T2BSTR(latin1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  ASSERT_TRUE(host::WideToPath(text, &path));
  EXPECT_EQ(path, latin1);
  SysFreeString(text);

  T2W empty("");
  EXPECT_EQ(std::wstring(empty), L"");
}

}  // namespace
