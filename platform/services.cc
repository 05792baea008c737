#include "platform/services.h"

#include "media/identifiers.h"
#include "platform/com_library.h"
#include "platform/ffmpeg.h"
#include "platform/media_detector.h"

namespace host {

void RegisterMediaServices() {
  // Kadro reports on standard output only; FFmpeg's own notes on damaged
  // input would go to standard error.
  av_log_set_level(AV_LOG_QUIET);
  RegisterClass(CLSID_MediaDet, MediaDetector::Create);
}

}  // namespace host
