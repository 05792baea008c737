#include "frontend/sequence_by_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/stdout_capture.h"
#include "testing/temp_folder.h"

namespace {

// Works inside a scratch folder, so that relative patterns resolve there.
class BitmapSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
  }
  // The working folder belongs to the whole process, so it is put back for later tests, and before
  // folder_ is destroyed.
  void TearDown() override { std::filesystem::current_path(previous_); }

  void MakeSequence(const std::string& where, int count) {
    for (int i = 0; i < count; ++i) {
      char name[sizeof("img-2147483648.bmp")];  // room for any int
      std::snprintf(name, sizeof(name), "img%03d.bmp", i);
      folder_.MakeFile(where + name);
    }
  }

  // The scan's output when it ends the process.
  std::string FailureOf(const std::string& input, LONG start, LONG end) {
    return kadro_test::StdoutOfExit(255, folder_.Path("stdout"),
                                    [&] { ResolveBitmapSequence(input.c_str(), start, end); });
  }

  kadro_test::TempFolder folder_;
  std::filesystem::path previous_;
};

struct RangeCase {
  const char* input;
  LONG start;
  LONG end;
  const char* firstImage;
  LONG frameCount;
};

// Taking the array by reference keeps its length, which the range-for needs; as a pointer it would
// be lost.
template <size_t N>
void ExpectSequences(const RangeCase (&cases)[N]) {
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input << " " << c.start << " " << c.end);
    const BitmapSequence sequence = ResolveBitmapSequence(c.input, c.start, c.end);
    EXPECT_EQ(sequence.firstImage, c.firstImage);
    EXPECT_EQ(sequence.frameCount, c.frameCount);
  }
}

TEST_F(BitmapSequenceTest, TakesThePositionsInTheRange) {
  MakeSequence("", 10);
  folder_.MakeFile("other.bmp");
  for (const char* name : {"img000_left.png", "img001_left.png"}) folder_.MakeFile(name);
  // For 3 to 5 the search skips three matches, names img003.bmp and counts on to position 5: 5 - 3
  // + 1 = 3 frames. An end before the start, as in 5 to 2, stops the count at once and still
  // yields the one frame at the start. other.bmp and the .png files must stay out of the .bmp
  // counts.
  const RangeCase cases[] = {
      {"img%03d.bmp", 0, 0, "img000.bmp", 10},
      {"img*.bmp", 0, 0, "img000.bmp", 10},
      {"img%03d.bmp", 3, 5, "img003.bmp", 3},
      {"img*.bmp", 3, 5, "img003.bmp", 3},
      {"img%03d.bmp", 0, 4, "img000.bmp", 5},
      {"img%03d.bmp", 3, 0, "img003.bmp", 7},
      {"img%03d.bmp", 3, 100, "img003.bmp", 7},
      {"img%03d.bmp", 5, 2, "img005.bmp", 1},
      {"img%03d.bmp", 5, 5, "img005.bmp", 1},
      {"img%03d.bmp", 9, 9, "img009.bmp", 1},
      {"img%03d.bmp", 0, -3, "img000.bmp", 10},
      // A negative start counts as 0, in the count too.
      {"img%03d.bmp", -3, 0, "img000.bmp", 10},
      {"img%03d.bmp", -3, 5, "img000.bmp", 6},
      // Whatever follows the "%" gives way to "*" and the pattern's own
      // extension; a pattern without one searches .bmp files.
      {"img%d_left.png", 0, 0, "img000_left.png", 2},
      {"img%03d", 0, 0, "img000.bmp", 10},
  };
  ExpectSequences(cases);
}

TEST_F(BitmapSequenceTest, PositionsFollowTheSearchOrderAndCountEveryMatch) {
  for (const char* name : {"img1.bmp", "img2.bmp", "img10.bmp", "img.txt"}) folder_.MakeFile(name);
  folder_.MakeFolder("img_old");
  // Positions follow the names compared character by character, not their numbers: "." sorts
  // before "0", and "1" before "2", so img10.bmp stands at position 1, ahead of img2.bmp. A folder
  // that matches is counted like a file.
  const RangeCase cases[] = {
      {"img%d.bmp", 1, 1, "img10.bmp", 1},
      {"img%d.bmp", 0, 0, "img1.bmp", 3},
      // img.txt, img1.bmp, img10.bmp, img2.bmp, img_old.
      {"img*", 0, 0, "img.txt", 5},
      {"img*", 4, 0, "img_old", 1},
  };
  ExpectSequences(cases);
}

TEST_F(BitmapSequenceTest, FirstImageKeepsTheFolderOfThePattern) {
  MakeSequence("shots/", 3);
#ifndef _WIN32  // On Windows "c:" is a drive, not a folder of the current one.
  MakeSequence("c:/work/seq/", 3);
#endif
  struct {
    std::string input;
    std::string firstImage;
  } const cases[] = {
      {"shots\\img%03d.bmp", "shots\\img000.bmp"},
      {"shots/img*.bmp", "shots/img000.bmp"},
      {"./shots\\img*.bmp", "./shots\\img000.bmp"},
#ifndef _WIN32
      {"c:\\work\\seq\\img*.bmp", "c:\\work\\seq\\img000.bmp"},
#endif
      // The folder is the one searched, before the "%", not one after it.
      {"shots/img%d/x.bmp", "shots/img000.bmp"},
      {folder_.Path("shots/img*.bmp"), folder_.Path("shots/img000.bmp")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const BitmapSequence sequence = ResolveBitmapSequence(c.input.c_str(), 0, 0);
    EXPECT_EQ(sequence.firstImage, c.firstImage);
    EXPECT_EQ(sequence.frameCount, 3);
  }
}

TEST_F(BitmapSequenceTest, TakesPathsUpTo259Characters) {
  // A file of 258 characters, and a "*" after it that matches nothing more.
  const std::string base = folder_.Path("");
  // Keeps the unsigned subtraction below from wrapping round and leaves at least 59 characters for
  // the file's name.
  ASSERT_LT(base.size(), 200u);
  const std::string name = base + std::string(258 - base.size(), 'a');
  folder_.MakeFile(name.substr(base.size()));
  // 258 characters and the "*" make 259, the longest path accepted.
  const BitmapSequence sequence = ResolveBitmapSequence((name + "*").c_str(), 0, 0);
  EXPECT_EQ(sequence.firstImage, name);
  EXPECT_EQ(sequence.frameCount, 1);
}

using BitmapSequenceDeathTest = BitmapSequenceTest;

TEST_F(BitmapSequenceDeathTest, EndsWithItsMessageWhenNothingFitsTheRange) {
  MakeSequence("", 10);
  struct {
    std::string input;
    LONG start;
    LONG end;
    // A missing folder gives the same message as a folder without matches. IMG*.bmp finds nothing
    // although img000.bmp exists, as the search tells upper from lower case.
    const char* message;
  } const cases[] = {
      {"img%03d.bmp", 10, 12, "No images in the specified range\n"},
      {"img*.bmp", 10, 0, "No images in the specified range\n"},
      {"xyz%d.bmp", 0, 0, "File not found\n"},
      {"IMG*.bmp", 0, 0, "File not found\n"},
      {"missing/img*.bmp", 0, 0, "File not found\n"},
      {"missing\\img%03d.bmp", 0, 0, "File not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(FailureOf(c.input, c.start, c.end), c.message);
  }
}

TEST_F(BitmapSequenceDeathTest, RefusesPathsLongerThan259Characters) {
  const std::string base = folder_.Path("");
  ASSERT_LT(base.size(), 200u);
  // The input itself, though the file exists.
  const std::string name = base + std::string(259 - base.size(), 'a');
  folder_.MakeFile(name.substr(base.size()));
  // A "%" input that fits, but whose search pattern does not.
  const std::string printfInput = base + std::string(257 - base.size(), 'b') + "%d";
  // A short pattern whose match makes firstImage too long.
  const std::string longMatch(255, 'c');
  folder_.MakeFile(longMatch);
  const std::string wildcard = base + "c*";
  // Each case trips a different check. The first input has 259 + 1 = 260 characters. The second
  // has 257 + 2 = 259 and passes, but its pattern swaps "%d" for "*.bmp" and grows to 262. The
  // third is short until its 255-character match is joined to the folder.
  struct {
    std::string input;
    std::string refused;
  } const cases[] = {
      {name + "*", name + "*"},
      {printfInput, base + std::string(257 - base.size(), 'b') + "*.bmp"},
      {wildcard, base + longMatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // The message quotes the path that was refused, which shows which of the three checks ended
    // the run.
    EXPECT_EQ(FailureOf(c.input, 0, 0), "Path too long (more than 259 characters): " + c.refused + "\n");
  }
}

}  // namespace
