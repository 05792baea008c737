// What the grabber's SetMediaType takes: an RGB24 type of a size the DIBs
// can carry, before its stream starts; anything else leaves its format as
// it was.
#include "platform/graph/sample_grabber.h"

#include <gtest/gtest.h>

#include "host/interface_holder.h"
#include "media/identifiers.h"
#include "platform/dib/dib_format.h"
#include "platform/dib/video_format.h"

namespace platform {
namespace {

// One media type to offer and the answer expected for it; `what` names the case in a failure's
// trace.
struct TypeCase {
  const char* what;
  GUID subtype;
  LONG width, height;
  WORD bits;
  DWORD compression;
  HRESULT hr;
};

TEST(SampleGrabberTest, SetMediaTypeTakesOnlyAnRgb24SizeTheDibsCarry) {
  // In the last row the total is what counts: 20000 * 20000 * 3 makes 1,200,000,000 bytes.
  const TypeCase cases[] = {
      {"RGB24 of another size", MEDIASUBTYPE_RGB24, 320, 240, 24, BI_RGB, S_OK},
      {"the largest side", MEDIASUBTYPE_RGB24, kMaxDibSide, 8, 24, BI_RGB, S_OK},
      {"RGB32", MEDIASUBTYPE_RGB32, 320, 240, 32, BI_RGB, VFW_E_TYPE_NOT_ACCEPTED},
      {"a bit count not the subtype's", MEDIASUBTYPE_RGB24, 320, 240, 32, BI_RGB, VFW_E_TYPE_NOT_ACCEPTED},
      {"compressed", MEDIASUBTYPE_RGB24, 320, 240, 24, BI_BITFIELDS, VFW_E_TYPE_NOT_ACCEPTED},
      {"no width", MEDIASUBTYPE_RGB24, 0, 240, 24, BI_RGB, VFW_E_TYPE_NOT_ACCEPTED},
      {"top-down rows", MEDIASUBTYPE_RGB24, 320, -240, 24, BI_RGB, VFW_E_TYPE_NOT_ACCEPTED},
      {"a side too long", MEDIASUBTYPE_RGB24, kMaxDibSide + 1, 8, 24, BI_RGB, VFW_E_TYPE_NOT_ACCEPTED},
      {"more than a DIB's bytes", MEDIASUBTYPE_RGB24, 20000, 20000, 24, BI_RGB, VFW_E_TYPE_NOT_ACCEPTED},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new grabber, since the StreamFormat call below closes it to further types.
    // It needs no graph, as nothing called here reads it.
    InterfaceHolder<SampleGrabber> grabber;
    grabber.Attach(SampleGrabber::Create(Rgb24Format(64, 48, 0), nullptr));
    // 400000 units of 100 ns are 40 ms, unlike the grabber's initial 0, so it shows whether the
    // time was taken. The bit count and compression are then replaced by the case's own.
    VIDEOINFOHEADER info = Rgb24Format(c.width, c.height, 400000);
    info.bmiHeader.biBitCount = c.bits;
    info.bmiHeader.biCompression = c.compression;
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = c.subtype;
    type.formattype = FORMAT_VideoInfo;
    type.cbFormat = sizeof info;
    type.pbFormat = reinterpret_cast<BYTE*>(&info);
    EXPECT_EQ(grabber->SetMediaType(&type), c.hr);
    const VIDEOINFOHEADER format = grabber->StreamFormat();
    // A refusal must leave all three values as they were: 64x48 and no frame time wanted.
    EXPECT_EQ(format.bmiHeader.biWidth, c.hr == S_OK ? c.width : 64);
    EXPECT_EQ(format.bmiHeader.biHeight, c.hr == S_OK ? c.height : 48);
    EXPECT_EQ(grabber->FrameTimeWanted(), c.hr == S_OK ? 400000 : 0);
  }
}

// One grabber serves the whole test, because a refused type doesn't start its stream. The type is
// spoiled in one field at a time and is otherwise good, so that field alone explains the answer.
TEST(SampleGrabberTest, SetMediaTypeRefusesOtherBlocksAndAStartedStream) {
  InterfaceHolder<SampleGrabber> grabber;
  grabber.Attach(SampleGrabber::Create(Rgb24Format(64, 48, 0), nullptr));
  EXPECT_EQ(grabber->SetMediaType(nullptr), E_POINTER);
  VIDEOINFOHEADER info = Rgb24Format(320, 240, 0);
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Audio;
  type.subtype = MEDIASUBTYPE_RGB24;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof info;
  type.pbFormat = reinterpret_cast<BYTE*>(&info);
  EXPECT_EQ(grabber->SetMediaType(&type), VFW_E_TYPE_NOT_ACCEPTED);  // not video
  type.majortype = MEDIATYPE_Video;
  type.cbFormat = sizeof info - 1;
  EXPECT_EQ(grabber->SetMediaType(&type), VFW_E_TYPE_NOT_ACCEPTED);  // a block cut short
  type.cbFormat = sizeof info;
  // Called only to start the stream. The type is whole again by now and would have been taken
  // before this call, so the refusal that follows comes from the state alone.
  grabber->StreamFormat();
  EXPECT_EQ(grabber->SetMediaType(&type), VFW_E_WRONG_STATE);
  EXPECT_EQ(grabber->StreamFormat().bmiHeader.biWidth, 64);
}

}  // namespace
}  // namespace platform
