/*
 * Sends names from bytes to wide characters and back and expects the same bytes, for sound UTF-8
 * and for bytes that form no character. The round trips first ask for the size, then convert into
 * a buffer of exactly that size. The last test works on process-wide state, the LC_ALL variable
 * and the LC_CTYPE locale.
 */
#include "host/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "host/host_error.h"
#include "testing/utf8_locale.h"

namespace {

using TextTest = kadro_test::Utf8LocaleTest;
using kadro_test::kUtf8Name;
using kadro_test::kWideName;

TEST_F(TextTest, UtfEightNamesSurviveTheRoundTrip) {
  // With -1 the NUL is counted: the name's 16 wide characters give 17 here, and its 18 bytes give
  // 19 on the way back.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, kUtf8Name, -1, nullptr, 0), 17);
  wchar_t wide[17];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, kUtf8Name, -1, wide, 17), 17);
  EXPECT_EQ(std::wstring(wide), kWideName);

  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr), 19);
  char narrow[19];
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, 19, nullptr, nullptr), 19);
  EXPECT_EQ(std::string(narrow), kUtf8Name);

  std::string path;
  ASSERT_TRUE(host::WideToPath((std::wstring(L"shots\\") + kWideName).c_str(), &path));
  EXPECT_EQ(path, std::string("shots/") + kUtf8Name);
  EXPECT_EQ(lstrlenA(kUtf8Name), 18);
}

// Names are bytes: whatever the locale makes of them, they reach the file
// system as they came.
TEST_F(TextTest, AnyBytesSurviveTheRoundTrip) {
  // The bytes ED B2 80 would decode to U+DC80, inside the range that stands for single bytes, and
  // come back as one byte instead of three, so they have to be taken one by one.
  const std::string cases[] = {
      "caf\xE9.mp4",       // Latin-1
      "\xC3\xA9t\xE9",     // UTF-8, then Latin-1
      "cut\xC3",           // a sequence that the text ends in
      "\xED\xB2\x80",      // a surrogate written as UTF-8
      "\x80\xBF\xFE\xFF",  // bytes that never start a character
  };
  for (const std::string& narrow : cases) {
    SCOPED_TRACE(narrow);
    const int chars = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
    ASSERT_GT(chars, 0);
    std::wstring wide(static_cast<size_t>(chars), L'\0');
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, wide.data(), chars), chars);
    std::string back;
    ASSERT_TRUE(host::WideToPath(wide.c_str(), &back));
    EXPECT_EQ(back, narrow);
    std::wstring counted;
    host::NarrowToWide(narrow, &counted);
    // NarrowToWide takes its length from the string and adds no NUL, while wide holds the one that
    // -1 counted.
    EXPECT_EQ(counted + L'\0', wide);
  }
}

TEST_F(TextTest, ConversionFailuresReturnZeroWithTheLastError) {
  wchar_t wide[4];
  char narrow[4];
  struct {
    const char* what;
    std::function<int()> call;
    DWORD lastError;
  } const cases[] = {
      {"wide buffer too small", [&] { return MultiByteToWideChar(CP_ACP, 0, kUtf8Name, -1, wide, 4); },
       ERROR_INSUFFICIENT_BUFFER},
      {"null text", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"narrow buffer too small",
       [&] { return WideCharToMultiByte(CP_ACP, 0, kWideName, -1, narrow, 4, nullptr, nullptr); },
       ERROR_INSUFFICIENT_BUFFER},
      {"character with no multibyte form",
       [&] { return WideCharToMultiByte(CP_ACP, 0, L"a\xD800", -1, narrow, 4, nullptr, nullptr); },
       ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.lastError);
  }
  // The old text shows that a failure empties the path, and that the "a" before the bad character
  // is not left in it.
  std::string path = "stale";
  EXPECT_FALSE(host::WideToPath(L"a\xD800", &path));
  EXPECT_EQ(path, "");
  EXPECT_EQ(lstrlenA(nullptr), 0);
}

#ifndef _WIN32
// Linux's: Windows has no locale of names.
TEST_F(TextTest, TheBareCLocaleBecomesUtfEight) {
  const char* saved = std::getenv("LC_ALL");
  // Copied before setenv, which may invalidate what getenv returned; afterwards the pointer only
  // tells an unset variable from an empty one.
  const std::string savedValue = saved == nullptr ? "" : saved;
  setenv("LC_ALL", "C", 1);
  host::UseUserLocale();
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
  if (saved == nullptr) {
    unsetenv("LC_ALL");
  } else {
    setenv("LC_ALL", savedValue.c_str(), 1);
  }
}
#endif

}  // namespace
