#include "extract/extract_frames.h"

#include "common/failure.h"

HRESULT ExtractFrames(LPCSTR, LPCSTR, LONG, LONG, double) { return ReportFailure("FAILED in ExtractFrames", E_NOTIMPL); }
