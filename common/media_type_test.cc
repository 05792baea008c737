/*
 * Checks that FreeMediaType gives back the format block and pUnk, leaves the descriptive fields
 * alone and can be called twice.
 */
#include "common/media_type.h"

#include <gtest/gtest.h>

#include "host/com_library.h"
#include "media/identifiers.h"
#include "testing/counted_unknown.h"

namespace {

// A type that owns nothing yet: the format size, format pointer and pUnk stay zero for each test
// to fill in.
AM_MEDIA_TYPE VideoType() {
  AM_MEDIA_TYPE mt{};
  mt.majortype = MEDIATYPE_Video;
  mt.subtype = MEDIASUBTYPE_RGB24;
  mt.bFixedSizeSamples = TRUE;
  mt.lSampleSize = 230400;
  mt.formattype = FORMAT_VideoInfo;
  return mt;
}

// Compares against a fresh VideoType, so it fits types that began as one and had just their owned
// fields changed.
void ExpectOtherFieldsKept(const AM_MEDIA_TYPE& mt) {
  const AM_MEDIA_TYPE original = VideoType();
  EXPECT_TRUE(mt.majortype == original.majortype);
  EXPECT_TRUE(mt.subtype == original.subtype);
  EXPECT_EQ(mt.bFixedSizeSamples, original.bFixedSizeSamples);
  EXPECT_EQ(mt.bTemporalCompression, original.bTemporalCompression);
  EXPECT_EQ(mt.lSampleSize, original.lSampleSize);
  EXPECT_TRUE(mt.formattype == original.formattype);
}

TEST(FreeMediaTypeTest, FreesTheFormatAndReleasesPunk) {
  bool deleted = false;
  AM_MEDIA_TYPE mt = VideoType();
  mt.cbFormat = sizeof(VIDEOINFOHEADER);
  mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(mt.cbFormat));
  // The flag turns true when the object is deleted, which shows that FreeMediaType dropped the
  // last reference.
  mt.pUnk = new kadro_test::CountedUnknown(&deleted);
  FreeMediaType(mt);
  EXPECT_EQ(mt.cbFormat, 0u);
  EXPECT_EQ(mt.pbFormat, nullptr);
  EXPECT_EQ(mt.pUnk, nullptr);
  EXPECT_TRUE(deleted);
  ExpectOtherFieldsKept(mt);

  // Nothing left to free: a second call changes nothing.
  FreeMediaType(mt);
  EXPECT_EQ(mt.pbFormat, nullptr);
  ExpectOtherFieldsKept(mt);
}

TEST(FreeMediaTypeTest, AFormatOfSizeZeroIsLeftAlone) {
  // The block is on the stack, so handing it to CoTaskMemFree would be invalid; the size of 0 is
  // what keeps it from being freed.
  BYTE block[4] = {};
  AM_MEDIA_TYPE mt = VideoType();
  mt.pbFormat = block;
  FreeMediaType(mt);
  EXPECT_EQ(mt.pbFormat, block);
  EXPECT_EQ(mt.cbFormat, 0u);
  ExpectOtherFieldsKept(mt);
}

}  // namespace
