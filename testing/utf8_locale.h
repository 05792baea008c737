// Tests of narrow names run in a UTF-8 locale, as main sets one up.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace kadro_test {

// "kadr_été%03d.bmp": 16 characters in 18 bytes of UTF-8.
constexpr const char* kUtf8Name = "kadr_\xC3\xA9t\xC3\xA9%03d.bmp";
constexpr const wchar_t* kWideName = L"kadr_\u00E9t\u00E9%03d.bmp";

// A fixture that sets LC_CTYPE to C.UTF-8 (on Linux) and puts the old one
// back.
class Utf8LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::setlocale(LC_CTYPE, nullptr);
#ifndef _WIN32  // Windows's names are UTF-8 to Kadro whatever the locale.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
#endif
  }
  void TearDown() override { std::setlocale(LC_CTYPE, previous_.c_str()); }

 private:
  std::string previous_;
};

}  // namespace kadro_test
