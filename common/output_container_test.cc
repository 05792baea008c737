/*
 * Checks which container OutputContainerOf finds for a name, then compares the rows of the
 * container table with each other for agreement between type and failure text.
 */
#include "common/output_container.h"

#include <gtest/gtest.h>

#include <string_view>

#include "media/identifiers.h"

namespace {

TEST(OutputContainerTest, TheNameChoosesTheContainer) {
  struct {
    const char* name;
    const GUID* type;  // null: no video
  } const cases[] = {
      {"out.avi", &MEDIASUBTYPE_Avi},
      {"clip.avi.tmp", &MEDIASUBTYPE_Avi},
      {"clip.avi.mp4", &MEDIASUBTYPE_Avi},
      {"out.AVI", &MEDIASUBTYPE_Avi},
      {"out.Avi", &MEDIASUBTYPE_Avi},
      {"timelapse.mp4", &CLSID_Mp4Mux},
      {"dir/Clip.MP4", &CLSID_Mp4Mux},
      {"clip.m4v", &CLSID_Mp4Mux},
      {"clip.MOV", &CLSID_QuickTimeMux},
      {"lossless.mkv", &CLSID_MatroskaMux},
      {"web.WebM", &CLSID_WebmMux},
      {"loop.gif", &CLSID_GifMux},
      {"out.mpg", nullptr},
      {"out.AVI.tmp", nullptr},
      {"mp4", nullptr},
      {"out.mp4.tmp", nullptr},
      {"f%05d.bmp", nullptr},
      {"", nullptr},
  };
  // A lower-case ".avi" anywhere wins over the extension, so clip.avi.mp4 is an AVI; in upper case
  // it counts only at the end, so out.AVI.tmp asks for no video.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputContainer* container = OutputContainerOf(c.name);
    if (c.type == nullptr) {
      EXPECT_EQ(container, nullptr);
    } else {
      ASSERT_NE(container, nullptr);
      EXPECT_TRUE(*container->type == *c.type);
    }
  }
  EXPECT_EQ(OutputContainerOf(nullptr), nullptr);
}

// The texts themselves are the job's lines (bitmaps_to_video_test): here,
// that no container says another's type, as a row copied from the one
// above it would.
TEST(OutputContainerTest, ContainersOfOneTypeShareTheirFailureText) {
  for (const OutputContainer* a = OutputContainersBegin(); a != OutputContainersEnd(); ++a) {
    for (const OutputContainer* b = OutputContainersBegin(); b != OutputContainersEnd(); ++b) {
      // Comparing two equalities checks both directions: one type with two texts fails, and so
      // does one text on two types. The string_view makes this a comparison of characters, not of
      // pointers.
      EXPECT_EQ(*a->type == *b->type, std::string_view(a->setOutputText) == b->setOutputText)
          << a->extension << " and " << b->extension;
    }
  }
}

}  // namespace
