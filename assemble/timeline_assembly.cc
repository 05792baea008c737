/*
 * Builds an editing timeline that holds one group, one video track and one source, the bitmap
 * sequence. AssembleTimeline creates the timeline first, then lets a media detector read the
 * format of the first image, gives that format to the group and works inward to the track and the
 * source. If a size was asked for, SizeGroup rewrites the format before the group sees it. Each
 * step stops the assembly on failure and returns its code, and the local holders release what they
 * hold on the way out.
 */
#include "assemble/timeline_assembly.h"

#include <cstdlib>
#include <cstring>

#include "common/conversion.h"
#include "common/failure.h"
#include "common/require_interface.h"
#include "host/win32.h"
#include "media/dshow.h"

namespace {

// The group's pictures at the size `picture` asks for: the VIDEOINFOHEADER
// of mtGroup (the first image's) made that size, a side of 0 following the
// first image's aspect.
HRESULT SizeGroup(const PictureOptions& picture, AM_MEDIA_TYPE& mtGroup) {
  // The format block may be read as a VIDEOINFOHEADER only if the type says so and the block is
  // large enough. Anything else is reported as a failure of the call that delivered it.
  if (!(mtGroup.formattype == FORMAT_VideoInfo) || mtGroup.pbFormat == nullptr ||
      mtGroup.cbFormat < sizeof(VIDEOINFOHEADER)) {
    return ReportFailure("FAILED in pDet->get_StreamMediaType(&mtGroup)", VFW_E_TYPE_NOT_ACCEPTED);
  }
  VIDEOINFOHEADER format;
  std::memcpy(&format, mtGroup.pbFormat, sizeof format);  // the block need not be aligned for it
  BITMAPINFOHEADER& bmi = format.bmiHeader;
  LONG width = 0;
  LONG height = 0;
  // A negative biHeight marks rows stored from the top down, so the aspect is taken from its
  // absolute value; llabs works in 64 bits, where even the lowest LONG has one. A refusal returns
  // here with mtGroup unchanged.
  RETURN_IF_FAILED_REPORTED(FitSize(picture, bmi.biWidth, std::llabs(bmi.biHeight), &width, &height));
  bmi.biWidth = width;
  // Keeps the row order of the first image: -240 made 360 high becomes -360.
  bmi.biHeight = bmi.biHeight < 0 ? -height : height;
  // Rows of whole 32-bit words.
  bmi.biSizeImage = static_cast<DWORD>((width * bmi.biBitCount + 31) / 32 * 4) * static_cast<DWORD>(height);
  // Both rectangles cover the whole new picture; the old ones would still describe the first
  // image's size.
  format.rcSource = {0, 0, width, height};
  format.rcTarget = format.rcSource;
  // Only the header is written back, so whatever follows it in a larger block stays as it was.
  std::memcpy(mtGroup.pbFormat, &format, sizeof format);
  // Samples of fixed size have to match the new image size. At 135x101 with 24 bits a row is 405
  // bytes, padded to 408, which makes 41208 in all.
  if (mtGroup.bFixedSizeSamples) mtGroup.lSampleSize = bmi.biSizeImage;
  return S_OK;
}

}  // namespace

// Fills the caller's pTL, pDet and mtGroup as it goes, so after a failure they may already hold
// something, which the caller's holders release. COM has to be initialised on this thread
// beforehand.
HRESULT AssembleTimeline(LPCSTR firstImage, REFERENCE_TIME duration, double dFrameRate, const PictureOptions& picture,
                         InterfaceHolder<IAMTimeline>& pTL, InterfaceHolder<IMediaDet>& pDet, AM_MEDIA_TYPE& mtGroup) {
  InterfaceHolder<IAMTimelineObj> pGroupObj;
  InterfaceHolder<IAMTimelineGroup> pGroup;
  InterfaceHolder<IAMTimelineObj> pTrackObj;
  InterfaceHolder<IAMTimelineComp> pComp;
  InterfaceHolder<IAMTimelineTrack> pTrack;
  InterfaceHolder<IAMTimelineObj> pSourceObj;
  InterfaceHolder<IAMTimelineSrc> pSource;

  // RequireInterface also covers a call that succeeds but leaves the pointer null, which becomes
  // the code given last; without it the next line would call through null.
  RETURN_IF_FAILED_TEXT(
      "FAILED in CoCreateInstance(CLSID_AMTimeline, NULL, CLSCTX_INPROC_SERVER, IID_IAMTimeline, (void **)&pTL)",
      RequireInterface(
          CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline, pTL.put_void()), pTL,
          E_NOINTERFACE));
  RETURN_IF_FAILED_TEXT(
      "FAILED in pTL->CreateEmptyNode(&pGroupObj, TIMELINE_MAJOR_TYPE_GROUP)",
      RequireInterface(pTL->CreateEmptyNode(pGroupObj.put(), TIMELINE_MAJOR_TYPE_GROUP), pGroupObj, E_POINTER));
  RETURN_IF_FAILED_TEXT(
      "FAILED in pGroupObj->QueryInterface(IID_IAMTimelineGroup, (void **)&pGroup)",
      RequireInterface(pGroupObj->QueryInterface(IID_IAMTimelineGroup, pGroup.put_void()), pGroup, E_NOINTERFACE));

  RETURN_IF_FAILED_TEXT(
      "FAILED in CoCreateInstance( CLSID_MediaDet, NULL, CLSCTX_INPROC_SERVER, IID_IMediaDet, (void**) &pDet )",
      RequireInterface(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, pDet.put_void()),
                       pDet, E_NOINTERFACE));
  const BstrHolder imageName(T2BSTR(firstImage));
  // The file has to be named before its media type can be asked for.
  RETURN_IF_FAILED_TEXT("FAILED in pDet->put_Filename( T2BSTR(firstImage) )", pDet->put_Filename(imageName.get()));
  RETURN_IF_FAILED_TEXT("FAILED in pDet->get_StreamMediaType(&mtGroup)", pDet->get_StreamMediaType(&mtGroup));
  // Without a size the group takes the first image's format as it is.
  if (picture.Sized()) RETURN_IF_FAILED_REPORTED(SizeGroup(picture, mtGroup));

  RETURN_IF_FAILED_TEXT("FAILED in pGroup->SetMediaType(&mtGroup)", pGroup->SetMediaType(&mtGroup));
  RETURN_IF_FAILED_TEXT("FAILED in pGroup->SetOutputFPS(dFrameRate)", pGroup->SetOutputFPS(dFrameRate));
  RETURN_IF_FAILED_TEXT("FAILED in pTL->AddGroup(pGroupObj)", pTL->AddGroup(pGroupObj.get()));
  // From here the timeline keeps the group alive. pGroup stays until the track is in, because
  // IAMTimelineComp is queried from it.
  pGroupObj.reset();

  RETURN_IF_FAILED_TEXT(
      "FAILED in pTL->CreateEmptyNode(&pTrackObj, TIMELINE_MAJOR_TYPE_TRACK)",
      RequireInterface(pTL->CreateEmptyNode(pTrackObj.put(), TIMELINE_MAJOR_TYPE_TRACK), pTrackObj, E_POINTER));
  RETURN_IF_FAILED_TEXT(
      "FAILED in pGroup->QueryInterface(IID_IAMTimelineComp, (void **)&pComp)",
      RequireInterface(pGroup->QueryInterface(IID_IAMTimelineComp, pComp.put_void()), pComp, E_NOINTERFACE));
  // Priority 0 puts the track first in the group, which has no other.
  RETURN_IF_FAILED_TEXT("FAILED in pComp->VTrackInsBefore(pTrackObj, 0)", pComp->VTrackInsBefore(pTrackObj.get(), 0));
  RETURN_IF_FAILED_TEXT(
      "FAILED in pTrackObj->QueryInterface(IID_IAMTimelineTrack, (void **)&pTrack)",
      RequireInterface(pTrackObj->QueryInterface(IID_IAMTimelineTrack, pTrack.put_void()), pTrack, E_NOINTERFACE));
  pTrackObj.reset();
  pComp.reset();
  pGroup.reset();

  RETURN_IF_FAILED_TEXT(
      "FAILED in pTL->CreateEmptyNode(&pSourceObj, TIMELINE_MAJOR_TYPE_SOURCE)",
      RequireInterface(pTL->CreateEmptyNode(pSourceObj.put(), TIMELINE_MAJOR_TYPE_SOURCE), pSourceObj, E_POINTER));
  RETURN_IF_FAILED_TEXT(
      "FAILED in pSourceObj->QueryInterface(IID_IAMTimelineSrc, (void **)&pSource)",
      RequireInterface(pSourceObj->QueryInterface(IID_IAMTimelineSrc, pSource.put_void()), pSource, E_NOINTERFACE));
  // The source plays from 0 to duration, in units of 100 ns.
  RETURN_IF_FAILED_TEXT("FAILED in pSourceObj->SetStartStop(0, duration)", pSourceObj->SetStartStop(0, duration));
  const BstrHolder mediaName(T2BSTR(firstImage));
  RETURN_IF_FAILED_TEXT("FAILED in pSource->SetMediaName( T2BSTR(firstImage))", pSource->SetMediaName(mediaName.get()));
  RETURN_IF_FAILED_TEXT("FAILED in pSource->SetDefaultFPS(dFrameRate)", pSource->SetDefaultFPS(dFrameRate));
  // Pictures of another aspect than the group's are fitted inside, never stretched.
  RETURN_IF_FAILED_TEXT("FAILED in pSource->SetStretchMode(RESIZEF_PRESERVEASPECTRATIO)",
                        pSource->SetStretchMode(RESIZEF_PRESERVEASPECTRATIO));
  // The source joins the track last, when its span, name, rate and stretch mode are all set.
  RETURN_IF_FAILED_TEXT("FAILED in pTrack->SrcAdd(pSourceObj)", pTrack->SrcAdd(pSourceObj.get()));
  // Once these are dropped, the timeline alone holds its nodes, so clearing its groups later can
  // free them.
  pSourceObj.reset();
  pSource.reset();
  pTrack.reset();
  return S_OK;
}
