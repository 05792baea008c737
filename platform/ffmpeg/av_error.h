// FFmpeg's error codes at the boundary of the platform layer.
#pragma once

#include <string>

#include "host/com_base.h"

namespace platform {

// The one mapping of FFmpeg's error codes to HRESULTs: errno values as the
// host maps them, damaged or unknown data as VFW_E_INVALID_FILE_FORMAT.
HRESULT HResultFromAVError(int error);

// HResultFromAVError of `error`, with the reason in words for the file
// `name`: what libavformat `logged` of it, else the text of the error.
HRESULT FailWithAVError(int error, const std::string& name, const std::string& logged);

}  // namespace platform
