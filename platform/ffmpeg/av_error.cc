/*
 * Sorts a library result with a switch over the codes that need their own answer, then by errno,
 * and ends at E_FAIL; FailWithAVError joins that HRESULT to a message.
 */
#include "platform/ffmpeg/av_error.h"

#include "host/error_info.h"
#include "host/host_error.h"
#include "media/media_types.h"
#include "platform/ffmpeg/ffmpeg.h"
#include "platform/ffmpeg/memory_headroom.h"

namespace platform {

HRESULT HResultFromAVError(int error) {
  if (error >= 0) return S_OK;
  switch (error) {
    case AVERROR(EAGAIN): return E_OUTOFMEMORY;
    case AVERROR(EPERM):
    case AVERROR(EINVAL):
    case AVERROR_EXTERNAL:
    case AVERROR_UNKNOWN:
    case AVERROR_BUG:
    case AVERROR_BUG2:
      // Asked only for these vague codes, as ThreadToSpare may start a real thread; a failed
      // memory check skips that.
      if (!MemoryToSpare() || !ThreadToSpare()) return E_OUTOFMEMORY;
      if (error == AVERROR(EPERM)) return E_FAIL;
      // With resources to spare, EINVAL goes on to the errno mapping below, while the library's
      // own codes reach E_FAIL.
      break;
    case AVERROR_INVALIDDATA:
    // Data that ends before its format is known: no media.
    case AVERROR_EOF:
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_STREAM_NOT_FOUND: return VFW_E_INVALID_FILE_FORMAT;
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_ENCODER_NOT_FOUND:
    case AVERROR_MUXER_NOT_FOUND:
    case AVERROR_PATCHWELCOME: return VFW_E_UNSUPPORTED_STREAM;
    case AVERROR_EXIT: return E_ABORT;
    default: break;
  }
  // AVERROR(e) is -e for the C library's error numbers.
  if (error > -4096) return host::HResultFromErrno(-error);
  // Codes built from four-character tags, such as AVERROR_EXTERNAL, lie far below -4096 and hold
  // no errno.
  return E_FAIL;
}

HRESULT CheckMemoryToSpare() { return MemoryToSpare() ? S_OK : E_OUTOFMEMORY; }

HRESULT FailWithAVError(int error, const std::string& name, const std::string& logged) {
  std::string reason = logged;
  if (reason.empty()) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    reason = text;
  }
  return host::FailWithDescription(HResultFromAVError(error), name + ": " + reason);
}

}  // namespace platform
