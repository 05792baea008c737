/*
 * Runs names through the lookup and compares the type found, or the null returned, with the one
 * expected. A second test spells out the whole failure text for two containers, so a row whose
 * text names another type than its own is noticed.
 */
#include "common/output_container.h"

#include <gtest/gtest.h>

#include "media/identifiers.h"

namespace {

TEST(OutputContainerTest, TheNameChoosesTheContainer) {
  // Lower-case ".avi" counts anywhere in the name, other spellings only at its end: clip.avi.tmp
  // is an AVI, out.AVI.tmp is nothing.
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputContainer* container = OutputContainerOf(c.name);
    if (c.type == nullptr) {
      EXPECT_EQ(container, nullptr);
    } else {
      // Ends the test on null, before the next line reads through the pointer.
      ASSERT_NE(container, nullptr);
      EXPECT_TRUE(*container->type == *c.type);
    }
  }
  EXPECT_EQ(OutputContainerOf(nullptr), nullptr);
}

TEST(OutputContainerTest, EachFailureTextNamesItsType) {
  EXPECT_STREQ(OutputContainerOf("out.avi")->setOutputText,
               "FAILED in pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, T2BSTR(outAvi), &pMux, NULL)");
  EXPECT_STREQ(OutputContainerOf("out.webm")->setOutputText,
               "FAILED in pBuilder->SetOutputFileName(&CLSID_WebmMux, T2BSTR(outAvi), &pMux, NULL)");
}

}  // namespace
