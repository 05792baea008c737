/*
 * Checks the pattern rules from three sides: a table of patterns with the verdict expected of
 * FindPatternProblem, the accepted rows of that table formatted for real, and the exact text that
 * CheckNamePattern prints. The first two tests share the table, so a row added as accepted is also
 * measured with snprintf, which checks the computed width against the real one.
 */
#include "extract/name_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PatternCase {
  // A std::string rather than a literal, so that rows at the length limits can be built by
  // repetition.
  std::string pattern;
  PatternProblem problem;
};

// The limits meet in the rows of repeated letters: 249 letters and "%d" make 249 + 10 = 259
// characters, which fits, and 250 make 260. With 253 letters the pattern has 255 characters and
// passes the length check, but expands to 263; with 254 it has 256 and is refused before parsing.
// "%d%n" is kNotAnInt because a conversion is parsed before it is counted. In "50% %d" the space
// is taken as a flag, and the "%" after it is no conversion letter.
const PatternCase kPatternCases[] = {
    {"test%3.3d.bmp", PatternProblem::kNone},
    {"img%d.bmp", PatternProblem::kNone},
    {"img%i%%.bmp", PatternProblem::kNone},
    {"%%%o%%", PatternProblem::kNone},
    {"f%-+ #08.6x", PatternProblem::kNone},
    {"f%#X", PatternProblem::kNone},
    {"f%u.bmp", PatternProblem::kNone},
    {"f%.d", PatternProblem::kNone},
    {"", PatternProblem::kNoConversion},
    {"frame.bmp", PatternProblem::kNoConversion},
    {"100%%.bmp", PatternProblem::kNoConversion},
    {"%d%d", PatternProblem::kSeveralConversions},
    {"a%db%xc", PatternProblem::kSeveralConversions},
    {"%s.bmp", PatternProblem::kNotAnInt},
    {"%n%d", PatternProblem::kNotAnInt},
    {"%d%n", PatternProblem::kNotAnInt},
    {"%ld", PatternProblem::kNotAnInt},
    {"%hd", PatternProblem::kNotAnInt},
    {"%*d", PatternProblem::kNotAnInt},
    {"%.*d", PatternProblem::kNotAnInt},
    {"%1$d", PatternProblem::kNotAnInt},
    {"%'d", PatternProblem::kNotAnInt},
    {"%f", PatternProblem::kNotAnInt},
    {"%c", PatternProblem::kNotAnInt},
    {"100%", PatternProblem::kNotAnInt},
    {"50% %d", PatternProblem::kNotAnInt},
    {std::string(255, 'a'), PatternProblem::kNoConversion},
    {std::string(253, 'a') + "%d", PatternProblem::kNameTooLong},
    {std::string(249, 'a') + "%d", PatternProblem::kNone},
    {std::string(250, 'a') + "%d", PatternProblem::kNameTooLong},
    {std::string(254, 'a') + "%d", PatternProblem::kTooLong},
    {std::string(300, 'a') + "%d", PatternProblem::kTooLong},
    // The widest expansions: width, precision, sign and prefix.
    {"%259d", PatternProblem::kNone},
    {"%260d", PatternProblem::kNameTooLong},
    {"%.259d", PatternProblem::kNone},
    {"%+.259d", PatternProblem::kNameTooLong},
    {"% .259i", PatternProblem::kNameTooLong},
    {"%+.259u", PatternProblem::kNone},
    {"%#.259x", PatternProblem::kNameTooLong},
    {"%#.259o", PatternProblem::kNameTooLong},
    {"%99999999999999999999d", PatternProblem::kNameTooLong},
    {std::string(248, 'a') + "%+d", PatternProblem::kNone},
    {std::string(249, 'a') + "%+d", PatternProblem::kNameTooLong},
    {std::string(248, 'a') + "%o", PatternProblem::kNone},
    {std::string(248, 'a') + "%#o", PatternProblem::kNameTooLong},
    {std::string(249, 'a') + "%#x", PatternProblem::kNone},
    {std::string(250, 'a') + "%#x", PatternProblem::kNameTooLong},
};

TEST(NamePattern, FindsWhatIsWrong) {
  for (const PatternCase& c : kPatternCases) {
    EXPECT_EQ(FindPatternProblem(c.pattern.c_str()), c.problem) << c.pattern;
  }
  // Kept out of the table because a std::string cannot be made from a null pointer.
  EXPECT_EQ(FindPatternProblem(nullptr), PatternProblem::kNoConversion);
}

// Every accepted pattern really fits the name buffer for the widest numbers.
TEST(NamePattern, AcceptedPatternsFitTheNameBuffer) {
  for (const PatternCase& c : kPatternCases) {
    // Refused patterns must not reach snprintf: "%s" or "%n" would take the int for a pointer.
    if (c.problem != PatternProblem::kNone) continue;
    // 2147483647 has the most digits an accepted number can have: 10 in decimal, 11 in octal, 8 in
    // hexadecimal.
    for (int number : {0, 7, 2147483647}) {
      // With a null buffer of size 0, snprintf writes nothing and returns the length without the
      // terminating zero, which is what the limit of 259 counts.
      EXPECT_LE(std::snprintf(nullptr, 0, c.pattern.c_str(), number), int{kMaxFrameNameLength}) << c.pattern;
    }
  }
}

struct MessageCase {
  std::string pattern;
  std::string line;
};

TEST(NamePattern, PrintsOneLineAndRefuses) {
  // These are the lines as printed: "%%%%" in the printf format comes out as the "%%" seen here.
  const MessageCase cases[] = {
      {std::string(256, 'a'), "The name pattern is longer than 255 characters.\r\n"},
      {"frame.bmp", "The name pattern \"frame.bmp\" has no frame number in it (such as %d or %3.3d).\r\n"},
      {"%d_%d.bmp", "The name pattern \"%d_%d.bmp\" has more than one conversion (write a plain % as %%).\r\n"},
      {"%s.bmp",
       "The name pattern \"%s.bmp\" has a conversion other than d, i, o, u, x or X (write a plain % as %%).\r\n"},
      {"%300d", "The name pattern \"%300d\" makes file names longer than 259 characters.\r\n"},
  };
  for (const MessageCase& c : cases) {
    // Capturing starts anew for each case, since GetCapturedStdout ends it.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CheckNamePattern(c.pattern.c_str()), E_INVALIDARG);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(CheckNamePattern("test%3.3d.bmp"), S_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
