// Video formats as the media services hand them out: a VIDEOINFOHEADER in a
// media type whose format block lives in task memory, and the row layout of
// the DIBs they carry.
#pragma once

#include "media/media_types.h"

namespace platform {

// The media subtype of a FOURCC or format tag: {tag-0000-0010-8000-00AA00389B71}.
GUID FourccSubtype(DWORD tag);

// An uncompressed RGB24 DIB format of the given size, bottom-up (positive
// biHeight), with the frame time of the stream it comes from.
VIDEOINFOHEADER Rgb24Format(LONG width, LONG height, REFERENCE_TIME avgTimePerFrame);

// Fills `type` as MEDIATYPE_Video with FORMAT_VideoInfo and a copy of `info`
// in task memory; samples of an uncompressed subtype have a fixed size.
HRESULT MakeVideoType(const GUID& subtype, const VIDEOINFOHEADER& info, AM_MEDIA_TYPE* type);

// The same with FORMAT_VideoInfo2: a VIDEOINFOHEADER2 of `info`'s fields
// that shows the picture at an aspect of aspectX : aspectY, for pictures
// whose pixels are not square.
HRESULT MakeVideoType2(const GUID& subtype, const VIDEOINFOHEADER& info, DWORD aspectX, DWORD aspectY,
                       AM_MEDIA_TYPE* type);

}  // namespace platform
