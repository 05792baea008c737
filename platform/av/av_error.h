// FFmpeg's error codes at the boundary of the platform layer.
#pragma once

#include "platform/host/com_base.h"

namespace host {

// The one mapping of FFmpeg's error codes to HRESULTs: errno values as the
// host maps them, damaged or unknown data as VFW_E_INVALID_FILE_FORMAT.
HRESULT HResultFromAVError(int error);

}  // namespace host
