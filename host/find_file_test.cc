/*
 * Runs searches against real files in a temporary folder and checks names, order, folder marks and
 * last errors. Search drives a full cycle of first, next and close, and the table tests compare
 * its list with the expected one. The wildcard matcher is also tested alone, without a file
 * system.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/find_file.h"
#include "host/host_error.h"
#include "testing/temp_folder.h"

namespace {

// Every name a search yields, in the order it yields them; empty when
// FindFirstFileA gives INVALID_HANDLE_VALUE.
std::vector<std::string> Search(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA match;
  HANDLE search = FindFirstFileA(pattern.c_str(), &match);
  if (search == INVALID_HANDLE_VALUE) return names;
  // The first match is already in the record when FindFirstFileA returns, so it is stored before
  // the next one is asked for.
  do {
    names.push_back(match.cFileName);
  } while (FindNextFileA(search, &match));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_EQ(FindNextFileA(search, &match), FALSE) << "the end stays the end";
  EXPECT_EQ(FindClose(search), TRUE);
  return names;
}

using Names = std::vector<std::string>;

class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names differ in case, digits and suffix so that a wrong order or a loose match shows up
    // in the lists.
    for (const char* name : {"img2.bmp", "img10.bmp", "img1.bmp", "IMG3.bmp", "img1.bmpx", ".hidden", "a"}) {
      folder_.MakeFile(name);
    }
    folder_.MakeFolder("img_old");
  }

  kadro_test::TempFolder folder_;
};

TEST_F(FindFileTest, MatchesInAscendingByteOrder) {
  // Order goes by byte value: "img1.bmp" precedes "img10.bmp" because "." sorts before "0", and
  // "img10.bmp" precedes "img2.bmp" because "1" sorts before "2". "img?" finds nothing, since "?"
  // takes one byte and the rest of each longer name is left over.
  struct {
    const char* pattern;
    Names names;
  } const cases[] = {
      {"img*.bmp", {"img1.bmp", "img10.bmp", "img2.bmp"}},
      {"img*", {"img1.bmp", "img1.bmpx", "img10.bmp", "img2.bmp", "img_old"}},
      {"img?.bmp", {"img1.bmp", "img2.bmp"}},
      {"IMG*", {"IMG3.bmp"}},
      {"*", {".hidden", "IMG3.bmp", "a", "img1.bmp", "img1.bmpx", "img10.bmp", "img2.bmp", "img_old"}},
      {".*", {".hidden"}},
      {"*.bmp*", {"IMG3.bmp", "img1.bmp", "img1.bmpx", "img10.bmp", "img2.bmp"}},
      {"a", {"a"}},
      {"img1.bmp", {"img1.bmp"}},
      {"img?", {}},
      {"nothing*", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Search(folder_.Path(c.pattern)), c.names);
  }
}

TEST_F(FindFileTest, TakesEitherSeparatorAndTheFolderMustExist) {
  folder_.MakeFile("shots/take1.bmp");
  const std::string base = folder_.path();
  // The last case uses "a", a plain file, as the folder, so opendir fails just as it does for the
  // missing one.
  struct {
    std::string pattern;
    Names names;
  } const cases[] = {
      {base + "/shots/take*.bmp", {"take1.bmp"}},
      {base + "\\shots\\take*.bmp", {"take1.bmp"}},
      {base + "/shots\\t?ke1.bmp", {"take1.bmp"}},
      {base + "/missing/take*.bmp", {}},
      {base + "/a/take*.bmp", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Search(c.pattern), c.names);
  }

  WIN32_FIND_DATAA match;
  EXPECT_EQ(FindFirstFileA((base + "/nothing*").c_str(), &match), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing folder gives the same code as a pattern without matches, because ENOENT maps to
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(FindFirstFileA((base + "/missing/*").c_str(), &match), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FindFileTest, RecordsMarkFolders) {
  WIN32_FIND_DATAA match;
  HANDLE search = FindFirstFileA(folder_.Path("img_*").c_str(), &match);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(match.cFileName, "img_old");
  EXPECT_EQ(match.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(search);
}

TEST(WildcardTest, StarIsAnyRunAndQuestionMarkAnyOneByte) {
  // "a*b*c" on "aXbYbc" needs the second star to take "Yb" before "c" fits. With "d" added the
  // same retry runs out of name while "c" is still unmatched.
  struct {
    const char* pattern;
    const char* name;
    bool matches;
  } const cases[] = {
      {"*", "", true},
      {"*", "x", true},
      {"?", "", false},
      {"a*b*c", "aXbYbc", true},
      {"a*b*c", "aXbYbcd", false},
      {"*.bmp", "x.bmp.bmp", true},
      {"*a", "aaa", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"abc", "ABC", false},
      {"**", "abc", true},
      {"a*", "ba", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

}  // namespace
