#include "extract/name_pattern.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Reads a run of decimal digits, saturating far above any usable width.
size_t ReadNumber(const char*& p) {
  size_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = std::min<size_t>(value * 10 + static_cast<size_t>(*p - '0'), 100000);
    ++p;
  }
  return value;
}

// Parses the conversion that starts at the "%" under p and moves p past
// it. False when it does not take exactly one int; otherwise *widest is the
// longest text it makes for a number from 0 to 2147483647.
bool ParseIntConversion(const char*& p, size_t* widest) {
  ++p;
  bool sign = false;
  bool alternate = false;
  while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) {
    sign = sign || *p == '+' || *p == ' ';
    alternate = alternate || *p == '#';
    ++p;
  }
  const size_t width = ReadNumber(p);
  size_t precision = 0;
  if (*p == '.') {
    ++p;
    precision = ReadNumber(p);
  }
  // Digits of 2147483647 in each base, and what the flags put in front.
  size_t digits = 0;
  size_t prefix = 0;
  switch (*p) {
    case 'd':
    case 'i':
      digits = 10;
      prefix = sign ? 1 : 0;
      break;
    case 'u': digits = 10; break;
    case 'o':
      digits = 11;
      prefix = alternate ? 1 : 0;
      break;
    case 'x':
    case 'X':
      digits = 8;
      prefix = alternate ? 2 : 0;
      break;
    default: return false;
  }
  ++p;
  *widest = std::max(width, prefix + std::max(precision, digits));
  return true;
}

}  // namespace

PatternProblem FindPatternProblem(LPCSTR pattern) {
  if (pattern == nullptr) return PatternProblem::kNoConversion;
  if (strnlen(pattern, kMaxPatternLength + 1) > kMaxPatternLength) return PatternProblem::kTooLong;
  size_t longest = 0;
  int conversions = 0;
  for (const char* p = pattern; *p != '\0';) {
    if (*p != '%') {
      ++longest;
      ++p;
    } else if (p[1] == '%') {
      ++longest;
      p += 2;
    } else {
      size_t widest = 0;
      if (!ParseIntConversion(p, &widest)) return PatternProblem::kNotAnInt;
      if (++conversions > 1) return PatternProblem::kSeveralConversions;
      longest += widest;
    }
  }
  if (conversions == 0) return PatternProblem::kNoConversion;
  if (longest > kMaxFrameNameLength) return PatternProblem::kNameTooLong;
  return PatternProblem::kNone;
}

HRESULT CheckNamePattern(LPCSTR pattern) {
  switch (FindPatternProblem(pattern)) {
    case PatternProblem::kNone: return S_OK;
    case PatternProblem::kTooLong: std::printf("The name pattern is longer than 255 characters.\r\n"); break;
    case PatternProblem::kNoConversion:
      std::printf("The name pattern \"%s\" has no frame number in it (such as %%d or %%3.3d).\r\n",
                  pattern == nullptr ? "" : pattern);
      break;
    case PatternProblem::kSeveralConversions:
      std::printf("The name pattern \"%s\" has more than one conversion (write a plain %% as %%%%).\r\n", pattern);
      break;
    case PatternProblem::kNotAnInt:
      std::printf(
          "The name pattern \"%s\" has a conversion other than d, i, o, u, x or X (write a plain %% as %%%%).\r\n",
          pattern);
      break;
    case PatternProblem::kNameTooLong:
      std::printf("The name pattern \"%s\" makes file names longer than 259 characters.\r\n", pattern);
      break;
  }
  return E_INVALIDARG;
}
