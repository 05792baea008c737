// FFmpeg's error codes at the boundary of the platform layer.
#pragma once

#include <string>

#include "host/com_base.h"

namespace platform {

// The one mapping of FFmpeg's error codes to HRESULTs: errno values as the
// host maps them, damaged or unknown data as VFW_E_INVALID_FILE_FORMAT.
// Memory and threads that ran out are E_OUTOFMEMORY however the libraries
// say it: EAGAIN (a thread that could not start), and an error that says
// nothing definite (-1, which libavcodec returns for any failure and is no
// permission, an external library's failure, an unknown or invalid one)
// while the process has no memory to spare or can start no thread.
HRESULT HResultFromAVError(int error);

// Before a call of FFmpeg's that aborts the process when an allocation
// fails (avcodec_alloc_context3 asserts that a codec's defaults are set):
// E_OUTOFMEMORY when the process has no memory to spare, else S_OK.
HRESULT CheckMemoryToSpare();

// HResultFromAVError of `error`, with the reason in words for the file
// `name`: what libavformat `logged` of it, else the text of the error.
HRESULT FailWithAVError(int error, const std::string& name, const std::string& logged);

}  // namespace platform
