#include "assemble/bitmaps_to_video.h"

#include "assemble/render_timeline.h"
#include "assemble/source_duration.h"
#include "assemble/timeline_assembly.h"
#include "common/failure.h"
#include "common/media_type.h"
#include "host/win32.h"

namespace {

// Both halves; the detector and the timeline are released on the way out
// (the timeline already, after a completed run).
HRESULT AssembleAndRender(LPCSTR firstImage, LPCSTR outAvi, REFERENCE_TIME duration, double dFrameRate,
                          const PictureOptions& picture, AM_MEDIA_TYPE& mtGroup) {
  InterfaceHolder<IMediaDet> pDet;
  InterfaceHolder<IAMTimeline> pTL;
  RETURN_IF_FAILED_REPORTED(AssembleTimeline(firstImage, duration, dFrameRate, picture, pTL, pDet, mtGroup));
  return RenderTimeline(pTL, outAvi, dFrameRate);
}

}  // namespace

HRESULT BitmapsToVideo(LPCSTR firstImage, LPCSTR outAvi, LONG frameCount, double dFrameRate,
                       const PictureOptions& picture) {
  if (picture.quality != 0) return RefuseQuality(outAvi);
  REFERENCE_TIME duration = 0;
  RETURN_IF_FAILED_REPORTED(SourceDuration(frameCount, dFrameRate, &duration));
  // Nested inside the entry point's; the matching CoUninitialize ends a
  // completed run (RenderTimeline).
  CoInitialize(nullptr);
  MediaTypeHolder mtGroup;
  return AssembleAndRender(firstImage, outAvi, duration, dFrameRate, picture, *mtGroup);
}
