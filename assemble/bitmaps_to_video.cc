#include "assemble/bitmaps_to_video.h"

#include "common/failure.h"

HRESULT BitmapsToVideo(LPCSTR, LPCSTR, LONG, double) { return ReportFailure("FAILED in BitmapsToVideo", E_NOTIMPL); }
