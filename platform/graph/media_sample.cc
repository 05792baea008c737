#include "platform/graph/media_sample.h"

#include <new>
#include <string>

#include "host/error_info.h"
#include "platform/av/frame_ledger.h"

namespace platform {

MediaSample* MediaSample::Create(const BITMAPINFOHEADER& format, const Orientation& orientation) {
  return new MediaSample({format.biWidth, format.biHeight, 24}, orientation);
}

MediaSample::MediaSample(const DibFormat& format, const Orientation& orientation)
    : format_(format), orientation_(orientation), converter_(format) {}

void MediaSample::Bind(const AVFrame* frame, const std::string& reason) {
  lost_ = frame != nullptr && IsLostFrame(*frame);
  frame_ = lost_ ? nullptr : frame;
  reason_ = lost_ ? reason : std::string();
  bytes_ = nullptr;
  converted_ = false;
  asked_ = false;
}

void MediaSample::BindConverted(const AVFrame* frame, BYTE* dib, HRESULT conversion) {
  lost_ = false;
  frame_ = frame;
  reason_.clear();
  bytes_ = dib;
  conversion_ = conversion;
  converted_ = true;
  asked_ = false;
}

HRESULT MediaSample::GetPointer(BYTE** ppBuffer) {
  if (ppBuffer == nullptr) return E_POINTER;
  asked_ = true;
  // A lost frame has no bytes to make room for.
  if (lost_) {
    *ppBuffer = dib_.get();
    return host::FailWithDescription(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), reason_);
  }
  if (bytes_ == nullptr) {
    if (dib_ == nullptr) dib_.reset(new (std::nothrow) BYTE[format_.ImageSize()]());
    if (dib_ == nullptr) {
      *ppBuffer = nullptr;
      return host::FailWithDescription(E_OUTOFMEMORY, "not enough memory for a picture of " +
                                                          std::to_string(format_.width) + " x " +
                                                          std::to_string(format_.height) + " pixels");
    }
    bytes_ = dib_.get();
  }
  *ppBuffer = bytes_;
  if (frame_ == nullptr) return conversion_;
  if (!converted_) {
    conversion_ = converter_.Convert(*frame_, orientation_, bytes_);
    converted_ = true;
  }
  const bool concealed = (frame_->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame_->decode_error_flags != 0;
  return SUCCEEDED(conversion_) && concealed ? S_FALSE : conversion_;
}

LONG MediaSample::GetActualDataLength() { return static_cast<LONG>(format_.ImageSize()); }

}  // namespace platform
