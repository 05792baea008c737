// The name pattern of the frame files comes from the command line and is
// handed to printf-style formatting with one int, the frame number; a
// pattern that would read or write other memory is refused before anything
// is written.
#pragma once

#include <cstddef>

#include "host/com_base.h"

// Longest pattern, and longest file name a pattern may expand to.
constexpr size_t kMaxPatternLength = 255;
constexpr size_t kMaxFrameNameLength = 259;

enum class PatternProblem {
  kNone,
  kTooLong,             // more than 255 characters
  kNoConversion,        // no frame number in it (also a null pattern)
  kSeveralConversions,  // more than one conversion
  kNotAnInt,            // a "%" that starts no int conversion
  kNameTooLong,         // some frame number gives a name over 259 characters
};

// A usable pattern holds exactly one conversion taking an int (d i o u x X
// with printf's flags, width and precision, no length modifier), writes
// every other "%" as "%%", and expands to at most 259 characters for every
// frame number from 0 to 2147483647.
PatternProblem FindPatternProblem(LPCSTR pattern);

// S_OK for a usable pattern; otherwise prints one line saying what is wrong
// with it and returns E_INVALIDARG.
HRESULT CheckNamePattern(LPCSTR pattern);
