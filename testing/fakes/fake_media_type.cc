/*
 * Builds media types that own resources, and turns a type into short text for the call log.
 * Filling a type takes its picture from the platform's current fields, so a later change there
 * does not reach types already filled. Describing one only reads it and takes no reference.
 */
#include "testing/fakes/fake_media_type.h"

#include <cstring>

#include "host/com_library.h"
#include "media/identifiers.h"
#include "testing/fakes/fake_object.h"
#include "testing/fakes/fake_platform.h"

namespace fake {
namespace {

class FakeTypeUnknown final : public FakeCom<FakeTypeUnknown, IUnknown> {
 public:
  explicit FakeTypeUnknown(Platform& platform) : FakeCom(platform, "MediaTypeUnknown") {}
};

}  // namespace

void FillMediaType(Platform& platform, const GUID& majortype, AM_MEDIA_TYPE* mt, bool withFormat) {
  // Whatever `mt` held is overwritten without being freed, so it must come in empty. The zeros
  // also leave a type without a picture with cbFormat 0 and pbFormat null.
  std::memset(mt, 0, sizeof *mt);
  mt->majortype = majortype;
  mt->pUnk = new FakeTypeUnknown(platform);
  if (majortype != MEDIATYPE_Video || !withFormat) return;
  mt->subtype = MEDIASUBTYPE_RGB24;
  mt->formattype = FORMAT_VideoInfo;
  // Task memory, because FreeMediaType gives pbFormat back with CoTaskMemFree.
  auto* format = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
  std::memset(format, 0, sizeof *format);
  format->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format->bmiHeader.biWidth = platform.width;
  format->bmiHeader.biHeight = platform.height;
  format->bmiHeader.biPlanes = 1;
  format->bmiHeader.biBitCount = platform.bitCount;
  format->AvgTimePerFrame = platform.frameTime;
  mt->cbFormat = sizeof *format;
  mt->pbFormat = reinterpret_cast<BYTE*>(format);
}

std::string DescribeMediaType(const AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return "(null)";
  if (mt->majortype == MEDIATYPE_Audio) return "audio";
  if (mt->majortype != MEDIATYPE_Video) return "other";
  if (mt->pbFormat == nullptr || mt->cbFormat < sizeof(VIDEOINFOHEADER)) return "video";
  const auto* format = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
  // The height keeps its sign: -2 gives "video 4x-2x24".
  return "video " + std::to_string(format->bmiHeader.biWidth) + "x" + std::to_string(format->bmiHeader.biHeight) + "x" +
         std::to_string(format->bmiHeader.biBitCount);
}

}  // namespace fake
