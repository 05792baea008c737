// The first half of the assembly: the timeline that holds the bitmap
// sequence as one group, one track and one source.
#pragma once

#include "common/picture_options.h"
#include "host/interface_holder.h"
#include "media/editing_services.h"

// Makes the timeline in pTL and the media detector in pDet, fills mtGroup
// with the first image's media type, at the size `picture` asks for (a
// side of 0 follows the first image's aspect), and builds the group (that
// type, at dFrameRate), its track and the source naming firstImage from 0
// to `duration` at dFrameRate, whose images of another aspect are fitted
// inside the group's pictures on black. Each node interface is released
// once linked; pTL, pDet and mtGroup stay with the caller on every way out.
// A failed call prints its failure line and its code is returned.
HRESULT AssembleTimeline(LPCSTR firstImage, REFERENCE_TIME duration, double dFrameRate, const PictureOptions& picture,
                         InterfaceHolder<IAMTimeline>& pTL, InterfaceHolder<IMediaDet>& pDet, AM_MEDIA_TYPE& mtGroup);
