/*
 * Checks the row arithmetic of DIBs and the media type built from an RGB24 format, whose sizes
 * must follow from the padded rows.
 */
#include "platform/video_format.h"

#include <gtest/gtest.h>

#include "media/identifiers.h"
#include "platform/com_library.h"

namespace {

TEST(VideoFormatTest, DibRowsArePaddedToFourBytes) {
  const struct {
    LONG width;
    WORD bitCount;
    LONG stride;
  } cases[] = {{1, 24, 4}, {2, 24, 8}, {3, 24, 12}, {4, 24, 12}, {5, 24, 16},
               {642, 24, 1928}, {1366, 24, 4100}, {1, 8, 4}, {5, 8, 8}, {3, 32, 12}};
  // Width 642 at 24 bits takes 1926 bytes, padded to 1928; width 4 takes 12 and needs no padding.
  for (const auto& c : cases) EXPECT_EQ(c.stride, host::DibStride(c.width, c.bitCount)) << c.width << "x" << c.bitCount;
}

TEST(VideoFormatTest, Rgb24TypeCarriesItsFormatInTaskMemory) {
  const VIDEOINFOHEADER format = host::Rgb24Format(642, 360, 333333);
  AM_MEDIA_TYPE type{};
  ASSERT_EQ(S_OK, host::MakeVideoType(MEDIASUBTYPE_RGB24, format, &type));
  EXPECT_EQ(MEDIATYPE_Video, type.majortype);
  EXPECT_EQ(MEDIASUBTYPE_RGB24, type.subtype);
  EXPECT_EQ(FORMAT_VideoInfo, type.formattype);
  EXPECT_EQ(TRUE, type.bFixedSizeSamples);
  // 694080 bytes: the padding of all 360 rows is counted.
  EXPECT_EQ(1928u * 360u, type.lSampleSize);
  // An ASSERT, because the block is read as this structure next.
  ASSERT_EQ(sizeof(VIDEOINFOHEADER), type.cbFormat);
  const auto* block = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
  EXPECT_EQ(642, block->bmiHeader.biWidth);
  EXPECT_EQ(360, block->bmiHeader.biHeight);
  EXPECT_EQ(24, block->bmiHeader.biBitCount);
  EXPECT_EQ(1u, block->bmiHeader.biPlanes);
  EXPECT_EQ(1928u * 360u, block->bmiHeader.biSizeImage);
  EXPECT_EQ(333333, block->AvgTimePerFrame);
  // The format block belongs to the caller, who must free it.
  CoTaskMemFree(type.pbFormat);
}

}  // namespace
