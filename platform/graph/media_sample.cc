#include "platform/graph/media_sample.h"

#include "host/error_info.h"
#include "platform/av/frame_ledger.h"

namespace platform {

MediaSample* MediaSample::Create(const BITMAPINFOHEADER& format, const Orientation& orientation) {
  return new MediaSample({format.biWidth, format.biHeight, 24}, orientation);
}

MediaSample::MediaSample(const DibFormat& format, const Orientation& orientation)
    : size_(static_cast<LONG>(format.ImageSize())),
      dib_(new BYTE[format.ImageSize()]()),
      orientation_(orientation),
      converter_(format),
      bytes_(dib_.get()) {}

void MediaSample::Bind(const AVFrame* frame, const std::string& reason) {
  lost_ = frame != nullptr && IsLostFrame(*frame);
  frame_ = lost_ ? nullptr : frame;
  reason_ = lost_ ? reason : std::string();
  bytes_ = dib_.get();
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
  *ppBuffer = bytes_;
  if (lost_) return host::FailWithDescription(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), reason_);
  if (frame_ == nullptr) return conversion_;
  if (!converted_) {
    conversion_ = converter_.Convert(*frame_, orientation_, bytes_);
    converted_ = true;
  }
  const bool concealed = (frame_->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame_->decode_error_flags != 0;
  return SUCCEEDED(conversion_) && concealed ? S_FALSE : conversion_;
}

LONG MediaSample::GetActualDataLength() { return size_; }

}  // namespace platform
