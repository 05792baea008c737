/*
 * Builds an RGB24 media type from a 642x360 format and checks the type's fields and the header
 * behind pbFormat.
 */
#include "platform/dib/video_format.h"

#include <gtest/gtest.h>

#include "common/media_type.h"
#include "media/identifiers.h"

namespace {

TEST(VideoFormatTest, Rgb24TypeCarriesItsFormatInTaskMemory) {
  // The width is chosen so that rows need padding: 642 * 3 is 1926 bytes and the stride 1928, so a
  // size computed without padding would fail the checks below.
  const VIDEOINFOHEADER format = platform::Rgb24Format(642, 360, 333333);
  MediaTypeHolder held;
  AM_MEDIA_TYPE& type = *held;
  ASSERT_EQ(S_OK, platform::MakeVideoType(MEDIASUBTYPE_RGB24, format, &type));
  EXPECT_EQ(MEDIATYPE_Video, type.majortype);
  EXPECT_EQ(MEDIASUBTYPE_RGB24, type.subtype);
  EXPECT_EQ(FORMAT_VideoInfo, type.formattype);
  EXPECT_EQ(TRUE, type.bFixedSizeSamples);
  EXPECT_EQ(1928u * 360u, type.lSampleSize);
  ASSERT_EQ(sizeof(VIDEOINFOHEADER), type.cbFormat);
  const auto* block = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
  EXPECT_EQ(642, block->bmiHeader.biWidth);
  EXPECT_EQ(360, block->bmiHeader.biHeight);
  EXPECT_EQ(24, block->bmiHeader.biBitCount);
  EXPECT_EQ(1u, block->bmiHeader.biPlanes);
  EXPECT_EQ(1928u * 360u, block->bmiHeader.biSizeImage);
  EXPECT_EQ(333333, block->AvgTimePerFrame);
}

}  // namespace
