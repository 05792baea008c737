#include "common/conversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

constexpr const char* kName = "kadr_\xC3\xA9t\xC3\xA9%03d.bmp";
constexpr const wchar_t* kWideName = L"kadr_\u00E9t\u00E9%03d.bmp";

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, previous_.c_str()); }

  std::string previous_;
};

TEST_F(ConversionTest, UtfEightNamesComeBackAsTheSameBytes) {
  const std::string folder = "shots\\";
  const std::string name = folder + kName;
  const std::wstring wideName = L"shots\\" + std::wstring(kWideName);

  T2W wide(name.c_str());
  ASSERT_NE(static_cast<WCHAR*>(wide), nullptr);
  EXPECT_EQ(std::wstring(wide), wideName);
  std::string path;
  ASSERT_TRUE(host::WideToPath(wide, &path));
  EXPECT_EQ(path, "shots/" + std::string(kName));

  BSTR text = T2BSTR(name.c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), wideName.size());
  EXPECT_EQ(std::wstring(text), wideName);
  ASSERT_TRUE(host::WideToPath(text, &path));
  EXPECT_EQ(path, "shots/" + std::string(kName));
  SysFreeString(text);
}

TEST_F(ConversionTest, NullStaysNullAndBadBytesGiveAnEmptyString) {
  EXPECT_EQ(static_cast<WCHAR*>(T2W(nullptr)), nullptr);
  EXPECT_EQ(T2BSTR(nullptr), nullptr);

  T2W wide("a\xFF" "b");
  ASSERT_NE(static_cast<WCHAR*>(wide), nullptr);
  EXPECT_EQ(std::wstring(wide), L"");
  BSTR text = T2BSTR("a\xFF" "b");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 0u);
  SysFreeString(text);

  T2W empty("");
  EXPECT_EQ(std::wstring(empty), L"");
}

}  // namespace
