/*
 * Checks the sequence rule through SequenceByNumber on real files in a temporary folder, so the
 * folder search is tested along with the matching and sorting. Each test makes its files first,
 * then compares the whole list of names, which catches a wrong order as well as a wrong member.
 */
#include "platform/editing/sequence_by_number.h"

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace platform {
namespace {

class SequenceByNumberTest : public testing::Test {
 protected:
  void Make(const std::vector<std::string>& names) {
    for (const std::string& name : names) scratch_.MakeFile(name, "x");
  }
  // The sequence from `first` as names relative to the folder.
  std::vector<std::string> Sequence(const std::string& first) {
    std::vector<std::string> paths;
    EXPECT_EQ(SequenceByNumber(folder_ + "/" + first, &paths), S_OK) << first;
    // The extra 1 takes away the slash that was put between the folder and the name.
    for (std::string& path : paths) path = path.substr(folder_.size() + 1);
    return paths;
  }

  kadro_test::TempFolder scratch_;
  const std::string folder_ = scratch_.path();
};

TEST_F(SequenceByNumberTest, FollowsTheNumbersFromTheFirstImage) {
  Make({"img000.bmp", "img003.bmp", "img006.bmp", "img9.bmp", "img10.bmp", "img0100.bmp", "img2.bmp", "img005.txt",
        "img.bmp", "imgx7.bmp", "other4.bmp", "img12a.bmp"});
  // The name fits the pattern, so only the directory attribute keeps it out of the sequence.
  scratch_.MakeFolder("img050.bmp");
  struct Case {
    const char* first;
    std::vector<std::string> sequence;
  } cases[] = {
      // gaps skipped, widths mixed, numeric order, folders and other names left out
      {"img000.bmp", {"img000.bmp", "img2.bmp", "img003.bmp", "img006.bmp", "img9.bmp", "img10.bmp", "img0100.bmp"}},
      {"img003.bmp", {"img003.bmp", "img006.bmp", "img9.bmp", "img10.bmp", "img0100.bmp"}},
      {"img10.bmp", {"img10.bmp", "img0100.bmp"}},
      {"img0100.bmp", {"img0100.bmp"}},
      // a name without digits is one image
      {"img.bmp", {"img.bmp"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sequence(c.first), c.sequence) << c.first;
}

TEST_F(SequenceByNumberTest, UsesTheLastRunOfDigits) {
  // The prefix is take2_ with its 2, so take3_0003.bmp is another sequence, while take2_03.bmp
  // belongs in spite of its shorter number.
  Make({"take2_0001.bmp", "take2_0002.bmp", "take3_0003.bmp", "take2_03.bmp"});
  EXPECT_EQ(Sequence("take2_0001.bmp"), (std::vector<std::string>{"take2_0001.bmp", "take2_0002.bmp", "take2_03.bmp"}));
}

TEST_F(SequenceByNumberTest, DigitsOfTheExtensionCountOnlyWhenTheRestHasNone) {
  // p001.jp3 stays out because the 3 is part of its suffix, not its number. For clip.000 the
  // prefix is clip. with the dot, and the suffix is empty.
  Make({"p001.jp2", "p002.jp2", "p003.jp2", "p001.jp3", "clip.000", "clip.001", "clip.2"});
  EXPECT_EQ(Sequence("p001.jp2"), (std::vector<std::string>{"p001.jp2", "p002.jp2", "p003.jp2"}));
  EXPECT_EQ(Sequence("clip.000"), (std::vector<std::string>{"clip.000", "clip.001", "clip.2"}));
}

TEST_F(SequenceByNumberTest, EqualNumbersFollowTheFirstImageByName) {
  Make({"a01.bmp", "a1.bmp", "a001.bmp", "a2.bmp"});
  // All three names have the number 1; a001.bmp sorts before a01.bmp and so falls ahead of the
  // start.
  EXPECT_EQ(Sequence("a01.bmp"), (std::vector<std::string>{"a01.bmp", "a1.bmp", "a2.bmp"}));
}

TEST_F(SequenceByNumberTest, NumbersWiderThanAnyInteger) {
  // The number with more digits is the larger one, so nothing is converted and nothing can
  // overflow.
  Make({"f99999999999999999999.bmp", "f100000000000000000000.bmp", "f5.bmp"});
  EXPECT_EQ(Sequence("f99999999999999999999.bmp"),
            (std::vector<std::string>{"f99999999999999999999.bmp", "f100000000000000000000.bmp"}));
}

TEST_F(SequenceByNumberTest, MissingFirstImageOrFolder) {
  Make({"img001.bmp"});
  std::vector<std::string> paths;
  // Here the search succeeds and img000.bmp is not among the names found; in the next two cases
  // the search itself fails. The list stays empty in all three.
  EXPECT_EQ(SequenceByNumber(folder_ + "/img000.bmp", &paths), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(SequenceByNumber(folder_ + "/none.bmp", &paths), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(SequenceByNumber(folder_ + "/no/img001.bmp", &paths), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(paths.empty());
}

}  // namespace
}  // namespace platform
