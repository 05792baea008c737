/*
 * Checks the string functions by the length they report and the characters they keep, and passes
 * null to each.
 */
#include "host/bstr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BstrTest, LengthIsTheCountOfCharactersGiven) {
  const OLECHAR withNul[] = {L'a', L'\0', L'b', L'c'};
  // The embedded NUL counts as a character, because the length is read from the prefix and not
  // found by a scan.
  struct {
    const OLECHAR* text;
    UINT length;
  } const cases[] = {{L"", 0}, {L"kadro", 5}, {withNul, 4}, {L"été", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    BSTR text = SysAllocStringLen(c.text, c.length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), c.length);
    EXPECT_EQ(std::wstring(text, c.length), std::wstring(c.text, c.length));
    EXPECT_EQ(text[c.length], L'\0');
    SysFreeString(text);
  }
}

TEST(BstrTest, NullTextGivesZeroedCharactersAndNullHasNoLength) {
  BSTR text = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  // Reads four characters from a string of three, so that the terminator is compared too.
  EXPECT_EQ(std::wstring(text, 4), std::wstring(4, L'\0'));
  SysFreeString(text);

  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  BSTR copy = SysAllocString(L"abc");
  EXPECT_EQ(SysStringLen(copy), 3u);
  SysFreeString(copy);
}

TEST(BstrTest, RefusesLengthsBeyondItsCount) { EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr); }

}  // namespace
